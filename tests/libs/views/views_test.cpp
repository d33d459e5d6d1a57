// Views over dBase tables, through script text.
#include <gtest/gtest.h>

#include <string>

#include "tests/libs/data_libraries/data_script_fixture.h"

namespace {

// Builds the dBase table by script, so each case starts from the same three records; the names and
// sums in the expected outputs follow from them.
class Views : public DataScriptFixture {
protected:
    // db: NAME C 10, SUM N 10.2, QTY N 5 with (a, 1, 10), (b, 2, 20), (c, 3, 30).
    std::string Table() {
        // Later runs within one test reopen the same path after the first script has closed the
        // table.
        const std::string p = In("s");
        return "DBF.Create('" + p + "', ['NAME' :> 'C,10', 'SUM' :> 'N,10,2', 'QTY' :> 'N,5']);"
               "db = DBF('" + p + "'); db.Insert.Line('a', 1, 10); db.Insert.Line('b', 2, 20);"
               "db.Insert.Line('c', 3, 30);";
    }
    // Table creation and the case's script run as one text.
    std::string RunOn(const std::string& text) { return Run(Table() + text); }
};

struct Case {
    const char* name;
    const char* script;  // run after the table is made
    const char* output;
};

// Cases are named by index; the description appears in the failure message.
std::string CaseName(const ::testing::TestParamInfo<Case>& p) { return "Case" + std::to_string(p.index); }

class ViewCases : public Views, public ::testing::WithParamInterface<Case> {};

TEST_P(ViewCases, Script) { EXPECT_EQ(RunOn(GetParam().script), GetParam().output) << GetParam().name; }

// Worked values: rows -2..-1 are records 2 and 3, so QTY gives 20 plus 30, which is 50. 'SUM'..-1
// on row 1 adds SUM 1 and QTY 10 to get 11. Text sums join the padded NAME fields with the numbers
// that follow.
INSTANTIATE_TEST_SUITE_P(
    Slices, ViewCases,
    ::testing::Values(
        Case{"two field names give those columns and no rows",
             "v = db:['SUM'..'QTY']; Output(v, '|', v.Sum, '|', v.Type);",
             "BaseDB(0/2,0/0 : DBF(3/3))|Null|BaseDB\n"},
        Case{"AllRow adds every record not deleted, in table order",
             "db.Position = 2; db.Read; db.Deleted = 1; db.Write;"
             "v = db:['QTY'].AllRow; Output(v, '|', v.Sum);",
             "BaseDB(0/1,0/2 : DBF(3/3))|40\n"},
        Case{"negative rows count from the last record", "Output(db:['QTY', -2..-1].Sum);", "50\n"},
        Case{"a field name and a field index", "Output(db:['NAME'..1, 3].Sum);", "c         3\n"},
        Case{"a field name and -1 reach the last field", "Output(db:['SUM'..-1, 1].Sum);", "11\n"},
        Case{"a single field name", "Output(db:['qty', 2..3].Sum);", "50\n"},
        Case{"a name that is no field adds nothing",
             "Output(db:['NOPE'..'QTY'], db:['SUM'..'NOPE']);",
             "BaseDB(0/0,0/0 : DBF(3/3))BaseDB(0/2,0/0 : DBF(3/3))\n"},
        Case{"slicing again adds each key once, in first order",
             "v = db:['NAME'..'SUM']; v:['SUM'..'QTY']; v:[2..3]; v:[1..2];"
             "Output(v, '|', v.Sum);",
             "BaseDB(0/3,0/3 : DBF(1/3))|b         220c         330a         110\n"},
        Case{"rows before the first record are left out", "Output(db:['QTY', -9..1]);",
             "BaseDB(0/1,0/1 : DBF(3/3))\n"},
        Case{"calling a table gives every column and every live record",
             "v = db(); Output(v, '|', db.Position, '|', v.Sum);",
             "BaseDB(0/3,0/3 : DBF(3/3))|1|a         110b         220c         330\n"},
        Case{"Sum of one cell is that cell", "s = db:['QTY', 2].Sum; Output(s, s.Type);", "20Float\n"},
        Case{"Sum of text cells joins them", "Output(db:['NAME', 1..2].Sum.Trim);", "a         b\n"},
        Case{"Low and High belong to tables, not views",
             "Output(db.Low, db.High, '|', db:['QTY'].High);", "13|Null\n"},
        Case{"indexing a view reads its source", "Output(db:['QTY'][0], db:['QTY']['SUM']);", "c         3\n"}),
    CaseName);

// In the Array case, rows 2 and 3 take 5, 6 and 7, 8, and a fourth record takes 9 in SUM, so SUM
// plus QTY over all records is 11 + 11 + 15 + 9 = 46. In the longer copy, SUM 1, 2 and 3 land in
// QTY of records 3, 4 and 5, giving 10 + 20 + 6 = 36.
INSTANTIATE_TEST_SUITE_P(
    Writes, ViewCases,
    ::testing::Values(
        Case{"a value fills every cell, each record written once",
             "db:['SUM'..'QTY', 1..2] = 7; Output(db.Rows, '|', db().Sum);",
             "3|a         77b         77c         330\n"},
        Case{"an Array fills row by row and appends records past the end",
             "db:['SUM'..'QTY', 2..3] = [5, 6, 7, 8, 9]; Output(db.Rows, '|', db:['SUM'..'QTY'].AllRow.Sum);",
             "4|46\n"},
        Case{"the appended record holds only what was written",
             "db:['NAME'..'SUM', 3] = ['x', 1, 'y']; db.Position = 4; db.Read; Output(db.Rows, db.NAME, db.SUM);",
             "4y         0\n"},
        Case{"one view copied into another in row order, the rest unchanged",
             "db:['QTY', 1..3] = db:['SUM', 1..2]; Output(db:['QTY'].AllRow.Sum);", "33\n"},
        Case{"a copy longer than the target appends",
             "db:['QTY', 3] = db:['SUM'].AllRow; Output(db.Rows, '|', db:['QTY'].AllRow.Sum);",
             "5|36\n"},
        Case{"after AllRow a write to row 1 appends nothing",
             "db:['QTY'].AllRow; db:['QTY', 1] = 9; Output(db.Rows, '|', db:['QTY'].AllRow.Sum);",
             "3|59\n"},
        Case{"after a walk past the end a view write appends nothing",
             "s = '-'; for (r in db) s = s + r.NAME.Trim; Output(s, db.EOF);"
             "db:['NAME', 2] = 'z'; Output(db.Rows, '|', db:['NAME'].AllRow.Sum);",
             "-abcTrue\n3|a         z         c         \n"},
        Case{"a slice assignment without rows writes the current record",
             "db.Position = 2; db.Read; db:['QTY'] = 0; Output(db:['QTY'].AllRow.Sum);", "40\n"},
        Case{"writing by index through a view", "v = db:['QTY', 1]; v['QTY'] = 4; db.Write; Output(db.QTY);",
             "4\n"}),
    CaseName);

// In the inverted case, rows with QTY 10 or 30 are dropped, leaving 20.
INSTANTIATE_TEST_SUITE_P(
    Filters, ViewCases,
    ::testing::Values(
        Case{"a condition on a column not in the view keeps every row",
             "Output(db:['QTY'].AllRow.Filter(['NAME' :> '=-a']).Sum);", "60\n"},
        Case{"two conditions: a row stays only when both match",
             "Output(db().Filter(['NAME' :> '!-b', 'QTY' :> '@-3']).Sum);", "c         330\n"},
        Case{"inverted: a row goes when either matches",
             "Output(db:['QTY'].AllRow.Filter(['QTY' :> '=-10', 'QTY' :> '=-30'], 1).Sum);", "20\n"},
        Case{"a condition that is no Array changes nothing",
             "Output(db:['QTY'].AllRow.Filter('=-10').Sum);", "60\n"},
        Case{"Filter leaves the table alone",
             "v = db:['QTY'].AllRow.Filter(['QTY' :> '=-10']); Output(v, '|', db.Rows);",
             "BaseDB(1/1,1/1 : DBF(1/3))|3\n"}),
    CaseName);

TEST_F(Views, ViewOfATemporaryTableKeepsItsTable) {
    Run(Table() + "db.Close;");
    // The table value of DBF(...) is gone after the statement; the view
    // still reads and writes through the table it shares.
    EXPECT_EQ(Run("v = DBF('" + In("s") + "'):['QTY'].AllRow; Output(v.Sum); v:[1] = 5; Output(v.Sum);"),
              "60\n15\n");
    // v:[1] = 5 wrote 5 to every cell of the view, all three QTY fields, so the sum fell from 60
    // to 15, and each record now joins its SUM with a QTY of 5.
    EXPECT_EQ(Run("Output(DBF('" + In("s") + "')().Sum);"), "a         15b         25c         35\n");
}

// c = db copies the table value, so closing c closes the table that db and v share.
TEST_F(Views, ViewOfAClosedTableReadsNilAndItsLostWritesFailTheClose) {
    EXPECT_EQ(RunOn("v = db:['QTY'].AllRow; c = db; c.Close; Output(c.Type, '|', db.IsOpen, '|', v.Sum, '|');"
                    "Output(db.Rows, db:['QTY'], '|', db());"),
              "Null|False|Null|\n0BaseDB(0/0,0/0 : DBF(1/0))|BaseDB(0/0,0/0 : DBF(1/0))\n");
    // Its writes reach no file; the records written are lost, so the
    // table's close fails.
    const std::string error = Error(Table() + "v = db:['QTY'].AllRow; c = db; c.Close; v:[1] = 5; v = 6; db.Close;");
    EXPECT_NE(error.find("written to a table that is not open were lost"), std::string::npos) << error;
    // A fresh open shows the file as it was: three records whose QTY sums to 60.
    EXPECT_EQ(Run("db = DBF('" + In("s") + "'); Output(db.Rows, '|', db:['QTY'].AllRow.Sum);"), "3|60\n");
}

// w = v copies the view, so w:[2] widens only w. w:[3] = 0 then zeroes QTY in records 1 to 3
// through w, and v:[1] = 5 sets record 1, leaving a sum of 5.
TEST_F(Views, AssignedViewsAreCopiesOverTheSameTable) {
    EXPECT_EQ(RunOn("v = db:['QTY', 1]; w = v; w:[2]; Output(v, w); w:[3] = 0; v:[1] = 5;"
                    "Output(db:['QTY'].AllRow.Sum);"),
              "BaseDB(0/1,0/1 : DBF(3/3))BaseDB(0/1,0/2 : DBF(3/3))\n5\n");
}

}  // namespace
