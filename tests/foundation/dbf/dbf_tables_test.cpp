#include <chrono>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "foundation/text/text_utils.h"
#include "platform/locale/trim_text.h"
#include "tests/foundation/dbf/dbf_test_util.h"

using namespace dbftest;
using platform::Variant;

namespace {

Variant S(const std::string& s) { return Variant::FromString(s); }

std::set<std::string> Files(const TempFolder& t) {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(t.Path())) out.insert(e.path().filename().string());
    return out;
}

// Appends records of (field, text) pairs; a leading "*" in the first text
// marks the record deleted.
void AddRecords(const std::string& base, const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
    TDBF_Data d;
    ASSERT_TRUE(d.Open(base, "rw", okOnce, true, true)) << d.ErrorText();
    for (const auto& row : rows) {
        d.Append(true);
        bool deleted = false;
        for (auto [name, text] : row) {
            if (!text.empty() && text[0] == '*') {
                deleted = true;
                text = text.substr(1);
            }
            d.SetFieldByName(name, S(text));
        }
        if (deleted) d.SetDeleted(true);
        ASSERT_TRUE(d.WriteCurrent(true, false));
    }
    ASSERT_TRUE(d.Close());
}

std::vector<std::string> Column(const std::string& base, const std::string& field) {
    std::vector<std::string> out;
    TDBF_Data d;
    EXPECT_TRUE(d.Open(base, "r", okOnce, true, true)) << d.ErrorText();
    for (d.First(true); !d.Eof(); d.Next(true))
        out.push_back((d.IsDeleted() ? "*" : "") + d.GetFieldByName(field).ToText());
    return out;
}

struct Snapshot {
    std::string dbf, dbt;
    std::set<std::string> files;
    Snapshot(const TempFolder& t, const std::string& name)
        : dbf(Slurp(t / (name + ".dbf"))), dbt(Slurp(t / (name + ".dbt"))), files(Files(t)) {}
    bool operator==(const Snapshot&) const = default;
};

class Tables : public ::testing::Test {
protected:
    TempFolder t;
    void SetUp() override { DBFLogFlag = false; }
};

}  // namespace

TEST_F(Tables, CreateBaseStartsTheJournalOnlyWhenAsked) {
    CreateBase(t / "a", MakeFields({{"A", 'C', 1, 0}}), false);
    EXPECT_FALSE(fs::exists(t / "a.log"));
    DBFLogFlag = true;
    CreateBase(t / "b", MakeFields({{"A", 'C', 1, 0}}), false);
    EXPECT_EQ(JournalLines(t / "b.log"), std::vector<std::string>{" Create New Base"});
    DBFLogFlag = false;
    CreateBase(t / "b", MakeFields({{"A", 'C', 1, 0}}), false);  // an existing journal is appended to
    EXPECT_EQ(JournalLines(t / "b.log"), (std::vector<std::string>{" Create New Base", " Create New Base"}));
}

// CreateBase used to report success, and write its journal line, for a
// table it could not make.
TEST_F(Tables, CreateBaseOfAHeldTableFails) {
    CreateBase(t / "a", MakeFields({{"A", 'C', 2, 0}}), false);
    AddRecords(t / "a", {{{"A", "x"}}});
    Spit(t / "a.log", "");
    const std::string before = Slurp(t / "a.dbf");
    {
        TDBF_Data holder;
        ASSERT_TRUE(holder.Open(t / "a", "r", okOnce, true, true));
        EXPECT_THROW(CreateBase(t / "a", MakeFields({{"B", 'C', 2, 0}}), false), EInOutError);
    }
    EXPECT_EQ(Slurp(t / "a.dbf"), before);
    EXPECT_EQ(Slurp(t / "a.log"), "");
    // A held memo file stops the creation as well.
    CreateBase(t / "m", MakeFields({{"M", 'M', 0, 0}}), false);
    TDBF_Data holder;
    ASSERT_TRUE(holder.Open(t / "m", "r", okOnce, true, true));
    holder.Close();
    auto dbt = NewFileHandle();
    ASSERT_TRUE(dbt->Open(t / "m.dbt", fmRead));
    EXPECT_THROW(CreateBase(t / "m", MakeFields({{"M", 'M', 0, 0}}), false), EInOutError);
}

