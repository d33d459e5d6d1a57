// Views over query results through script text, against the SQLite ODBC
// driver: the call giving a view, slices by column names and row numbers,
// and a result copied through a view into a dBase table.
#include <gtest/gtest.h>

#include <string>

#include "platform/locale/cp1251_literal.h"
#include "tests/libs/data_libraries/data_script_fixture.h"

using namespace platform::literals;

namespace {

class ResultViews : public DataScriptFixture {
protected:
    void SetUp() override {
        DataScriptFixture::SetUp();
        ASSERT_EQ(Run("ODBC.Param['Driver'] = 'SQLite3'; ODBC.Param['Database'] = '" + In("test.db") + "';"
                      "ODBC(\"CREATE TABLE firms(id INTEGER, name VARCHAR(20), t INTEGER)\");"
                      "ODBC(\"INSERT INTO firms VALUES(1, 'Alpha', 10), (2, 'Beta', 20), (3, 'Gamma', 30), "
                      "(4, 'Delta', 40), (5, 'Omega', 50)\"); Output(ODBC.Result);"),
                  "0\n");
    }

    // r: ids, names and tens of the five firms in id order.
    std::string RunOn(const std::string& text) {
        return Run("r = ODBC('SELECT id, name, t FROM firms ORDER BY id');" + text);
    }
};

struct Case {
    const char* name;
    const char* script;  // run with r the result
    const char* output;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& p) { return "Case" + std::to_string(p.index); }

class ResultViewCases : public ResultViews, public ::testing::WithParamInterface<Case> {};

TEST_P(ResultViewCases, Script) { EXPECT_EQ(RunOn(GetParam().script), GetParam().output) << GetParam().name; }

INSTANTIATE_TEST_SUITE_P(
    Views, ResultViewCases,
    ::testing::Values(
        Case{"calling a result gives every column and row, the cursor back on row 0",
             "r.>; r.>; v = r(); Output(r.Position, ' ', v); Output(ODBC('SELECT id, t FROM firms')().Sum);",
             "0 BaseDB(0/3,0/5 : ODBC(1/5))\n165\n"},
        Case{"two column names give those columns and no rows",
             "v = r:['id'..'T']; Output(v, '|', v.Sum, '|', r:['t'..'id']); Output(v.AllRow);",
             "BaseDB(0/3,0/0 : ODBC(1/5))|Null|BaseDB(0/0,0/0 : ODBC(1/5))\nBaseDB(1/3,1/5 : ODBC(1/5))\n"},
        Case{"a column and rows by number",
             "Output(r:['t', 0..2].Sum, ' ', r:['id'..'id', 4].Sum); Output(r:[1..3]);",
             "60 5\nBaseDB(0/0,0/3 : ODBC(5/5))\n"},
        Case{"negative row bounds count back from the last row",
             "Output(r:['t', -1].Sum, ' ', r:['t', -2..-1].Sum);", "50 90\n"},
        Case{"a name that is no column reads as 1",
             "Output(r:['none'..'id', 0].Sum, ' ', r:['id'..'none']);", "2 BaseDB(0/0,0/0 : ODBC(1/5))\n"},
        Case{"writes through a view change nothing",
             "v = r:['t'].AllRow; v:[] = 0; v['t'] = 7; v = r:['t', 1]; v:[] = [8, 9];"
             "Output(r:['t'].AllRow.Sum); r.<<; Output(r.t, ' ', r());",
             "150\n10 BaseDB(0/3,0/5 : ODBC(1/5))\n"},
        Case{"a view of a temporary result keeps the result",
             "v = ODBC('SELECT t FROM firms')(); w = ODBC('SELECT t FROM firms'):['t'].AllRow;"
             "Output(v.Sum, ' ', w.Sum, ' ', ODBC('SELECT t FROM firms')().Sum);",
             "150 150 150\n"},
        // Its one column key is the name of a column that is not there.
        Case{"a failed query gives a view without rows", "Output(ODBC('SELEC')(), '|', ODBC('SELEC')().Sum);",
             "BaseDB(0/1,0/0 : ODBC(1/0))|Null\n"}),
    CaseName);

TEST_F(ResultViews, CopiedThroughAViewIntoADBaseTable) {
    // "Ёлка" in code page 1251: dBase keeps code page 866 in its file.
    const std::string cyr{"Ёлка"_cp1251};
    const std::string path = In("firms");
    EXPECT_EQ(Run("ODBC(\"INSERT INTO firms VALUES(6, '" + cyr + "', 60)\");"
                  "DBF.Create('" + path + "', ['ID' :> 'N,5', 'NAME' :> 'C,10', 'T' :> 'N,5']);"
                  "db = DBF('" + path + "');"
                  "db:['ID'..'T', 1] = ODBC('SELECT id, name, t FROM firms ORDER BY id')();"
                  "Output(db.Rows, ' ', db:['T'].AllRow.Sum, ' ', db:['NAME', 6].Sum.Trim);"
                  "db.Position = 2; db.Read; Output(db.ID, db.NAME.Trim, db.T);"),
              "6 210 " + cyr + "\n2Beta20\n");
}

}  // namespace
