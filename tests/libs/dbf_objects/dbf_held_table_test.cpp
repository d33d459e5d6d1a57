// Runs of the program `script` on a table that is held: by another run
// (the writer waits as long as it must and says so once), by the run
// itself (the open fails at once with a warning), or that cannot be opened
// at all (not waited for). A writer whose records did not reach the table
// never ends with exit 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/programs/script/run_script.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const char kMake[] = "DBF.Create('tab', ['N' :> 'N,8', 'T' :> 'C,10']);\n";

// Holds the table until its input ends.
const char kHolder[] = "db = DBF('tab');\nOutput('held ', db.IsOpen);\nInput('end');\ndb.Close;\n";

// Appends COUNT records tagged TAG, then prints the row count.
std::string Writer(const std::string& tag, int count) {
    return "db = DBF('tab');\ni = 0;\nwhile i < " + std::to_string(count) + " do { i += 1; db.Insert.Line(i, '" + tag +
           "'); }\nOutput('rows ', db.Rows);\ndb.Close;\n";
}

uint32_t Get32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Get16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// The records of the table made by kMake, counted by their T field.
std::map<std::string, uint32_t> Tags(const fs::path& dbf) {
    std::map<std::string, uint32_t> tags;
    const std::string b = ReadFileBytes(dbf);
    if (b.size() < 32) return tags;
    const uint32_t count = Get32(b, 4);
    const uint16_t header = Get16(b, 8), length = Get16(b, 10);
    for (uint32_t r = 0; r < count; ++r) {
        const size_t at = header + size_t(r) * length;
        if (at + length > b.size()) break;
        std::string t = b.substr(at + 9, 10);
        t.erase(t.find_last_not_of(' ') + 1);
        ++tags[t];
    }
    return tags;
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

long Seconds(Clock::duration d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }

class HeldTable : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFileBytes(dir_ / "make.script", kMake);
        ASSERT_EQ(RunProgram(copy_.Exe().string(), {"make.script"}, dir_).code, 0);
    }
    ProgramCopy copy_{SCRIPT_BINARY, "held_table"};
    const fs::path& dir_ = copy_.Dir();
};

const char kWaiting[] = "Waiting for the table tab.dbf: another process has it open";

// A writer used to give up after 5 seconds, find IsOpen False, drop all
// its records and end with exit 0; a pack failed. Behind a holder of 6
// seconds both now wait, say so once, and do their work.
TEST_F(HeldTable, AWriterWaitsForAnotherRunAsLongAsItHoldsTheTable) {
    WriteFileBytes(dir_ / "hold.script", kHolder);
    WriteFileBytes(dir_ / "writer.script", Writer("w", 50));
    WriteFileBytes(dir_ / "pack.script", "DBF.PackRec('tab');\nOutput('packed');\n");
    StartedProgram holder =
        StartProgram(copy_.Exe().string(), {"hold.script"}, dir_, Stdin::Pipe, Stdout::Pipe, ".holder");
    ASSERT_NE(holder.ReadUntil("held True").find("held True"), std::string::npos) << holder.seen;
    StartedProgram writer = StartProgram(copy_.Exe().string(), {"writer.script"}, dir_, Stdin::DevNull);
    StartedProgram pack =
        StartProgram(copy_.Exe().string(), {"pack.script"}, dir_, Stdin::DevNull, Stdout::Pipe, ".pack");
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const ScriptRun held = holder.Finish();
    EXPECT_EQ(held.code, 0) << held.err;
    const ScriptRun w = writer.Finish();
    EXPECT_EQ(w.code, 0) << w.out << w.err;
    EXPECT_NE(w.out.find("rows 50"), std::string::npos) << w.out;
    EXPECT_EQ(Occurrences(w.err, kWaiting), 1u) << w.err;
    const ScriptRun p = pack.Finish();
    EXPECT_EQ(p.code, 0) << p.out << p.err;
    EXPECT_NE(p.out.find("packed"), std::string::npos) << p.out;
    EXPECT_EQ(Occurrences(p.err, kWaiting), 1u) << p.err;
    EXPECT_EQ(Tags(dir_ / "tab.dbf"), (std::map<std::string, uint32_t>{{"w", 50}}));
}

// Four writers started together: the last to get the table used to lose
// all its records, with exit 0. Each writer holds the table for a good
// part of a second or more, so the last one waits longer than the old
// bound of 5 seconds.
TEST_F(HeldTable, FourWritersAtOnceAllAppendEverything) {
    constexpr int kRecords = 6000;
    std::vector<StartedProgram> writers;
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "writer" + std::to_string(i) + ".script";
        WriteFileBytes(dir_ / name, Writer("w" + std::to_string(i), kRecords));
        writers.push_back(StartProgram(copy_.Exe().string(), {name}, dir_, Stdin::DevNull, Stdout::Pipe,
                                       ".stderr" + std::to_string(i)));
    }
    // Whether a writer waits a second or more depends on the machine's
    // speed (the holder test pins the notice); one says it once at most.
    for (StartedProgram& p : writers) {
        const ScriptRun r = p.Finish();
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_LE(Occurrences(r.err, kWaiting), 1u) << r.err;
    }
    const std::map<std::string, uint32_t> expected{
        {"w1", kRecords}, {"w2", kRecords}, {"w3", kRecords}, {"w4", kRecords}};
    EXPECT_EQ(Tags(dir_ / "tab.dbf"), expected);
}