TEST_F(Tables, RenameBaseMovesAllFilesAndJournals) {
    CreateBase(t / "a", MakeFields({{"M", 'M', 0, 0}}), false);
    Spit(t / "a.log", "");
    EXPECT_TRUE(RenameBase(t / "a", t / "b"));
    EXPECT_EQ(Files(t), (std::set<std::string>{"b.dbf", "b.dbt", "b.log"}));
    EXPECT_EQ(JournalLines(t / "b.log"),
              std::vector<std::string>{" ReName {[" + t / "a" + "]} => {[" + t / "b" + "]}"});
    // Never over another table, never a missing one.
    CreateBase(t / "c", MakeFields({{"A", 'C', 1, 0}}), false);
    EXPECT_FALSE(RenameBase(t / "b", t / "c"));
    EXPECT_FALSE(RenameBase(t / "none", t / "d"));
    EXPECT_EQ(Files(t), (std::set<std::string>{"b.dbf", "b.dbt", "b.log", "c.dbf"}));
    // A table in use stays whole where it is.
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "b", "r", okOnce, true, true));
    EXPECT_FALSE(RenameBase(t / "b", t / "e"));
    EXPECT_EQ(JournalLines(t / "b.log").size(), 1u);
    EXPECT_EQ(Files(t), (std::set<std::string>{"b.dbf", "b.dbt", "b.log", "c.dbf"}));
}

TEST_F(Tables, DeleteBaseKeepsTheJournal) {
    CreateBase(t / "a", MakeFields({{"M", 'M', 0, 0}}), false);
    Spit(t / "a.log", "");
    {
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "a", "r", okOnce, true, true));
        EXPECT_FALSE(DeleteBase(t / "a"));  // in use
    }
    EXPECT_TRUE(DeleteBase(t / "a"));
    EXPECT_EQ(Files(t), std::set<std::string>{"a.log"});
    EXPECT_EQ(JournalLines(t / "a.log"), std::vector<std::string>{" Delete Base {[" + t / "a" + "]}"});
    EXPECT_FALSE(DeleteBase(t / "a"));
}

TEST_F(Tables, CopyRecordsMatchesFieldsByName) {
    CreateBase(t / "src", MakeFields({{"A", 'C', 3, 0}, {"B", 'C', 3, 0}}), false);
    AddRecords(t / "src", {{{"A", "a1"}, {"B", "b1"}}, {{"A", "*a2"}, {"B", "b2"}}});
    CreateBase(t / "dst", MakeFields({{"b", 'C', 4, 0}, {"C", 'N', 3, 0}}), true);
    Spit(t / "dst.log", "");
    CopyRecords(t / "src", t / "dst");
    EXPECT_EQ(Column(t / "dst", "B"), (std::vector<std::string>{"b1", "*b2"}));
    EXPECT_EQ(Column(t / "dst", "C"), (std::vector<std::string>{"0", "*0"}));
    // A compact target makes no edit lines; the record lines follow the
    // copy line.
    EXPECT_EQ(JournalLines(t / "dst.log"),
              (std::vector<std::string>{" Copy Records Data {[" + t / "src" + "]} => {[" + t / "dst" + "]}",
                                        " 1|||Insert", " 1|||ReDel", " 1|||Write Data", " 2|||Insert",
                                        " 2|||Del", " 2|||Write Data"}));
    // A source that does not open copies nothing; a target that does not
    // open used to drop the records without a word, and now fails.
    CopyRecords(t / "none", t / "dst");
    EXPECT_THROW(CopyRecords(t / "src", t / "none"), EInOutError);
    EXPECT_EQ(Column(t / "dst", "B").size(), 2u);
}

TEST_F(Tables, CopyRecordsOfBlankMemos) {
    CreateBase(t / "s", MakeFields({{"A", 'C', 1, 0}, {"M", 'M', 0, 0}}), false);
    CreateBase(t / "c", MakeFields({{"A", 'C', 1, 0}, {"M", 'M', 0, 0}}), true);
    AddRecords(t / "s", {{{"A", "x"}}});
    AddRecords(t / "c", {{{"A", "y"}}});
    CreateBase(t / "dst", MakeFields({{"A", 'C', 1, 0}, {"M", 'M', 0, 0}}), false);
    // A blank standard memo reads as its blanks, a compact one as the
    // empty text; neither used to stay without a memo in the copy.
    CopyRecords(t / "s", t / "dst");
    CopyRecords(t / "c", t / "dst");
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "dst", "r", okOnce, true, true));
    EXPECT_EQ(d.RecordCount(), 2u);
    EXPECT_EQ(std::string(d.GetBuffer().begin() + 2, d.GetBuffer().begin() + 12), std::string(10, ' '));
    d.Next(true);
    EXPECT_EQ(std::string(d.GetBuffer().begin() + 2, d.GetBuffer().begin() + 12), std::string(10, ' '));
    EXPECT_EQ(fs::file_size(t / "dst.dbt"), 512u);
}

