// Two runs of the program `script` on one table: one rebuilds it (packs or
// restructures it) while the other appends to it. The writer is started
// once the rebuild's swap file is there, so it always comes while the
// rebuild runs. And rebuilds that an unprivileged user may not finish.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/programs/script/run_script.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

uint32_t Get32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Get16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

std::string Padded(const std::string& s, size_t width) { return (s + std::string(width, ' ')).substr(0, width); }

// A standard table of COUNT records with fields N (N 8), T (C 10) and M
// (memo): record i holds N = i, T "old" and the memo "memo i" in block i;
// every tenth record is marked deleted.
void MakeTable(const fs::path& base, uint32_t count) {
    const char* names[] = {"N", "T", "M"};
    const char types[] = {'N', 'C', 'M'};
    const uint8_t widths[] = {8, 10, 10};
    std::string dbf(32, '\0');
    dbf[0] = '\x83';
    dbf[1] = 124, dbf[2] = 1, dbf[3] = 1;
    Put32(dbf, 4, count);
    dbf[8] = static_cast<char>(32 * 4 + 1), dbf[9] = 0;
    dbf[10] = 29, dbf[11] = 0;
    for (int f = 0; f < 3; ++f) {
        std::string d(32, '\0');
        d.replace(0, 1, names[f]);
        d[11] = types[f];
        d[16] = static_cast<char>(widths[f]);
        dbf += d;
    }
    dbf += '\x0D';
    std::string dbt(512, '\0');
    Put32(dbt, 0, count);
    for (uint32_t i = 1; i <= count; ++i) {
        dbf += i % 10 == 0 ? '*' : ' ';
        const std::string n = std::to_string(i);
        dbf += std::string(8 - n.size(), ' ') + n + Padded("old", 10);
        dbf += std::string(10 - n.size(), ' ') + n;
        std::string block = "memo " + n + "\x1A";
        dbt += block + std::string(512 - block.size(), '\0');
    }
    dbf += '\x1A';
    WriteFileBytes(base.string() + ".dbf", dbf);
    WriteFileBytes(base.string() + ".dbt", dbt);
}

// What the table's files hold: the records, by the T field, with their N
// and memo texts checked.
struct Contents {
    uint32_t old = 0, writer = 0;  // records of each kind
    uint32_t deleted = 0;
    uint32_t wrong = 0;            // records whose memo is not their own
};

Contents Read(const fs::path& base) {
    Contents c;
    const std::string dbf = ReadFileBytes(base.string() + ".dbf");
    const std::string dbt = ReadFileBytes(base.string() + ".dbt");
    if (dbf.size() < 32) return c;
    const uint32_t count = Get32(dbf, 4);
    const uint16_t header = Get16(dbf, 8), length = Get16(dbf, 10);
    size_t at[3] = {0, 0, 0};  // offsets of N, T and M in the record
    for (size_t d = 32, offset = 1; d + 32 <= header && dbf[d] != '\x0D'; d += 32) {
        const std::string name = dbf.substr(d, 11).c_str();
        if (name == "N") at[0] = offset;
        if (name == "T") at[1] = offset;
        if (name == "M") at[2] = offset;
        offset += uint8_t(dbf[d + 16]);
    }
    for (uint32_t r = 0; r < count; ++r) {
        const size_t rec = header + size_t(r) * length;
        if (rec + length > dbf.size()) break;
        const std::string n = dbf.substr(rec + at[0], 8), t = dbf.substr(rec + at[1], 10);
        const uint32_t block = static_cast<uint32_t>(std::stoul(dbf.substr(rec + at[2], 10)));
        std::string memo = block * 512ull < dbt.size() ? dbt.substr(size_t(block) * 512, 512) : "";
        memo = memo.substr(0, memo.find('\x1A'));
        const std::string number = std::to_string(std::stoul(n));
        if (dbf[rec] == '*') ++c.deleted;
        if (t == Padded("old", 10)) {
            ++c.old;
            if (memo != "memo " + number) ++c.wrong;
        } else {
            ++c.writer;
            if (t != Padded("writer", 10) || memo != "writer memo " + number) ++c.wrong;
        }
    }
    return c;
}

// The names in FOLDER that begin with NAME, joined by blanks.
std::string FilesOf(const fs::path& folder, const std::string& name) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (n.compare(0, name.size(), name) == 0) found.push_back(n);
    }
    std::sort(found.begin(), found.end());
    std::string out;
    for (const std::string& n : found) out += n + " ";
    return out;
}

// Appends 50 records with memos and prints the row count; a table it does
// not get ends the run with an error (the memo of a table not open cannot
// be written).
const char kWriter[] =
    "db = DBF('tab');\n"
    "if !db.IsOpen then { Output('not open'); db.MemoWrite(0, 'x'); }\n"
    "i = 0;\n"
    "while i < 50 do { i += 1; db.Insert.Line(900000 + i, 'writer', 'writer memo ' + (900000 + i)); }\n"
    "Output(db.Rows);\n"
    "db.Close;\n";

struct Rebuild {
    const char* name;
    const char* script;
    uint32_t oldLeft;  // of the table's records, those the rebuild keeps
};

constexpr uint32_t kRecords = 10000;

class RebuildRace : public ::testing::TestWithParam<Rebuild> {
protected:
    ProgramCopy copy_{SCRIPT_BINARY, "rebuild_race"};
    const fs::path& dir_ = copy_.Dir();
};

