// The run's own files in a folder that others write to: a link that
// another user planted under the name of the trace, of a trace successor or
// of the error log, and the trace files an earlier, longer run left.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "run_script.h"

namespace fs = std::filesystem;

namespace {

class RunFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        nobody_ = nobody->pw_uid;
        fs::create_directory(work_);
        // Each pass of the loop writes some 16 KB of trace: 20 passes give
        // the trace and one successor.
        WriteFileBytes(dir_ / "t.script", "for (i = 1, Param[2]) x = i;\nif Param[3] then y = 1 / 0;\n");
    }
    // A run in the shared folder with PASSES passes, failing when FAIL.
    ScriptRun Run(int passes, bool fail) {
        return RunProgram(exe_.string(), {(dir_ / "t.script").string(), std::to_string(passes), fail ? "yes" : "no"},
                          work_);
    }
    std::set<std::string> Traces() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(work_))
            if (e.path().filename().string().rfind("resultTestRunVar", 0) == 0) names.insert(e.path().filename());
        return names;
    }

    ProgramCopy copy_{SCRIPT_BINARY, "run_files"};
    const fs::path& dir_ = copy_.Dir();
    const fs::path& exe_ = copy_.Exe();
    const fs::path work_ = dir_ / "shared";  // the runs' current folder
    uid_t nobody_ = 0;
};

TEST_F(RunFiles, AnotherUsersLinkIsReplacedNeverWrittenThrough) {
    enum Owner { Self, Nobody };
    struct Case {
        const char* name;
        bool beside;  // beside the program (the error log), else in the current folder
        Owner link, folder;
        bool followed;
    };
    const Case cases[] = {
        {"resultTestRunVar.log", false, Nobody, Self, false},
        {"resultTestRunVar001.log", false, Nobody, Self, false},
        {"ErrorScript.log", true, Nobody, Self, false},
        // A user's own link, and a link of the folder's owner, are followed.
        {"resultTestRunVar.log", false, Self, Self, true},
        {"ErrorScript.log", true, Self, Self, true},
        {"resultTestRunVar001.log", false, Nobody, Nobody, true},
    };
    const std::string kept = "the victim's own bytes\n";
    const fs::path victim = dir_ / "victim";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.link == Nobody ? " nobody's" : " own") +
                     (c.folder == Nobody ? " in nobody's folder" : ""));
        const fs::path folder = c.beside ? dir_ : work_;
        const fs::path link = folder / c.name;
        fs::remove(link);
        WriteFileBytes(victim, kept);
        fs::create_symlink(victim, link);
        if (c.link == Nobody) {
            ASSERT_EQ(::lchown(link.c_str(), nobody_, static_cast<gid_t>(-1)), 0);
        }
        if (c.folder == Nobody) {
            ASSERT_EQ(::chown(folder.c_str(), nobody_, static_cast<gid_t>(-1)), 0);
        }

        const ScriptRun r = Run(20, true);
        ASSERT_EQ(::chown(folder.c_str(), 0, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.err.substr(0, 23), "ERROR: Division by zero") << r.err;
        EXPECT_EQ(fs::is_symlink(link), c.followed);
        // The run's own text went under the name, wherever it leads.
        const std::string begins = c.beside ? "ERROR: Division by zero"
                                   : fs::path(c.name) == "resultTestRunVar.log" ? "System: {"
                                                                                : "   ";
        EXPECT_EQ(ReadFileBytes(link).substr(0, begins.size()), begins);
        EXPECT_EQ(ReadFileBytes(victim) == kept, !c.followed);
        // No temporary file is left beside the name.
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
        fs::remove(link);
    }
}

// Runs as nobody: in nobody's folder root's link is another user's and is
// replaced; in a folder of root's that nobody may not change, the link of a
// third user cannot be replaced, and the run fails before it writes
// anything.
TEST_F(RunFiles, AsAnotherUserTheSameRuleHolds) {
    if (::geteuid() != 0) GTEST_SKIP() << "the unprivileged runs need root to start them";
    const passwd* daemon = ::getpwnam("daemon");
    ASSERT_NE(daemon, nullptr);
    ::chmod(dir_.c_str(), 0755);
    struct Case {
        const char* what;
        uid_t folderOwner;
        uid_t linkOwner;
        bool fails;
    };
    const Case cases[] = {
        {"root's link in nobody's folder", nobody_, 0, false},
        {"daemon's link in root's folder", 0, daemon->pw_uid, true},
    };
    const std::string kept = "the victim's own bytes\n";
    const fs::path victim = dir_ / "victim";
    const fs::path link = work_ / "resultTestRunVar.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(victim, kept);
        ::chmod(victim.c_str(), 0666);  // open to the run: only the rule keeps it
        fs::create_symlink(victim, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chown(work_.c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);

        const ScriptRun r = RunProgram(
            "/usr/sbin/runuser", {"-u", "nobody", "--", exe_.string(), (dir_ / "t.script").string(), "1", "no"}, work_);
        EXPECT_EQ(r.code, c.fails ? 1 : 0) << r.err;
        EXPECT_TRUE(ReadFileBytes(victim) == kept) << "the victim was written";
        EXPECT_EQ(fs::is_symlink(link), c.fails);
        if (c.fails) {
            EXPECT_EQ(r.err, "Cannot create the trace log \"resultTestRunVar.log\": Permission denied\r\n");
        } else {
            struct stat st {};
            ASSERT_EQ(::lstat(link.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, nobody_);
        }
        ::chown(work_.c_str(), 0, static_cast<gid_t>(-1));
        for (const auto& e : fs::directory_iterator(work_)) fs::remove(e.path());
    }
}

TEST_F(RunFiles, ARunLeavesOnlyItsOwnTraceFiles) {
    // An earlier run of 4 files, successors of a run that rolled over past
    // 255 (000 and 255), and a file that is no successor.
    ASSERT_EQ(Run(60, false).code, 0);
    ASSERT_EQ(Traces().size(), 4u);
    for (const char* name : {"resultTestRunVar000.log", "resultTestRunVar255.log", "resultTestRunVar.log.old"})
        WriteFileBytes(work_ / name, "stale");
    for (bool fail : {false, true}) {
        const ScriptRun r = Run(20, fail);
        EXPECT_EQ(r.code, fail ? 1 : 0) << r.err;
        EXPECT_EQ(Traces(), (std::set<std::string>{"resultTestRunVar.log", "resultTestRunVar.log.old",
                                                   "resultTestRunVar001.log"}))
            << fail;
    }
    ASSERT_EQ(Run(10, false).code, 0);
    EXPECT_EQ(Traces(), (std::set<std::string>{"resultTestRunVar.log", "resultTestRunVar.log.old"}));
}

}  // namespace