TEST_F(Tables, ReFieldKeepsSharedFieldsInTheStandardFormat) {
    CreateBase(t / "a", MakeFields({{"NAME", 'C', 5, 0}, {"OLD", 'C', 3, 0}, {"MEMO", 'M', 0, 0}}), true);
    AddRecords(t / "a", {{{"NAME", "n1"}, {"OLD", "o1"}, {"MEMO", "long text"}}, {{"NAME", "*n2"}}});
    Spit(t / "a.log", "");
    ReField(t / "a", MakeFields({{"NAME", 'C', 8, 0}, {"NEW", 'C', 3, 0}, {"MEMO", 'M', 0, 0}}));
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "a", "r", okOnce, true, true));
    EXPECT_FALSE(d.IsCompact());
    EXPECT_EQ(d.FieldName(1), "NEW");
    d.Close();
    EXPECT_EQ(Column(t / "a", "NAME"), (std::vector<std::string>{"n1      ", "*n2      "}));
    EXPECT_EQ(Column(t / "a", "NEW"), (std::vector<std::string>{"   ", "*   "}));
    EXPECT_EQ(Column(t / "a", "MEMO"), (std::vector<std::string>{"long text", "*" + std::string(10, ' ')}));
    // The journal stays with the table; no helper files remain.
    EXPECT_EQ(Files(t), (std::set<std::string>{"a.dbf", "a.dbt", "a.log"}));
    EXPECT_EQ(JournalLines(t / "a.log"), std::vector<std::string>{" ReField {[NAME,NEW,MEMO,]}"});
    // To a list without memos the memo file goes.
    ReField(t / "a", MakeFields({{"NAME", 'C', 8, 0}}));
    EXPECT_EQ(Files(t), (std::set<std::string>{"a.dbf", "a.log"}));
    EXPECT_EQ(ReadFieldDefs(t / "a").Count, 1);
    EXPECT_EQ(ReadFieldDefs(t / "none").Count, 0);
}

// ReField used to rename the table aside and empty it before the copy was
// known to succeed; a failure half-way lost the records.
TEST_F(Tables, ReFieldFailureKeepsTheOriginal) {
    CreateBase(t / "a", MakeFields({{"D", 'C', 8, 0}, {"MEMO", 'M', 0, 0}}), false);
    AddRecords(t / "a", {{{"D", "20120628"}, {"MEMO", "one"}}, {{"D", "20120629"}}, {{"D", "bad"}}});
    const Snapshot before(t, "a");
    // The third value is no date.
    EXPECT_THROW(ReField(t / "a", MakeFields({{"D", 'D', 8, 0}, {"MEMO", 'M', 0, 0}})), EConvertError);
    EXPECT_TRUE(Snapshot(t, "a") == before);
    {
        FaultyFiles faults;
        CurrentFaults().writeTarget = "_newdbf";
        CurrentFaults().writesLeft = 8;  // it is made and gets its first memo, not its first record
        EXPECT_THROW(ReField(t / "a", MakeFields({{"D", 'C', 9, 0}, {"MEMO", 'M', 0, 0}})), EInOutError);
    }
    EXPECT_TRUE(Snapshot(t, "a") == before);
    {
        TDBF_Data holder;
        ASSERT_TRUE(holder.Open(t / "a", "r", okOnce, true, true));
        EXPECT_THROW(ReField(t / "a", MakeFields({{"D", 'C', 9, 0}})), EInOutError);
    }
    EXPECT_TRUE(Snapshot(t, "a") == before);
}