// A table the run holds used to be waited for 5 seconds by a second DBF,
// and the whole-table methods read or wrote nothing, without a word. Each
// now fails its open at once and says which table on standard error.
TEST_F(HeldTable, ASecondOpenInOneRunFailsAtOnceWithAWarning) {
    WriteFileBytes(dir_ / "other.script",
                   "DBF.Create('src', ['N' :> 'N,8', 'T' :> 'C,10']);\n"
                   "s = DBF('src'); s.Insert.Line(7, 'src'); s.Close;\n");
    ASSERT_EQ(RunProgram(copy_.Exe().string(), {"other.script"}, dir_).code, 0);
    const std::string warning =
        "Warning: Table file tab.dbf cannot be opened: it is in use by this run, "
        "which has it open already";
    struct Case {
        const char* what;
        const char* script;  // run after "db = DBF('tab'); db.Insert.Line(1, 'first');"
        int code;
        const char* err;  // more that standard error says
    } cases[] = {
        {"DBF", "b = DBF('tab'); Output('open ', b.IsOpen);", 0, ""},
        {"DBF and writes", "b = DBF('tab'); b.Insert.Line(2, 'lost'); b.Insert.Line(3, 'lost');", 1,
         "2 records written to a table that is not open were lost: Table file "
         "tab.dbf"},
        {"AsArray", "Output('items ', DBF.AsArray('tab', 'N', 'T').Join(','));", 0, ""},
        {"ReVal", "Output('changed ', DBF.ReVal('tab', 'T', 'x'));", 0, ""},
        {"CopyData", "DBF.CopyData('src', 'tab', ['N' :> 'N', 'T' :> 'T']);", 1,
         "DBF.CopyData: the records of src are not copied: Table file tab.dbf"},
        {"InsertRec", "DBF.InsertRec('src', 'tab');", 1, "The records of src are not copied: Table file tab.dbf"},
        {"Fields", "Output('fields ', DBF.Fields('tab').Join(','));", 0, ""},
        {"PackRec", "DBF.PackRec('tab');", 1, "Cannot pack tab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(dir_ / "twice.script",
                       std::string("db = DBF('tab'); db.Insert.Line(1, 'first');\n") + c.script + "\ndb.Close;\n");
        const Clock::time_point start = Clock::now();
        const ScriptRun r = RunProgram(copy_.Exe().string(), {"twice.script"}, dir_);
        // The old wait was 5 seconds; a run without it takes well under 4.
        EXPECT_LT(Seconds(Clock::now() - start), 4);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_EQ(Occurrences(r.err, warning), 1u) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Waiting"), std::string::npos) << r.err;
        if (std::string(c.what) == "DBF") {
            EXPECT_NE(r.out.find("open False"), std::string::npos) << r.out;
        }
        // The run's own record is there, nothing else.
        EXPECT_EQ(Tags(dir_ / "tab.dbf")["first"], 1u);
        EXPECT_EQ(Tags(dir_ / "tab.dbf").size(), 1u);
        fs::remove(dir_ / "tab.dbf");
        ASSERT_EQ(RunProgram(copy_.Exe().string(), {"make.script"}, dir_).code, 0);
    }
}

// A table that cannot be opened for writing (this user may not, its header
// is damaged) used to be tried for 5 seconds, its records then dropped
// with exit 0. It is not waited for, and the run fails naming it.
TEST_F(HeldTable, ATableThatCannotBeOpenedIsNotWaitedForAndItsWriterFails) {
    if (::geteuid() != 0) GTEST_SKIP() << "the unprivileged run needs root to start it";
    ::chmod(dir_.c_str(), 0777);
    WriteFileBytes(dir_ / "writer.script", Writer("w", 3));
    ::chmod((dir_ / "writer.script").c_str(), 0644);
    ::chmod((dir_ / "tab.dbf").c_str(), 0644);
    const std::string full = ReadFileBytes(dir_ / "tab.dbf");
    WriteFileBytes(dir_ / "bad.dbf", full.substr(0, 20));
    WriteFileBytes(dir_ / "bad.script", "db = DBF('bad');\ndb.Insert.Line(1, 'w');\ndb.Close;\n");
    ::chmod((dir_ / "bad.script").c_str(), 0644);
    const std::string runuser = "/usr/sbin/runuser";
    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {"no write right",
         runuser,
         {"-u", "nobody", "--", copy_.Exe().string(), "writer.script"},
         "3 records written to a table that is not open were lost: Table file "
         "tab.dbf cannot be opened: it is "
         "read-only, or this user may not write it"},
        {"damaged header",
         copy_.Exe().string(),
         {"bad.script"},
         "1 record written to a table that is not open was lost: Table file "
         "bad.dbf is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The logs of the runs as root before.
        fs::remove(dir_ / "resultTestRunVar.log");
        fs::remove(dir_ / "ErrorScript.log");
        const Clock::time_point start = Clock::now();
        const ScriptRun r = RunProgram(c.program, c.args, dir_);
        EXPECT_LT(Seconds(Clock::now() - start), 4);
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Waiting"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(ReadFileBytes(dir_ / "tab.dbf") == full);
}

}  // namespace
