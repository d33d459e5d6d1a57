/*
 * Exercises SaveWholeFile, which replaces a file's whole content, and ReplaceWithFinished, which
 * moves a built file over a target. The checks cover content, permission bits, errno on refusal,
 * and that the folder is left with no stray files. OpenExclusive and FileHold act as another
 * holder of the file, and saves by anyone else into a held file fail for as long as the hold
 * lasts. Two tests fork a child under a small RLIMIT_FSIZE, so that the write either fails or the
 * child dies mid-write. The parent then checks that the target kept its old bytes and that a later
 * save removes the temporary file the dead child left, named by TemporaryName from the file name,
 * a process id and a number.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/file_ops.h"
#include "platform/files/whole_file_save.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace platform;
using testsupport::TempFolder;

namespace {

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// next line reads or changes the file.
void Touch(const std::string& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }

std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads every byte, embedded zeros included; a missing file gives an empty string because the
    // stream fails at once.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

mode_t ModeOf(const std::string& p) {
    struct stat st;
    // Keeps only the permission and set-id bits (07777) and drops the file-type bits, so a result
    // compares directly with 0640; 0 means stat failed.
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names in FOLDER.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    // directory_iterator skips . and .. and yields names in no fixed order, so they are sorted
    // before being compared with sorted lists.
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs BODY in a child process whose files may grow to LIMIT bytes at most;
// the child's wait status. PID, when given, receives the child's id.
int InChildWithFileLimit(rlim_t limit, const std::function<int()>& body, pid_t* child = nullptr) {
    pid_t pid = ::fork();
    if (child) *child = pid;
    // In the child, core dumps are switched off so that a SIGXFSZ death leaves no core file in the
    // folder, and RLIMIT_FSIZE caps every file the child writes at LIMIT bytes. _exit skips the
    // static destructors and exit handling inherited from the parent.
    if (pid == 0) {
        struct rlimit none = {0, 0}, small = {limit, limit};
        ::setrlimit(RLIMIT_CORE, &none);
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::_exit(body());
    }
    // The status is returned raw and callers decode it with WIFEXITED or WIFSIGNALED, since the
    // child may exit with BODY's result or die of a signal.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace

TEST(SaveWholeFile, WritesNewFilesAndKeepsTheModeOfOldOnes) {
    TempFolder t;
    ASSERT_TRUE(SaveWholeFile(t / "new.bin", std::string("a\0b", 3)));
    EXPECT_EQ(Slurp(t / "new.bin"), std::string("a\0b", 3));
    // umask can only be read by setting it, so it is set to 0 and restored on the next line; a new
    // file gets 0666 less the mask, so a mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(ModeOf(t / "new.bin"), 0666 & ~mask);

    Touch(t / "old.bin", "old content");
    ::chmod((t / "old.bin").c_str(), 0640);
    ASSERT_TRUE(SaveWholeFile(t / "old.bin", "new"));
    EXPECT_EQ(Slurp(t / "old.bin"), "new");
    // The save keeps the old file's 0640 rather than the 0666-less-umask mode a new file gets.
    EXPECT_EQ(ModeOf(t / "old.bin"), 0640u);
    // No temporary file is left beside the two targets.
    EXPECT_EQ(Listing(t.Path()), (std::vector<std::string>{"new.bin", "old.bin"}));
}

TEST(SaveWholeFile, RefusesReadOnlyTargetsHeldTargetsAndFolders) {
    TempFolder t;
    Touch(t / "ro.bin", "keep");
    ::chmod((t / "ro.bin").c_str(), 0444);
    // errno is cleared first so the check sees the value this call set, not a leftover from an
    // earlier one.
    errno = 0;
    EXPECT_FALSE(SaveWholeFile(t / "ro.bin", "lost"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(Slurp(t / "ro.bin"), "keep");
    // A refused save changes neither the content nor the mode.
    EXPECT_EQ(ModeOf(t / "ro.bin"), 0444u);

    Touch(t / "held.bin", "keep");
    int fd = OpenExclusive(t / "held.bin", FileAccess::Read);
    ASSERT_GE(fd, 0);
    errno = 0;
    EXPECT_FALSE(SaveWholeFile(t / "held.bin", "lost"));
    EXPECT_EQ(errno, EBUSY);
    // A FileHold does not get past an exclusive open held elsewhere: the save fails and the hold
    // stays empty.
    FileHold other;
    EXPECT_FALSE(SaveWholeFile(t / "held.bin", "lost", &other));
    EXPECT_FALSE(other.Holds());
    EXPECT_EQ(Slurp(t / "held.bin"), "keep");
    CloseFile(fd);
    EXPECT_TRUE(SaveWholeFile(t / "held.bin", "saved"));
    // No FileHold was passed, so nothing holds the file after this save.
    EXPECT_FALSE(IsHeld(t / "held.bin"));

    fs::create_directory(t / "dir");
    EXPECT_FALSE(SaveWholeFile(t / "dir", "x"));
    EXPECT_FALSE(SaveWholeFile(t / "missing/x.bin", "x"));
    // None of the refused saves created a target or left a temporary file.
    EXPECT_EQ(Listing(t.Path()), (std::vector<std::string>{"dir", "held.bin", "ro.bin"}));
}

TEST(SaveWholeFile, AHoldKeepsOthersOffTheFileFromOneSaveToTheNext) {
    TempFolder t;
    Touch(t / "book.bin", "v1");
    FileHold hold;
    ASSERT_TRUE(hold.Take(t / "book.bin"));
    EXPECT_TRUE(hold.HoldsFileAt(t / "book.bin"));
    FileHold second;
    errno = 0;
    EXPECT_FALSE(second.Take(t / "book.bin"));
    // A second hold on a held file fails with EWOULDBLOCK, unlike the EBUSY that SaveWholeFile
    // reports.
    EXPECT_EQ(errno, EWOULDBLOCK);
    // Others read the held file but cannot save over it.
    EXPECT_EQ(Slurp(t / "book.bin"), "v1");
    EXPECT_FALSE(SaveWholeFile(t / "book.bin", "other"));

    // The holder saves, and holds the new file with no moment between.
    ASSERT_TRUE(SaveWholeFile(t / "book.bin", "v2", &hold));
    EXPECT_EQ(Slurp(t / "book.bin"), "v2");
    EXPECT_TRUE(hold.HoldsFileAt(t / "book.bin"));
    EXPECT_TRUE(IsHeld(t / "book.bin"));
    // The newly written file is held as well, so a save through another FileHold fails.
    EXPECT_FALSE(SaveWholeFile(t / "book.bin", "other", &second));

    // Saved under another name, the hold moves to that file.
    ASSERT_TRUE(SaveWholeFile(t / "copy.bin", "v3", &hold));
    EXPECT_TRUE(hold.HoldsFileAt(t / "copy.bin"));
    // Moving the hold frees book.bin; Release then frees copy.bin, after which a different
    // FileHold may save over book.bin.
    EXPECT_FALSE(IsHeld(t / "book.bin"));
    EXPECT_TRUE(IsHeld(t / "copy.bin"));
    hold.Release();
    EXPECT_FALSE(IsHeld(t / "copy.bin"));
    EXPECT_TRUE(SaveWholeFile(t / "book.bin", "v4", &second));
    EXPECT_EQ(Slurp(t / "book.bin"), "v4");
}

TEST(SaveWholeFile, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    TempFolder t;
    Touch(t / "book.bin", "old");
    const std::string target = t / "book.bin";
    // With a limit of 100 bytes against a 1000-byte save, the write passes the limit part way
    // through.
    int status = InChildWithFileLimit(100, [&] {
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        bool saved = SaveWholeFile(target, std::string(1000, 'x'));
        // The outcome is reported through the exit code, 0 only for a failed save with errno
        // EFBIG, because assertions made in the forked child would not reach the parent's result.
        return !saved && errno == EFBIG ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The old bytes survive and the only file in the folder is the target, so the failed save
    // cleaned up after itself.
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_EQ(Listing(t.Path()), (std::vector<std::string>{"book.bin"}));
}

TEST(SaveWholeFile, TheNextSaveRemovesWhatAKilledSaveLeft) {
    TempFolder t;
    Touch(t / "book.bin", "old");
    const std::string target = t / "book.bin";
    pid_t killed = 0;
    // In each round the child is killed by SIGXFSZ before it can clean up, leaving one temporary
    // file named with its own pid and number 0. After the second round only that child's file is
    // listed, so its save removed the one the first child left.
    for (int round = 0; round < 2; ++round) {
        // Past the limit the child is killed in the middle of its write;
        // the second child's save removes what the first left.
        int status = InChildWithFileLimit(
            100, [&] { return SaveWholeFile(target, std::string(1000, 'x')) ? 0 : 1; }, &killed);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        EXPECT_EQ(Slurp(target), "old");
        EXPECT_EQ(Listing(t.Path()), (std::vector<std::string>{"book.bin", TemporaryName("book.bin", killed, 0)}));
    }

    // Temporary files of a living process, held ones, and names that only
    // look alike stay.
    std::vector<std::string> kept = {TemporaryName("book.bin", ::getppid(), 0), "book.bin.~x-0", "book.bin.~12-",
                                     "other.bin.~" + std::to_string(killed) + "-1",
                                     TemporaryName("book.bin", killed, 7)};
    // Every one of these must survive the next save. The parent's pid belongs to a living process,
    // the two odd names and the other file's name do not fit the target's temporary pattern, and
    // the last, though it belongs to the dead child, is held open.
    for (const std::string& name : kept) Touch(t / name, "");
    int held = OpenExclusive(t / kept.back(), FileAccess::Read);
    ASSERT_GE(held, 0);

    ASSERT_TRUE(SaveWholeFile(target, "new"));
    EXPECT_EQ(Slurp(target), "new");
    kept.push_back("book.bin");
    std::sort(kept.begin(), kept.end());
    // Only the second child's leftover has gone from the listing.
    EXPECT_EQ(Listing(t.Path()), kept);
    CloseFile(held);
}

TEST(ReplaceWithFinished, PutsABuiltFileInPlaceWithTheTargetsMode) {
    TempFolder t;
    Touch(t / "t.dbf", "old");
    ::chmod((t / "t.dbf").c_str(), 0604);
    Touch(t / "fresh.dbf", "new");
    // The built file's own mode gives way to the target's 0604.
    ASSERT_TRUE(ReplaceWithFinished(t / "fresh.dbf", t / "t.dbf"));
    EXPECT_EQ(Slurp(t / "t.dbf"), "new");
    EXPECT_EQ(ModeOf(t / "t.dbf"), 0604u);
    EXPECT_FALSE(IsHeld(t / "t.dbf"));

    Touch(t / "fresh.dbf", "made");
    // With no existing target the built file simply takes the new name, and the listing shows that
    // fresh.dbf is gone.
    ASSERT_TRUE(ReplaceWithFinished(t / "fresh.dbf", t / "n.dbf"));
    EXPECT_EQ(Slurp(t / "n.dbf"), "made");
    EXPECT_EQ(Listing(t.Path()), (std::vector<std::string>{"n.dbf", "t.dbf"}));
}

TEST(ReplaceWithFinished, RefusesReadOnlyAndHeldFiles) {
    TempFolder t;
    Touch(t / "fresh.dbf", "new");
    Touch(t / "ro.dbf", "old");
    ::chmod((t / "ro.dbf").c_str(), 0444);
    errno = 0;
    EXPECT_FALSE(ReplaceWithFinished(t / "fresh.dbf", t / "ro.dbf"));
    EXPECT_EQ(errno, EACCES);

    Touch(t / "t.dbf", "old");
    // Holding either the target or the built file makes the replace fail with EBUSY.
    for (const char* name : {"t.dbf", "fresh.dbf"}) {
        int fd = OpenExclusive(t / name, FileAccess::Read);
        ASSERT_GE(fd, 0);
        errno = 0;
        EXPECT_FALSE(ReplaceWithFinished(t / "fresh.dbf", t / "t.dbf")) << name;
        EXPECT_EQ(errno, EBUSY) << name;
        CloseFile(fd);
    }
    errno = 0;
    // A missing built file gives ENOENT, and the checks that follow show that every refusal left
    // all three files as they were.
    EXPECT_FALSE(ReplaceWithFinished(t / "none.dbf", t / "t.dbf"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(Slurp(t / "ro.dbf"), "old");
    EXPECT_EQ(Slurp(t / "t.dbf"), "old");
    EXPECT_EQ(Slurp(t / "fresh.dbf"), "new");
}