// The rebuilds used to let the table go before their commit: the writer
// got in, appended to the old files and exited 0, and the commit then put
// the copy made before in place. Now the writer waits for the new table
// and appends to it.
TEST_P(RebuildRace, TheWritersRecordsAreInTheRebuiltTable) {
    const Rebuild& r = GetParam();
    WriteFileBytes(dir_ / "rebuild.script", std::string(r.script) + "\nOutput('rebuilt');\n");
    WriteFileBytes(dir_ / "writer.script", kWriter);
    const int delays[] = {0, 50, 200};  // after the swap file is seen
    for (int delay : delays) {
        SCOPED_TRACE(std::string(r.name) + ", writer " + std::to_string(delay) + " ms after the swap began");
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind("tab", 0) == 0) fs::remove(e.path());
        MakeTable(dir_ / "tab", kRecords);
        StartedProgram rebuild = StartProgram(copy_.Exe().string(), {"rebuild.script"}, dir_, Stdin::DevNull,
                                              Stdout::Pipe, ".rebuild.err");
        // The gate: the swap file exists from the rebuild's start of work
        // to its end.
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
        while (!fs::exists(dir_ / "tab.swap") && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_TRUE(fs::exists(dir_ / "tab.swap")) << "the rebuild never began";
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const ScriptRun writer = RunProgram(copy_.Exe().string(), {"writer.script"}, dir_);
        const ScriptRun rebuilt = rebuild.Finish();
        EXPECT_EQ(rebuilt.code, 0) << rebuilt.out << rebuilt.err;
        EXPECT_NE(rebuilt.out.find("rebuilt"), std::string::npos) << rebuilt.out;

        const Contents c = Read(dir_ / "tab");
        EXPECT_EQ(c.old, r.oldLeft);
        EXPECT_EQ(c.wrong, 0u);
        EXPECT_EQ(writer.code, 0) << writer.out << writer.err;
        EXPECT_EQ(c.writer, 50u) << writer.out;
        EXPECT_NE(writer.out.find(std::to_string(r.oldLeft + 50)), std::string::npos) << writer.out;
        EXPECT_EQ(FilesOf(dir_, "tab"), "tab.dbf tab.dbt ");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RebuildRace,
    ::testing::Values(Rebuild{"PackRec", "DBF.PackRec('tab');", kRecords - kRecords / 10},
                      Rebuild{"PackMemo", "DBF.PackMemo('tab');", kRecords},
                      Rebuild{"ReFields", "DBF.ReFields('tab', ['N' :> 'N,8', 'T' :> 'C,10', 'M' :> 'M', 'X' :> 'C,2']);",
                              kRecords}),
    [](const ::testing::TestParamInfo<Rebuild>& p) { return std::string(p.param.name); });

// A rebuild as a user who may not replace one of the table's files used to
// replace the others first (the memo file of a read-only table file); now
// it fails naming the file and why, and the table stays as it was.
TEST(RebuildRights, ARebuildThatCannotReplaceEveryFileReplacesNone) {
    if (::geteuid() != 0) GTEST_SKIP() << "the unprivileged runs need root to start them";
    ProgramCopy copy(SCRIPT_BINARY, "rebuild_rights");
    const fs::path& dir = copy.Dir();
    ::chmod(dir.c_str(), 0777);
    struct Case {
        const char* table;      // the table's path from the run's folder
        const char* readOnly;   // the file or folder made read-only
        const char* script;     // $ is the table's path
        const char* says;
    } cases[] = {
        {"ro", "ro.dbf", "DBF.ReFields('$', ['N' :> 'N,8', 'T' :> 'C,10', 'M' :> 'M', 'X' :> 'C,2']);",
         "ro.dbf is read-only"},
        {"ro", "ro.dbf", "DBF.PackMemo('$');", "ro.dbf is read-only"},
        {"locked/t", "locked", "DBF.PackRec('$');", "files cannot be replaced in the folder locked: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " on " + c.table);
        const fs::path base = dir / c.table;
        fs::create_directories(base.parent_path());
        ::chmod(base.parent_path().c_str(), 0777);
        MakeTable(base, 30);
        for (const char* ext : {".dbf", ".dbt"}) ::chmod((base.string() + ext).c_str(), 0666);
        ::chmod((dir / c.readOnly).c_str(), fs::is_directory(dir / c.readOnly) ? 0555 : 0444);
        const std::string dbf = ReadFileBytes(base.string() + ".dbf"), dbt = ReadFileBytes(base.string() + ".dbt");
        std::string script = c.script;
        script.replace(script.find('$'), 1, c.table);
        WriteFileBytes(dir / "rebuild.script", script + "\nOutput('rebuilt');\n");
        fs::remove(dir / "ErrorScript.log");
        const ScriptRun r =
            RunProgram("/usr/sbin/runuser", {"-u", "nobody", "--", copy.Exe().string(), "rebuild.script"}, dir);
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_EQ(r.out.find("rebuilt"), std::string::npos) << r.out;
        const std::string log = ReadFileBytes(dir / "ErrorScript.log");
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_TRUE(ReadFileBytes(base.string() + ".dbf") == dbf);
        EXPECT_TRUE(ReadFileBytes(base.string() + ".dbt") == dbt);
        EXPECT_EQ(FilesOf(base.parent_path(), base.filename().string()), base.filename().string() + ".dbf " +
                                                                           base.filename().string() + ".dbt ");
        ::chmod((dir / c.readOnly).c_str(), fs::is_directory(dir / c.readOnly) ? 0777 : 0666);
    }
}

}  // namespace