TEST_F(Tables, RecPackRemovesDeletedRecordsKeepingMemoBlocks) {
    CreateBase(t / "a", MakeFields({{"N", 'C', 2, 0}, {"M", 'M', 0, 0}}), false);
    AddRecords(t / "a", {{{"N", "1"}, {"M", "m1"}},
                         {{"N", "*2"}, {"M", "m2"}},
                         {{"N", "3"}, {"M", "m3"}},
                         {{"N", "*4"}},
                         {{"N", "5"}, {"M", "m5"}}});
    Spit(t / "a.log", "");
    const std::string dbt = Slurp(t / "a.dbt");
    EXPECT_EQ(RecPack(t / "a"), 2u);
    EXPECT_EQ(Column(t / "a", "N"), (std::vector<std::string>{"1 ", "3 ", "5 "}));
    EXPECT_EQ(Column(t / "a", "M"), (std::vector<std::string>{"m1", "m3", "m5"}));
    EXPECT_EQ(Slurp(t / "a.dbt"), dbt);  // untouched: the kept records point into it
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "a", "r", okOnce, true, true));
    d.GoTo(2);
    EXPECT_EQ(std::string(d.GetBuffer().begin() + 3, d.GetBuffer().begin() + 13), "         3");
    d.Close();
    EXPECT_EQ(JournalLines(t / "a.log"), std::vector<std::string>{" Rec Pack, deletes for 2 record"});
    EXPECT_EQ(Files(t), (std::set<std::string>{"a.dbf", "a.dbt", "a.log"}));

    EXPECT_EQ(RecPack(t / "a"), 0u);  // nothing to remove: no line
    EXPECT_EQ(JournalLines(t / "a.log").size(), 1u);
    EXPECT_EQ(RecPack(t / "none"), 0u);
}

// What a run killed while building its copy leaves: the swap file naming
// the copy, and the copy. While a process holds the swap file, its
// operation is alive and nothing is touched; once none does, the next open
// removes both and the table is as it was. With the commit line, the next
// open finishes the swap instead.
TEST_F(Tables, AKilledRunsSwapIsEndedByTheNextOpen) {
    CreateBase(t / "a", MakeFields({{"N", 'C', 2, 0}}), false);
    AddRecords(t / "a", {{{"N", "1"}}, {{"N", "*2"}}});
    CreateBase(t / "a_tmp", MakeFields({{"N", 'C', 2, 0}}), false);
    AddRecords(t / "a_tmp", {{{"N", "1"}}});
    const std::string old = Slurp(t / "a.dbf");
    for (const char* commit : {"", "commit keep\r\n"}) {
        Spit(t / "a.swap", std::string("_tmp\r\n") + commit);
        {
            TFile owner;
            ASSERT_TRUE(owner.Open(t / "a.swap", fmRead));
            TDBF_Data d;
            ASSERT_TRUE(d.Open(t / "a", "r", okOnce, true, true));
            EXPECT_EQ(Files(t), (std::set<std::string>{"a.dbf", "a.swap", "a_tmp.dbf"})) << commit;
        }
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "a", "r", okOnce, true, true));
        EXPECT_EQ(Files(t), (std::set<std::string>{"a.dbf"})) << commit;
        EXPECT_EQ(d.RecordCount(), *commit ? 1u : 2u) << commit;
        EXPECT_EQ(Slurp(t / "a.dbf") == old, !*commit) << commit;
        d.Close();
        // The copy again, for the committed round.
        CreateBase(t / "a_tmp", MakeFields({{"N", 'C', 2, 0}}), false);
        AddRecords(t / "a_tmp", {{{"N", "1"}}});
    }
}

// RecPack used to delete the table before knowing that its copy was made.
TEST_F(Tables, RecPackFailureKeepsTheOriginal) {
    CreateBase(t / "a", MakeFields({{"N", 'C', 2, 0}}), false);
    AddRecords(t / "a", {{{"N", "1"}}, {{"N", "*2"}}, {{"N", "3"}}, {{"N", "4"}}});
    const Snapshot before(t, "a");
    {
        FaultyFiles faults;
        CurrentFaults().writeTarget = "_tmp";
        CurrentFaults().writesLeft = 6;  // the copy is made, its second record fails
        EXPECT_THROW(RecPack(t / "a"), EInOutError);
    }
    EXPECT_TRUE(Snapshot(t, "a") == before);
    {
        FaultyFiles faults;
        CurrentFaults().replacesLeft = 0;  // the copy cannot take the table's place
        EXPECT_THROW(RecPack(t / "a"), EInOutError);
    }
    EXPECT_TRUE(Snapshot(t, "a") == before);
    {
        TDBF_Data holder;
        ASSERT_TRUE(holder.Open(t / "a", "r", okOnce, true, true));
        EXPECT_THROW(RecPack(t / "a"), EInOutError);
    }
    EXPECT_TRUE(Snapshot(t, "a") == before);
    EXPECT_EQ(RecPack(t / "a"), 1u);
}

