/*
 * Checks the file handle made by NewFileHandle and the static file operations of TFileHandle and
 * TFile, using temporary folders. It covers what a failed open leaves behind, how a held file
 * blocks other handles and renames or deletes, read-only files, short reads, seeks past the end,
 * and truncating creation. The last test swaps the global FileClass for a counting subclass to
 * show that the static operations and NewFileHandle go through it, then puts the saved one back.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/fileio/file_handle.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using testsupport::TempFolder;

// Writes CONTENT in binary mode, replacing any file at P.
void Touch(const std::string& p, const std::string& content) {
    std::ofstream(p, std::ios::binary) << content;
}

}  // namespace

TEST(TFile, FailedOpenKeepsTheNamesAndClosesTheOpenFile) {
    TempFolder t;
    Touch(t / "a.dbf", "0123456789");
    auto f = NewFileHandle();
    ASSERT_TRUE(f->Open(t / "a.dbf", fmRead));
    EXPECT_EQ(f->Name, "a.dbf");
    // A failed open still records the new names and leaves the handle closed.
    EXPECT_FALSE(f->Open(t / "missing.dbf", fmRead));
    EXPECT_FALSE(f->IsOpen());
    EXPECT_EQ(f->FullName, t / "missing.dbf");
    EXPECT_EQ(f->Name, "missing.dbf");
    // a.dbf was released by the failed open.
    auto g = NewFileHandle();
    // Opening for read-write here would fail if f still held a.dbf, as the next test shows.
    EXPECT_TRUE(g->Open(t / "a.dbf", fmReadWrite));
    f->Close();
    // Close clears FullName.
    EXPECT_EQ(f->FullName, "");
    f->Close();  // closing twice does nothing
}

TEST(TFile, HeldFileIsRefusedUntilClosed) {
    TempFolder t;
    Touch(t / "a.dbf", "x");
    auto f = NewFileHandle();
    auto g = NewFileHandle();
    ASSERT_TRUE(f->Open(t / "a.dbf", fmRead));
    // While f holds the file, a second handle can neither open nor recreate it, and it cannot be
    // renamed or deleted; its size can still be read.
    EXPECT_FALSE(g->Open(t / "a.dbf", fmRead));
    EXPECT_FALSE(g->CreateFile(t / "a.dbf"));
    EXPECT_EQ(TFileHandle::FileSizeOf(t / "a.dbf"), 1);
    EXPECT_FALSE(TFileHandle::RenameFile(t / "a.dbf", t / "b.dbf"));
    EXPECT_FALSE(TFileHandle::DeleteFile(t / "a.dbf"));
    f.reset();  // destruction closes
    EXPECT_TRUE(g->Open(t / "a.dbf", fmRead));
}

TEST(TFile, ReadOnlyFileOpensForReadingOnly) {
    TempFolder t;
    Touch(t / "ro.dbf", "x");
    ::chmod((t / "ro.dbf").c_str(), 0444);
    auto f = NewFileHandle();
    EXPECT_FALSE(f->Open(t / "ro.dbf", fmWrite));
    EXPECT_FALSE(f->Open(t / "ro.dbf", fmReadWrite));
    EXPECT_TRUE(f->Open(t / "ro.dbf", fmRead));
    char c = 0;
    // Writing through a read-only handle returns -1, while reads still work.
    EXPECT_EQ(f->Write("y", 1), -1);
    EXPECT_EQ(f->Read(&c, 1), 1);
    EXPECT_EQ(c, 'x');
}

TEST(TFile, ReadsSeeksAndWrites) {
    TempFolder t;
    Touch(t / "a", "0123456789ABCDEFGHIJ");
    auto f = NewFileHandle();
    char buf[32];
    EXPECT_EQ(f->Read(buf, 1), -1);  // not open
    ASSERT_TRUE(f->Open(t / "a", fmReadWrite));
    // Seek origins 0, 1 and 2 count from the start, the current position and the end, and the
    // return value is the new position.
    EXPECT_EQ(f->Seek(10, 0), 10);
    std::string before(32, '#');
    std::copy(before.begin(), before.end(), buf);
    // Only 10 bytes remain after position 10, so Read returns 10 and leaves the rest of buf
    // unchanged.
    EXPECT_EQ(f->Read(buf, 32), 10);
    EXPECT_EQ(std::string(buf, 12), "ABCDEFGHIJ##");  // the rest is left alone
    EXPECT_EQ(f->Read(buf, 32), 0);
    // After the reads the position is 20, so -5 from here gives 15.
    EXPECT_EQ(f->Seek(-5, 1), 15);
    EXPECT_EQ(f->Seek64(0, 2), 20);
    EXPECT_EQ(f->Seek64(24, 0), 24);
    // The write at 24, past the end, grows the file to 25 bytes, and the gap from 20 to 23 reads
    // back as zeros.
    EXPECT_EQ(f->Write("Z", 1), 1);
    EXPECT_EQ(f->Size(), 25);
    EXPECT_EQ(f->Seek64(19, 0), 19);
    EXPECT_EQ(f->Read(buf, 6), 6);
    EXPECT_EQ(std::string(buf, 6), std::string("J\0\0\0\0Z", 6));
}

TEST(TFile, CreateFileEmptiesAnExistingFile) {
    TempFolder t;
    Touch(t / "a", "content");
    auto f = NewFileHandle();
    // CreateFile empties the existing file and leaves it open for reading and writing.
    ASSERT_TRUE(f->CreateFile(t / "a"));
    EXPECT_EQ(f->Write("ab", 2), 2);
    EXPECT_EQ(f->Seek(0, 0), 0);
    char buf[4];
    EXPECT_EQ(f->Read(buf, 4), 2);
    f->Close();
    EXPECT_EQ(TFileHandle::FileSizeOf(t / "a"), 2);
}

TEST(TFile, ClassOperationsGoThroughFileClass) {
    TempFolder t;
    Touch(t / "A.DBF", "abc");
    fs::create_directory(t / "dir");
    // Existence checks ignore letter case and accept a backslash as the separator, while a
    // directory does not count as a file.
    EXPECT_TRUE(TFileHandle::FileExists(t / "a.dbf"));  // letter case as on Windows
    EXPECT_TRUE(TFile::FileExists(t.Path() + "\\A.DBF"));
    EXPECT_FALSE(TFileHandle::FileExists(t / "dir"));
    EXPECT_EQ(TFileHandle::FileSizeOf(t / "a.dbf"), 3);
    EXPECT_EQ(TFile::FileSizeOf(t / "missing"), -1);

    Touch(t / "b.dbf", "b");
    EXPECT_FALSE(TFileHandle::RenameFile(t / "a.dbf", t / "b.dbf"));  // never replaces
    EXPECT_TRUE(TFileHandle::RenameFile(t / "a.dbf", t / "c.dbf"));
    EXPECT_TRUE(TFile::FileExists(t / "c.dbf"));
    EXPECT_TRUE(TFileHandle::DeleteFile(t / "c.dbf"));
    EXPECT_FALSE(TFile::FileExists(t / "c.dbf"));
    // DeleteFile refuses a directory.
    EXPECT_FALSE(TFileHandle::DeleteFile(t / "dir"));

    // A replacement class receives the class operations and makes the objects.
    struct Counting : TFileClass {
        mutable int calls = 0;
        std::unique_ptr<TFileHandle> Make() const override {
            ++calls;
            return std::make_unique<TFile>();
        }
        // Each counted call shows that an operation reached this object.
        bool FileExists(const std::string&) const override { return ++calls, true; }
        bool RenameFile(const std::string&, const std::string&) const override { return false; }
        bool DeleteFile(const std::string&) const override { return false; }
        int64_t FileSizeOf(const std::string&) const override { return 77; }
        bool ReplaceFile(const std::string&, const std::string&) const override { return false; }
    } counting;
    const TFileClass* saved = FileClass;
    // The static operations and NewFileHandle go through this global pointer. Only EXPECT checks
    // run before it is restored, so the swap cannot outlive the test.
    FileClass = &counting;
    EXPECT_TRUE(TFileHandle::FileExists(t / "nothing"));
    EXPECT_EQ(TFileHandle::FileSizeOf(t / "nothing"), 77);
    EXPECT_NE(NewFileHandle(), nullptr);
    // Two calls, from FileExists and Make; FileSizeOf is not counted but returns 77.
    EXPECT_EQ(counting.calls, 2);
    FileClass = saved;
}
