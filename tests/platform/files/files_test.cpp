/*
 * Checks the platform file layer, each test in its own TempFolder. It covers turning script paths
 * into host paths that match letter case on disk, exclusive opens and creates, seeking, rename and
 * delete, and appending. An exclusive hold refuses a second open in the same process with EDEADLK
 * and one from another process with EWOULDBLOCK. A file held open cannot be emptied by create,
 * renamed or deleted until it is closed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/file_ops.h"
#include "platform/files/os_path.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/support/temp_folder.h"

using namespace platform::literals;

namespace fs = std::filesystem;
using namespace platform;

namespace {

using testsupport::TempFolder;

// Writes content to p, emptying any existing file first.
void Touch(const std::string& p, const std::string& content = "") {
    std::ofstream(p, std::ios::binary) << content;
}

std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(OsPath, BackslashesAndCodePage) {
    EXPECT_EQ(OsPathLiteral("a\\b\\c.dbf"), "a/b/c.dbf");
    // "Дом" in 1251 becomes UTF-8.
    EXPECT_EQ(OsPathLiteral(std::string("x\\Дом"_cp1251)), "x/Дом");
    EXPECT_EQ(OsPath(""), "");
}

TEST(OsPath, ResolvesLetterCaseComponentByComponent) {
    TempFolder t;
    fs::create_directories(t / "Data/Отчёт");
    Touch(t / "Data/Отчёт/SPRPR.DBF");
    Touch(t / "Data/X.DBT");

    // A path that exists as written is returned unchanged.
    EXPECT_EQ(OsPath(t / "Data/X.DBT"), t / "Data/X.DBT");
    // Latin and Cyrillic letters in any case, "\" separators; "оТЧЁт" in 1251.
    EXPECT_EQ(OsPath(t.Path() + std::string("\\data\\оТЧЁт\\sprpr.dbf"_cp1251)),
              t / "Data/Отчёт/SPRPR.DBF");
    // Only letter case differs, so the spelling found on disk is returned.
    EXPECT_EQ(OsPath(t / "DATA/x.dbt"), t / "Data/X.DBT");
    // A component that matches nothing is kept as written, with all after it.
    EXPECT_EQ(OsPath(t / "data/New.dbf"), t / "Data/New.dbf");
    EXPECT_EQ(OsPath(t / "data/Missing/y.DBF"), t / "Data/Missing/y.DBF");
}

// A second open in this process is told from one behind another process's
// hold (EDEADLK, EWOULDBLOCK): only the other process's hold can end while
// the opener waits.
TEST(Exclusive, SecondOpenInTheSameProcessIsRefusedUntilClosed) {
    TempFolder t;
    Touch(t / "a.dbf", "abc");
    int fd = OpenExclusive(t / "a.dbf", FileAccess::Read);
    ASSERT_GE(fd, 0);
    for (FileAccess a : {FileAccess::Read, FileAccess::Write, FileAccess::ReadWrite}) {
        errno = 0;
        EXPECT_EQ(OpenExclusive(t / "a.dbf", a), -1);
        EXPECT_EQ(errno, EDEADLK);
    }
    EXPECT_TRUE(IsHeld(t / "a.dbf"));
    CloseFile(fd);
    EXPECT_FALSE(IsHeld(t / "a.dbf"));
    fd = OpenExclusive(t / "a.dbf", FileAccess::ReadWrite);
    EXPECT_GE(fd, 0);
    CloseFile(fd);

    // The child opens the file, reports the result through ready, and keeps its hold until the
    // parent writes to done; _exit skips the test framework's cleanup in the child.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const char c = OpenExclusive(t / "a.dbf", FileAccess::Read) >= 0 ? '1' : '0';
        char end;
        if (::write(ready[1], &c, 1) != 1 || ::read(done[0], &end, 1) != 1) ::_exit(2);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    errno = 0;
    // Tried while the child still holds the file.
    EXPECT_EQ(OpenExclusive(t / "a.dbf", FileAccess::Read), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(::write(done[1], "x", 1), 1);
    ::waitpid(child, nullptr, 0);
    for (int p : {ready[0], ready[1], done[0], done[1]}) ::close(p);
}

TEST(Exclusive, ReadOnlyFileRefusesWriteAccessEvenForRoot) {
    TempFolder t;
    Touch(t / "ro.dbf", "x");
    ::chmod((t / "ro.dbf").c_str(), 0444);
    // Root can open a 0444 file for writing at the system level, so under root these refusals hold
    // only if the write bit itself is checked.
    EXPECT_FALSE(HasWriteBit(t / "ro.dbf"));
    errno = 0;
    EXPECT_EQ(OpenExclusive(t / "ro.dbf", FileAccess::ReadWrite), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(OpenExclusive(t / "ro.dbf", FileAccess::Write), -1);
    EXPECT_EQ(CreateExclusive(t / "ro.dbf"), -1);
    EXPECT_EQ(Slurp(t / "ro.dbf"), "x");
    int fd = OpenExclusive(t / "ro.dbf", FileAccess::Read);
    EXPECT_GE(fd, 0);
    CloseFile(fd);
}

TEST(Exclusive, OpenRefusesMissingFilesAndFolders) {
    TempFolder t;
    errno = 0;
    EXPECT_EQ(OpenExclusive(t / "none", FileAccess::Read), -1);
    EXPECT_EQ(errno, ENOENT);
    fs::create_directory(t / "dir");
    EXPECT_EQ(OpenExclusive(t / "dir", FileAccess::Read), -1);
    EXPECT_FALSE(IsRegularFile(t / "dir"));
}

TEST(Exclusive, CreateNeverEmptiesAHeldFile) {
    TempFolder t;
    Touch(t / "a.dbf", "keep");
    int held = OpenExclusive(t / "a.dbf", FileAccess::Read);
    ASSERT_GE(held, 0);
    // Create refuses a held file rather than emptying it; once the hold is closed, it empties the
    // file to size 0.
    EXPECT_EQ(CreateExclusive(t / "a.dbf"), -1);
    EXPECT_EQ(Slurp(t / "a.dbf"), "keep");
    CloseFile(held);

    int fd = CreateExclusive(t / "a.dbf");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileSize(t / "a.dbf"), 0);
    EXPECT_EQ(WriteFile(fd, "xyz", 3), 3);
    CloseFile(fd);
    EXPECT_EQ(Slurp(t / "a.dbf"), "xyz");

    fd = CreateExclusive(t / "new.dbf");
    EXPECT_GE(fd, 0);
    CloseFile(fd);
    EXPECT_TRUE(IsRegularFile(t / "new.dbf"));
}

TEST(Exclusive, SeekPastTheEndFillsTheGapWithZeros) {
    TempFolder t;
    int fd = CreateExclusive(t / "g");
    ASSERT_GE(fd, 0);
    // Origin 0 counts from the start and 1 from the current place. After "z" is written at 4 the
    // place is 5, back 2 gives 3, and origin 7 is refused with -1. The read from 3 then gets the
    // last two bytes, a zero and "z".
    EXPECT_EQ(SeekFile(fd, 4, 0), 4);
    EXPECT_EQ(WriteFile(fd, "z", 1), 1);
    EXPECT_EQ(SeekFile(fd, -2, 1), 3);
    EXPECT_EQ(SeekFile(fd, 0, 7), -1);
    char buf[8] = "#######";
    EXPECT_EQ(ReadFile(fd, buf, 8), 2);
    EXPECT_EQ(std::string(buf, 3), std::string("\0z#", 3));
    CloseFile(fd);
    EXPECT_EQ(Slurp(t / "g"), std::string("\0\0\0\0z", 5));
}

TEST(RenameAndDelete, NeverReplaceAndRefuseHeldFiles) {
    TempFolder t;
    Touch(t / "a", "A");
    Touch(t / "b", "B");
    EXPECT_FALSE(RenameNoReplace(t / "a", t / "b"));
    EXPECT_EQ(Slurp(t / "b"), "B");
    EXPECT_FALSE(RenameNoReplace(t / "none", t / "c"));

    // While a is held, both rename and delete refuse it.
    int fd = OpenExclusive(t / "a", FileAccess::Read);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(RenameNoReplace(t / "a", t / "c"));
    EXPECT_FALSE(DeleteUnheld(t / "a"));
    EXPECT_TRUE(IsRegularFile(t / "a"));
    CloseFile(fd);

    EXPECT_TRUE(RenameNoReplace(t / "a", t / "c"));
    EXPECT_EQ(Slurp(t / "c"), "A");
    EXPECT_FALSE(IsRegularFile(t / "a"));
    EXPECT_TRUE(DeleteUnheld(t / "c"));
    EXPECT_FALSE(IsRegularFile(t / "c"));
    fs::create_directory(t / "dir");
    // A folder is not deleted, and a missing file's size reads -1.
    EXPECT_FALSE(DeleteUnheld(t / "dir"));
    EXPECT_EQ(FileSize(t / "none"), -1);
}

TEST(AppendFile, AppendsAndCreatesOnlyWhenAsked) {
    TempFolder t;
    AppendFile f;
    // Without create, Open fails on a missing file, and Write fails while nothing is open.
    EXPECT_FALSE(f.Open(t / "j.log", false));
    EXPECT_FALSE(f.Write("x"));
    ASSERT_TRUE(f.Open(t / "j.log", true));
    EXPECT_TRUE(f.Write("one\r\n"));
    f.Close();
    ASSERT_TRUE(f.Open(t / "j.log", false));
    EXPECT_TRUE(f.Write(std::string("t\0o\r\n", 5)));
    f.Close();
    EXPECT_EQ(Slurp(t / "j.log"), std::string("one\r\nt\0o\r\n", 10));
    ::chmod((t / "j.log").c_str(), 0444);
    // With the file read-only, even an Open that may create fails.
    EXPECT_FALSE(f.Open(t / "j.log", true));
}
