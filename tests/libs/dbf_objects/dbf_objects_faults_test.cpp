// Tables under faults, through script text: writes that fail in the file
// layer (a full disk, a failing header write), and runs killed in the
// middle of a whole-table operation's swap.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/foundation/dbf/dbf_test_util.h"
#include "tests/libs/data_libraries/data_script_fixture.h"

namespace {

namespace fs = std::filesystem;
using dbftest::CurrentFaults;
using dbftest::FaultyFiles;
using dbftest::Slurp;

class DbfFaults : public DataScriptFixture {
protected:
    // Without journals, as the script program runs.
    void SetUp() override {
        DataScriptFixture::SetUp();
        DBFLogFlag = false;
    }
    void TearDown() override {
        DBFLogFlag = savedLogFlag;
        DataScriptFixture::TearDown();
    }
    const bool savedLogFlag = DBFLogFlag;

    std::string P(const std::string& name) { return "'" + In(name) + "'"; }
    // s: three records, no memo; m: three records with memos, the second
    // deleted, the third's memo rewritten longer (its old block unused).
    void MakeTables() {
        Run("DBF.Create(" + P("s") + ", ['NAME' :> 'C,10', 'QTY' :> 'N,5']); db = DBF(" + P("s") + ");"
            "db.Insert.Line('a', 1); db.Insert.Line('b', 2); db.Insert.Line('c', 3);"
            "db.Position = 2; db.Read; db.Deleted = 1; db.Write; db.Close;"
            "DBF.Create(" + P("m") + ", ['NAME' :> 'C,10', 'NOTE' :> 'M']); db = DBF(" + P("m") + ");"
            "db.Insert; db.NAME = 'a'; db.NOTE = 'memo a'; db.Write;"
            "db.Insert; db.NAME = 'b'; db.NOTE = 'memo b'; db.Deleted = 1; db.Write;"
            "db.Insert; db.NAME = 'c'; db.NOTE = 'short'; db.Write;"
            "db.NOTE = '" + std::string(700, 'x') + "'; db.Write; db.Close;");
    }
    // Every record of the table: the first two fields, the deleted mark.
    std::string Dump(const std::string& name) {
        return Run("db = DBF(" + P(name) + ", 'r'); s = '';"
                   "for (r in db) s = s + db[0].Trim + ',' + db[1] + ',' + db.Deleted + '|'; Output(db.Rows, ':', s);");
    }
    std::string Files() {
        std::string names;
        std::vector<std::string> list;
        for (const auto& e : fs::directory_iterator(In(""))) list.push_back(e.path().filename().string());
        std::sort(list.begin(), list.end());
        for (const std::string& n : list) names += n + " ";
        return names;
    }
};

struct WriteCase {
    const char* name;
    const char* target;  // the file whose writes fail
    int writesLeft;      // writes that still succeed
    bool fullDisk;       // otherwise a single write fails with its last byte not written
    const char* script;  // $s and $m are the paths of the tables
    const char* error;   // in the error's text
};

std::string Expand(std::string text, const std::string& s, const std::string& m) {
    for (size_t at; (at = text.find("$s")) != std::string::npos;) text.replace(at, 2, s);
    for (size_t at; (at = text.find("$m")) != std::string::npos;) text.replace(at, 2, m);
    return text;
}

class WriteCases : public DbfFaults, public ::testing::WithParamInterface<WriteCase> {};

// Every failed write raises an error naming the table and the reason and
// leaves both files of the table byte for byte as they were.
TEST_P(WriteCases, FailIntoAWholeTable) {
    const WriteCase& c = GetParam();
    MakeTables();
    const std::string dbf = Slurp(In("s.dbf")), mdbf = Slurp(In("m.dbf")), mdbt = Slurp(In("m.dbt"));
    std::string error;
    {
        FaultyFiles faults;
        CurrentFaults().writeTarget = c.target;
        CurrentFaults().writesLeft = c.writesLeft;
        CurrentFaults().fullDisk = c.fullDisk;
        CurrentFaults().oneShot = !c.fullDisk;
        CurrentFaults().shortWrites = !c.fullDisk;
        error = Error(Expand(c.script, P("s"), P("m")));
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(Slurp(In("s.dbf")), dbf) << c.name;
    EXPECT_EQ(Slurp(In("m.dbf")), mdbf) << c.name;
    EXPECT_EQ(Slurp(In("m.dbt")), mdbt) << c.name;
    EXPECT_EQ(Files(), "m.dbf m.dbt s.dbf ") << c.name;
    EXPECT_EQ(Dump("s"), "3:a,1,False|b,2,True|c,3,False|\n") << c.name;
}

const std::string kFull = "could not be written: No space left on device";

INSTANTIATE_TEST_SUITE_P(
    Tables, WriteCases,
    ::testing::Values(
        WriteCase{"append on a full disk", "s.dbf", 0, true, "db = DBF($s); db.Insert.Line('d', 4);",
                  "Record 4 of "},
        WriteCase{"append whose count fails", "s.dbf", 1, false, "db = DBF($s); db.Insert.Line('d', 4);",
                  "Record 4 of "},
        WriteCase{"rewrite", "s.dbf", 0, false, "db = DBF($s); db.QTY = 9; db.Write;", "Record 1 of "},
        WriteCase{"header", "s.dbf", 0, false, "db = DBF($s); db.Close;", "The header of "},
        WriteCase{"memo on a full disk", "m.dbt", 0, true, "db = DBF($m); db.Insert; db.NOTE = 'new memo';",
                  "The memo file "},
        WriteCase{"pack", "s_tmp", 5, true, "DBF.PackRec($s);", "s_tmp.dbf could not be written"},
        WriteCase{"memo pack", "m_mpk.dbt", 1, true, "DBF.PackMemo($m);", "m_mpk.dbt"},
        WriteCase{"restructure", "s_newdbf", 4, true, "DBF.ReFields($s, ['NAME' :> 'C,20']);", "s_newdbf"},
        WriteCase{"swap file", "s.swap", 0, false, "DBF.PackRec($s);", "s.swap could not be written"}),
    [](const ::testing::TestParamInfo<WriteCase>& p) { return "Case" + std::to_string(p.index); });

// A killed run: the process ends at once, nothing of it runs any more.
[[noreturn]] void Die() { ::_exit(9); }

// Counts the steps of a swap (writes to the swap file, replacements and
// deletions) and ends the process right after step Left.
int& StepsLeft() {
    static int left = -1;
    return left;
}

void Step() {
    if (StepsLeft() > 0 && --StepsLeft() == 0) Die();
}

class KillingFile : public TFile {
public:
    int Write(const void* buffer, int count) override {
        int n = TFile::Write(buffer, count);
        if (FullName.ends_with(".swap")) Step();
        return n;
    }
    bool ReplaceOpenFile(const std::string& finished) override {
        bool ok = TFile::ReplaceOpenFile(finished);
        Step();
        return ok;
    }
};

class KillingClass : public dbftest::FaultyClass {
public:
    std::unique_ptr<TFileHandle> Make() const override { return std::make_unique<KillingFile>(); }
    bool ReplaceFile(const std::string& a, const std::string& b) const override {
        bool ok = TFile::ReplaceFile(a, b);
        Step();
        return ok;
    }
    bool DeleteFile(const std::string& n) const override {
        bool ok = TFile::DeleteFile(n);
        Step();
        return ok;
    }
};

struct SwapCase {
    const char* name;
    const char* script;  // $t is the path of the table
};

class SwapCases : public DbfFaults, public ::testing::WithParamInterface<SwapCase> {};

// Killed after each step of the swap, the table opens as the old or as the
// new table, records and memos together, and the next open leaves no file
// of the operation behind.
TEST_P(SwapCases, KilledAfterEachStep) {
    const SwapCase& c = GetParam();
    MakeTables();
    const std::string dbf = Slurp(In("m.dbf")), dbt = Slurp(In("m.dbt"));
    auto restore = [&] {
        for (const auto& e : fs::directory_iterator(In(""))) fs::remove(e.path());
        dbftest::Spit(In("m.dbf"), dbf);
        dbftest::Spit(In("m.dbt"), dbt);
    };
    const std::string script = Expand(c.script, "", P("m"));
    // The records with their memo texts, and the memo file's size.
    auto state = [&] {
        const std::string dump = Dump("m");
        std::error_code e;
        return dump + std::to_string(fs::file_size(In("m.dbt"), e));
    };
    restore();
    const std::string old = state();
    Run(script);
    const std::string after = state();
    ASSERT_NE(after, old);
    int killed = 0;
    for (int step = 1;; ++step) {
        restore();
        const pid_t pid = ::fork();
        if (pid == 0) {
            KillingClass killing;
            FileClass = &killing;
            StepsLeft() = step;
            try {
                Run(script);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        ASSERT_NE(code, 2) << c.name << " step " << step;
        const std::string now = state();
        EXPECT_TRUE(now == after || now == old) << c.name << " step " << step << ": " << now;
        const std::string files = Files();
        EXPECT_TRUE(files == "m.dbf m.dbt " || files == "m.dbf ") << c.name << " step " << step << ": " << files;
        if (code == 0) break;
        ++killed;
    }
    EXPECT_GE(killed, 3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Tables, SwapCases,
                         ::testing::Values(SwapCase{"pack of records", "DBF.PackRec($m);"},
                                           SwapCase{"pack of memos", "DBF.PackMemo($m);"},
                                           SwapCase{"restructure without the memo",
                                                    "DBF.ReFields($m, ['NAME' :> 'C,10', 'QTY' :> 'N,5']);"},
                                           SwapCase{"restructure keeping the memo",
                                                    "DBF.ReFields($m, ['NOTE' :> 'M', 'NAME' :> 'C,12']);"}),
                         [](const ::testing::TestParamInfo<SwapCase>& p) { return "Case" + std::to_string(p.index); });

}  // namespace