TEST_F(Tables, RecPackOfATruncatedTableKeepsTheRecordsThatExist) {
    CreateBase(t / "a", MakeFields({{"N", 'C', 2, 0}}), false);
    AddRecords(t / "a", {{{"N", "1"}}, {{"N", "2"}}, {{"N", "3"}}});
    Spit(t / "a.dbf", Slurp(t / "a.dbf").substr(0, 65 + 3 * 2 + 1));  // two and a half records
    EXPECT_EQ(RecPack(t / "a"), 0u);
    EXPECT_EQ(Column(t / "a", "N"), (std::vector<std::string>{"1 ", "2 "}));
}

TEST_F(Tables, MemoPackRewritesTheMemoFile) {
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact);
        TempFolder d;
        CreateBase(d / "a", MakeFields({{"N", 'C', 2, 0}, {"M", 'M', 0, 0}, {"K", 'M', 0, 0}}), compact);
        AddRecords(d / "a", {{{"N", "1"}, {"M", "first"}}, {{"N", "*2"}, {"M", "second"}, {"K", "k2"}}});
        {
            // Record 1's memo grows until it lives far behind record 2's.
            TDBF_Data table;
            ASSERT_TRUE(table.Open(d / "a", "rw", okOnce, true, true));
            for (int i = 1; i <= 4; ++i) table.SetFieldByName("M", S(std::string(600 * i, 'a' + i)));
            ASSERT_TRUE(table.WriteCurrent(true, false));
            table.WriteMemo(0, std::string(1000, 'o'));  // a memo no record names
        }
        Spit(d / "a.log", "");
        const int64_t before = fs::file_size(d / "a.dbt");
        int32_t saved = MemoPack(d / "a");
        EXPECT_GT(saved, 0);
        EXPECT_EQ(saved, before - int64_t(fs::file_size(d / "a.dbt")));
        // Each record keeps its own texts: a memo written anew must not land
        // on the block another record's old number named.
        EXPECT_EQ(Column(d / "a", "M"), (std::vector<std::string>{std::string(2400, 'e'), "*second"}));
        EXPECT_EQ(Column(d / "a", "K"),
                  (std::vector<std::string>{compact ? "" : std::string(10, ' '), "*k2"}));
        EXPECT_EQ(Files(d), (std::set<std::string>{"a.dbf", "a.dbt", "a.log"}));
        std::vector<std::string> lines = JournalLines(d / "a.log");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), " Memo Pack, deletes for " + std::to_string(saved) + " bytes");
    }
}

TEST_F(Tables, MemoPackWithoutMemos) {
    CreateBase(t / "a", MakeFields({{"N", 'C', 2, 0}}), false);
    EXPECT_EQ(MemoPack(t / "a"), 0);  // no memo file
    CreateBase(t / "b", MakeFields({{"N", 'C', 2, 0}, {"M", 'M', 0, 0}}), true);
    AddRecords(t / "b", {{{"N", "1"}}, {{"N", "2"}}});
    {
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "b", "rw", okOnce, true, true));
        d.WriteMemo(0, std::string(2000, 'x'));  // a memo no record names
    }
    EXPECT_EQ(MemoPack(t / "b"), 512 * 4);  // the four blocks of the chain
    EXPECT_EQ(fs::file_size(t / "b.dbt"), 512u);
    EXPECT_EQ(Column(t / "b", "M"), (std::vector<std::string>{"", ""}));
}

// MemoPack used to empty the memo file before it knew the table would
// reopen for writing.
TEST_F(Tables, MemoPackFailureKeepsTheOriginal) {
    CreateBase(t / "a", MakeFields({{"N", 'C', 2, 0}, {"M", 'M', 0, 0}}), false);
    AddRecords(t / "a", {{{"N", "1"}, {"M", "one"}}, {{"N", "2"}, {"M", "two"}}});
    const Snapshot before(t, "a");
    for (const char* target : {"_mpk.dbt", "_mpk.dbf"}) {
        FaultyFiles faults;
        CurrentFaults().writeTarget = target;
        CurrentFaults().writesLeft = 2;
        EXPECT_THROW(MemoPack(t / "a"), EInOutError) << target;
        EXPECT_TRUE(Snapshot(t, "a") == before) << target;
    }
    {
        FaultyFiles faults;
        CurrentFaults().replacesLeft = 0;  // the memo file cannot be replaced: nothing was
        EXPECT_THROW(MemoPack(t / "a"), EInOutError);
    }
    EXPECT_TRUE(Snapshot(t, "a") == before);
    {
        FaultyFiles faults;
        CurrentFaults().replacesLeft = 1;  // the memo file is replaced, the table file is not
        EXPECT_THROW(MemoPack(t / "a"), EInOutError);
    }
    // The next open finishes the replacement: the new pair, whole.
    EXPECT_EQ(Column(t / "a", "M"), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(fs::exists(t / "a.swap"));
    EXPECT_FALSE(fs::exists(t / "a_mpk.dbf"));
    {
        TDBF_Data holder;
        ASSERT_TRUE(holder.Open(t / "a", "r", okOnce, true, true));
        EXPECT_EQ(MemoPack(t / "a"), 0);  // a table that does not open is left alone
    }
    EXPECT_TRUE(Snapshot(t, "a") == before);
    EXPECT_EQ(Column(t / "a", "M"), (std::vector<std::string>{"one", "two"}));
}

TEST_F(Tables, LongTextFieldsKeepTheirWidth) {
    const std::string text = std::string(299, 'x') + "|";
    CreateBase(t / "a", MakeFields({{"LONG", 'C', 300, 0}, {"TAIL", 'C', 3, 0}}), true);
    AddRecords(t / "a", {{{"LONG", text}, {"TAIL", "t1"}}});
    TDBF_Fields defs = ReadFieldDefs(t / "a");
    ASSERT_EQ(defs.Count, 2);
    EXPECT_EQ(defs.Items[0].Type, 'C');
    EXPECT_EQ(FieldLength(defs.Items[0]), 300);
    // Restructured to the list it had, the table keeps its field and text.
    ReField(t / "a", defs);
    defs = ReadFieldDefs(t / "a");
    EXPECT_EQ(FieldLength(defs.Items[0]), 300);
    EXPECT_EQ(defs.Items[1].Offset, 301);
    EXPECT_EQ(Column(t / "a", "LONG"), std::vector<std::string>{text});
    EXPECT_EQ(Column(t / "a", "TAIL"), std::vector<std::string>{"t1 "});
}

namespace {

// The text fields of every record as stored, "|" after each.
std::string RawTexts(const std::string& base) {
    TDBF_Data d;
    EXPECT_TRUE(d.Open(base, "r", okOnce, true, true)) << d.ErrorText();
    d.StrType = 0;
    std::string out;
    for (d.First(true); !d.Eof(); d.Next(true))
        for (uint8_t i = 0; i < d.FieldCount(); ++i) out += platform::TrimSpaces(d.GetFieldByIndex(i).ToText()) + "|";
    return out;
}

void SetLanguageDriver(const std::string& base, uint8_t mark) {
    std::string file = Slurp(base + ".dbf");
    file[LanguageDriverOffset] = static_cast<char>(mark);
    Spit(base + ".dbf", file);
}

}  // namespace

// Tables whose texts are not in the default code page: the whole-table
// operations used to pass them through the 866 conversion both ways, which
// changes 1251 bytes (И, C8, came back as 866's И, 88).
TEST_F(Tables, WholeTableOperationsCopyTextsByteForByte) {
    const std::string name = "\xC8\xE2\xE0\xED\xEE\xE2 \xCF\xB8\xF2\xF0";  // 1251
    const std::string note = "\xB9" "1 \xC8\xE2\xE0\xED";
    const std::string rows = name + "|" + note + "|";
    auto make = [&](const std::string& base, uint8_t mark) {
        CreateBase(base, MakeFields({{"NAME", 'C', 12, 0}, {"NOTE", 'M', 0, 0}}), false, mark);
        TDBF_Data d;
        ASSERT_TRUE(d.Open(base, "rw", okOnce, true, true));
        d.StrType = 0;
        d.Append(true);
        d.SetFieldByName("NAME", S(name));
        d.SetFieldByName("NOTE", S(note));
        ASSERT_TRUE(d.WriteCurrent(true, false));
    };
    make(t / "a", 0);
    CreateBase(t / "b", MakeFields({{"NAME", 'C', 12, 0}, {"NOTE", 'M', 0, 0}}), false);
    CopyRecords(t / "a", t / "b");
    EXPECT_EQ(RawTexts(t / "b"), rows);
    ReField(t / "a", MakeFields({{"NAME", 'C', 14, 0}, {"NOTE", 'M', 0, 0}}));
    EXPECT_EQ(RawTexts(t / "a"), rows);
    EXPECT_GE(MemoPack(t / "a"), 0);
    EXPECT_EQ(RawTexts(t / "a"), rows);

    // A source that names its code page converts to the target's;
    // restructuring and packing keep the mark.
    make(t / "w", 0xC9);
    CreateBase(t / "d", MakeFields({{"NAME", 'C', 12, 0}}), false, 0x26);
    CopyRecords(t / "w", t / "d");
    EXPECT_EQ(RawTexts(t / "d"), WinToDos(name) + "|");
    ReField(t / "w", MakeFields({{"NAME", 'C', 12, 0}, {"NOTE", 'M', 0, 0}}));
    RecPack(t / "w");
    EXPECT_EQ(static_cast<uint8_t>(Slurp(t / "w.dbf")[LanguageDriverOffset]), 0xC9);
    EXPECT_EQ(RawTexts(t / "w"), rows);
    // A target that names none holds 866, as it is read; it used to get the
    // marked source's bytes, which read back garbled.
    const std::string converted = WinToDos(name) + "|" + WinToDos(note) + "|";
    CopyRecords(t / "w", t / "b");
    EXPECT_EQ(RawTexts(t / "b"), rows + converted);
    SetLanguageDriver(t / "b", 0x65);
    CopyRecords(t / "w", t / "b");
    EXPECT_EQ(RawTexts(t / "b"), rows + converted + converted);
}

namespace {

// Tries, at every write to a swap file, to open the table being rebuilt
// from a handle of its own, as another process would; counts the opens
// that got in.
int& OpensDuringSwap() {
    static int n = 0;
    return n;
}
std::string& SwappedBase() {
    static std::string base;
    return base;
}

class ProbingFile : public FaultyFile {
public:
    int Write(const void* buffer, int count) override {
        const int n = FaultyFile::Write(buffer, count);
        static bool probing = false;
        if (!probing && FullName.ends_with(".swap")) {
            probing = true;
            TDBF_Data other;
            if (other.Open(SwappedBase(), "rw", okOnce, true, true)) ++OpensDuringSwap();
            probing = false;
        }
        return n;
    }
};

}  // namespace

// The rebuilds used to let the table go before their commit: a writer that
// got in then appended to a file about to be replaced. From its first read
// to the new files' arrival the table stays held.
TEST_F(Tables, ARebuildHoldsTheTableUntilItsNewFilesAreInPlace) {
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> rebuilds = {
        {"RecPack", [](const std::string& b) { RecPack(b); }},
        {"MemoPack", [](const std::string& b) { MemoPack(b); }},
        {"ReField", [](const std::string& b) { ReField(b, MakeFields({{"N", 'C', 3, 0}, {"M", 'M', 0, 0}})); }},
    };
    for (const auto& [name, rebuild] : rebuilds) {
        SCOPED_TRACE(name);
        TempFolder d;
        CreateBase(d / "a", MakeFields({{"N", 'C', 2, 0}, {"M", 'M', 0, 0}}), false);
        AddRecords(d / "a", {{{"N", "1"}, {"M", "m1"}}, {{"N", "*2"}, {"M", "m2"}}});
        UsingFiles<ProbingFile> probing;
        SwappedBase() = d / "a";
        OpensDuringSwap() = 0;
        rebuild(d / "a");
        EXPECT_EQ(OpensDuringSwap(), 0);
        // Afterwards the table is free, its memos with it.
        AddRecords(d / "a", {{{"N", "3"}, {"M", "m3"}}});
        EXPECT_EQ(Column(d / "a", "M").back(), "m3");
    }
}

// A rebuild of a table whose table file was read-only used to replace the
// memo file first and fail on the table file, so the records pointed into
// another memo file. Every file is checked before anything is replaced.
TEST_F(Tables, AReadOnlyFileStopsARebuildBeforeItReplacesAnything) {
    struct Case {
        const char* name;
        const char* readOnly;  // the file made read-only
        std::function<void(const std::string&)> rebuild;
        bool refused;
    };
    const auto refield = [](const std::string& b) { ReField(b, MakeFields({{"N", 'C', 3, 0}, {"M", 'M', 0, 0}})); };
    const auto drop = [](const std::string& b) { ReField(b, MakeFields({{"N", 'C', 3, 0}})); };
    const std::vector<Case> cases = {
        {"ReField", "a.dbf", refield, true},
        {"ReField", "a.dbt", refield, true},
        {"ReField without memos", "a.dbt", drop, true},
        {"MemoPack", "a.dbf", [](const std::string& b) { MemoPack(b); }, true},
        {"MemoPack", "a.dbt", [](const std::string& b) { MemoPack(b); }, true},
        {"RecPack", "a.dbf", [](const std::string& b) { RecPack(b); }, true},
        {"RecPack keeps the memo file", "a.dbt", [](const std::string& b) { RecPack(b); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.readOnly);
        TempFolder d;
        CreateBase(d / "a", MakeFields({{"N", 'C', 2, 0}, {"M", 'M', 0, 0}}), false);
        AddRecords(d / "a", {{{"N", "1"}, {"M", "first"}}, {{"N", "*2"}, {"M", "second"}}});
        // Write bits are checked by hand, so this holds for root too.
        fs::permissions(d / c.readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        const Snapshot before(d, "a");
        if (!c.refused) {
            c.rebuild(d / "a");
            EXPECT_EQ(Column(d / "a", "M"), std::vector<std::string>{"first"});
            continue;
        }
        try {
            c.rebuild(d / "a");
            ADD_FAILURE() << "not refused";
        } catch (const EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find(d / c.readOnly + " is read-only"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(Snapshot(d, "a") == before);
    }
}

// Delete, Create and ReName used to leave a swap that a killed run had
// committed: the next open finished it over whatever the name held then.
TEST_F(Tables, EveryOperationOnATableEndsASwapLeftByAKilledRun) {
    // A restructure killed in its commit: the new memo file is in place,
    // the new table file not yet.
    auto killedCommit = [](const TempFolder& d) {
        CreateBase(d / "a", MakeFields({{"N", 'C', 2, 0}, {"M", 'M', 0, 0}}), false);
        AddRecords(d / "a", {{{"N", "1"}, {"M", "old one"}}, {{"N", "2"}, {"M", "old two"}}, {{"N", "3"}}});
        CreateBase(d / "a_newdbf", MakeFields({{"N", 'C', 2, 0}, {"M", 'M', 0, 0}}), false);
        AddRecords(d / "a_newdbf", {{{"N", "1"}, {"M", "new one"}}, {{"N", "2"}, {"M", "new two"}}});
        Spit(d / "a.swap", "_newdbf\r\ncommit replace\r\n");
        fs::rename(d / "a_newdbf.dbt", d / "a.dbt");
    };
    const std::vector<std::string> rebuilt{"new one", "new two"};
    {
        TempFolder d;
        killedCommit(d);
        EXPECT_TRUE(DeleteBase(d / "a"));
        CreateBase(d / "a", MakeFields({{"N", 'C', 2, 0}}), false);
        AddRecords(d / "a", {{{"N", "9"}}});
        EXPECT_EQ(Column(d / "a", "N"), std::vector<std::string>{"9 "});
        EXPECT_EQ(Files(d), (std::set<std::string>{"a.dbf"}));
    }
    {
        TempFolder d;
        killedCommit(d);
        CreateBase(d / "a", MakeFields({{"N", 'C', 2, 0}}), false);
        AddRecords(d / "a", {{{"N", "9"}}});
        EXPECT_EQ(Column(d / "a", "N"), std::vector<std::string>{"9 "});
    }
    {
        TempFolder d;
        killedCommit(d);
        EXPECT_TRUE(RenameBase(d / "a", d / "b"));
        EXPECT_EQ(Column(d / "b", "M"), rebuilt);
        EXPECT_EQ(Files(d), (std::set<std::string>{"b.dbf", "b.dbt"}));
    }
}

// An open that waited for a table whose rebuild then died used to take the
// old table file and leave the committed swap for the next open, which
// then replaced the table with what was written meanwhile.
TEST_F(Tables, AnOpenThatWaitedForADeadRebuildEndsItsSwapFirst) {
    CreateBase(t / "a", MakeFields({{"N", 'C', 2, 0}}), false);
    AddRecords(t / "a", {{{"N", "1"}}, {{"N", "*2"}}, {{"N", "3"}}});
    CreateBase(t / "a_tmp", MakeFields({{"N", 'C', 2, 0}}), false);
    AddRecords(t / "a_tmp", {{{"N", "1"}}, {{"N", "3"}}});
    Spit(t / "a.swap", "_tmp\r\ncommit keep\r\n");
    // The rebuild: a process holding the old table, which goes when it
    // dies while the writer waits.
    HoldingProcess rebuild(t / "a.dbf", 300);
    ASSERT_TRUE(rebuild.Holds());
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "a", "rw", okWait, true, true));
    EXPECT_EQ(d.RecordCount(), 2u);
    d.Close();
    EXPECT_EQ(Files(t), (std::set<std::string>{"a.dbf"}));
}
