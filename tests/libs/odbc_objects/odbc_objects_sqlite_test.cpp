// The ODBC script objects through script text, against the SQLite ODBC
// driver on a database file in the fixture's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "platform/locale/cp1251_literal.h"
#include "tests/libs/data_libraries/data_script_fixture.h"
#include "tests/libs/odbc_objects/utf8_database.h"
#include "tests/support/command_output.h"

using namespace platform::literals;

namespace {

// Each test runs script text against test.db in the fixture's folder. The driver and database are
// set as ODBC parameters before the test body runs.
class SQLiteScript : public DataScriptFixture {
protected:
    void SetUp() override {
        DataScriptFixture::SetUp();
        // ODBC.Param keeps its keys between Run calls within one test, and later tests change
        // single keys that the next query sees. So this setting holds for every query until a test
        // overrides it.
        Run("ODBC.Param['Driver'] = 'SQLite3'; ODBC.Param['Database'] = '" + In("test.db") + "';");
    }

    // Runs each statement, which must succeed.
    void Sql(std::initializer_list<std::string> statements) {
        // ASSERT_EQ returns from Sql, not from the test. The first statement whose Result is not 0
        // skips the rest and fails the test, naming that statement.
        for (const std::string& s : statements)
            ASSERT_EQ(Run("ODBC(\"" + s + "\"); Output(ODBC.Result);"), "0\n") << s;
    }

    // Five firms, ids 1 to 5.
    void Firms() {
        // amount is REAL, so the amounts read back as Float and print with a comma as the decimal
        // separator, as 1,5 in later outputs.
        Sql({"CREATE TABLE firms(id INTEGER, name VARCHAR(30), amount REAL)",
             "INSERT INTO firms VALUES(1, 'Alpha', 1.5), (2, 'Beta', 2.5), (3, 'Gamma', 3.5), "
             "(4, 'Delta', 4.5), (5, 'Omega', 5.5)"});
    }
};

TEST_F(SQLiteScript, ParametersAreNamedWithoutRegardToCase) {
    // Keys that differ only in case name one parameter, so 'uid' overwrites 'UID'. Assigning an
    // Array to Set copies its keys in and keeps an Int as Int. A number or text given to Set
    // changes nothing. After Clear, a missing key reads as an empty String, not Null.
    EXPECT_EQ(Run("p = ODBC.Param; p['UID'] = 'one'; p['uid'] = 'two';"
                  "Output(p['Uid'], ' ', ODBC.Param['UID'], ' ', p.Type, ' ', ODBC.Type);"
                  "a = Array; a['pwd'] = 'secret'; a['UID'] = 3; ODBC.Param.Set = a;"
                  "Output(p['PWD'], ' ', p['uid'], ' ', p['uid'].Type);"
                  "ODBC.Param.Set = 5; ODBC.Param.Set = 'x'; Output(p['pwd'], ' ', p['Driver']);"
                  "ODBC.Param.Clear; Output('[', p['pwd'], '][', p['Driver'], '] ', p['Driver'].Type);"
                  // the same value every time: an attribute set on it stays
                  "ODBC.Param.Note = 'kept'; Output(ODBC.Param.Note);"),
              "two two Creator>ODBC>Param Creator>ODBC\n"
              "secret 3 String\n"
              "secret SQLite3\n"
              "[][] String\n"
              "kept\n");
}

TEST_F(SQLiteScript, ResultTellsWhatTheLastQueryDid) {
    // A blank statement is no failure: Result is 0 and the result prints as ODBC(1/0). By(0) on
    // the empty result of the refused connection returns the text ERROR: Not number of Field
    // instead of a column name.
    Firms();
    // With NoCreat set to 1, the connection to this absent file is refused, and no file is left
    // behind.
    const std::string missing = In("missing.db");
    // A failing statement and a refused connection raise nothing: the
    // result is empty, its cells read as 1, and Result is -1.
    EXPECT_EQ(Run("r = ODBC('SELECT id FROM firms'); Output(ODBC.Result, ' ', r.Rows, ' ', r.Cols);"
                  "r = ODBC('SELEC id FROM firms');"
                  "Output(ODBC.Result, ' ', r.Rows, ' ', r.Cols, ' ', r.List.Size, ' ', r['id'], r[0], ' ', r.EOF);"
                  "r = ODBC('SELECT nothing FROM nowhere'); Output(ODBC.Result, ' ', r.Rows);"
                  "r = ODBC(' '); Output(ODBC.Result, ' ', r.Rows, ' ', r.Type, ' ', r);"
                  "ODBC.Param['Database'] = '" + missing + "'; ODBC.Param['NoCreat'] = 1;"
                  "r = ODBC('SELECT id FROM firms');"
                  "Output(ODBC.Result, ' ', r.Rows, ' ', r.Cols, ' ', r.List.Size, ' ', r, ' ', r.By(0));"),
              "0 5 1\n"
              "-1 0 0 0 11 True\n"
              "-1 0\n"
              "0 0 ODBC ODBC(1/0)\n"
              "-1 0 0 0 ODBC(1/0) ERROR: Not number of Field\n");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// By takes a column name regardless of case and surrounding spaces and gives its index, or -1 for
// an unknown name. Given an index, it gives the name, and an index past the last column gives the
// error text. For five rows, Size is 5, Low 0 and High 5. An unknown column or index, -1 included,
// reads as 1 typed Null.
TEST_F(SQLiteScript, MembersAndColumnsOfAResult) {
    Firms();
    EXPECT_EQ(Run("r = ODBC('SELECT id, name, amount FROM firms ORDER BY id');"
                  "Output(r.Cols, ' ', r.Rows, ' ', r.Size, ' ', r.Low, ' ', r.High, ' ', r, ' ', r.Type);"
                  "Output(r.List.Join(','), ' ', r.List.Keys.Join(','));"
                  "Output(r.By('NAME'), ' ', r.By(' Amount '), ' ', r.By('none'), ' ', r.By(1), ' ', r.By(3));"
                  "Output(r.id, ' ', r.NAME, ' ', r.Amount, ' ', r['name'], ' ', r['AMOUNT'], ' ', r[1], ' ', r[2]);"
                  "Output(r['none'], ' ', r[3], ' ', r[-1], ' ', r.none.Type);"),
              "3 5 5 0 5 ODBC(1/5) ODBC\n"
              "id,name,amount 0,1,2\n"
              "1 2 -1 name ERROR: Not number of Field\n"
              "1 Alpha 1,5 Alpha 1,5 Alpha 1,5\n"
              "1 1 1 Null\n");
}

// Traced through the output: r.Cols gives the column count 4, while r.cols reaches the column
// COLS, 7. r.Rows gives 1 row, while r.ROWS reaches the column rows, 8. List and Position both
// resolve to their columns, 9 and 10.
TEST_F(SQLiteScript, ColumnsNamedLikeMembers) {
    // Cols and Rows are tried before the columns, List after them: a column
    // of such a name is reached by its name in another case, or by index.
    EXPECT_EQ(Run("r = ODBC('SELECT 7 AS COLS, 8 AS rows, 9 AS List, 10 AS Position');"
                  "Output(r.Cols, r.cols, ' ', r.Rows, r.ROWS, ' ', r.List, r.list, ' ', r.Position, ' ', r[0]);"),
              "47 18 99 10 7\n");
}

// << moves to row 0 and > moves one row on. Past the last row, EOF is True, Position is 5, cells
// read as 1, and the result prints ODBC(6/5), Position plus one over the row count. >> goes to id
// 5. < from row 0 sets EOF. for gives each row keyed by its 0-based position.
TEST_F(SQLiteScript, WalkingTheRows) {
    Firms();
    EXPECT_EQ(Run("r = ODBC('SELECT id, name FROM firms ORDER BY id');"
                  "r.<<; while !r.EOF do { Output(r.Position, ':', r.id, r.name); r.>; }"
                  "Output(r.EOF, ' ', r.id, ' ', r.name, ' ', r.Position, ' ', r);"
                  "r.>>; Output(r.id); r.<; Output(r.id); r.Position = 0; Output(r.name);"
                  "r.<; Output(r.EOF, ' ', r.id);"
                  "for (x, k in r) Output(k, x.id);"),
              "0:1Alpha\n1:2Beta\n2:3Gamma\n3:4Delta\n4:5Omega\n"
              "True 1 1 5 ODBC(6/5)\n"
              "5\n4\nAlpha\n"
              "True 1\n"
              "01\n12\n23\n34\n45\n");
}

// c = r shares one cursor, so two steps on c leave both on id 3. Writes by key, index or member
// are ignored. A second query has its own cursor: r stays on id 3 while r2 starts at id 5 of its
// descending order.
TEST_F(SQLiteScript, CopiesShareTheCursorAndResultsAreReadOnly) {
    Firms();
    EXPECT_EQ(Run("r = ODBC('SELECT id FROM firms ORDER BY id'); c = r; c.>; c.>; Output(r.id, ' ', c.id);"
                  "r['id'] = 99; r[0] = 98; r.id = 97; Output(r.id, ' ', r[0], ' ', r['id']);"
                  "r2 = ODBC('SELECT id FROM firms ORDER BY id DESC'); Output(r.id, ' ', r2.id);"),
              "3 3\n3 3 3\n3 5\n");
}

// a keeps its count of 5 after Database changes. The CREATE and the second count run against
// other.db, where the new table is empty, giving 0.
TEST_F(SQLiteScript, EachQueryRunsWithTheParametersAsTheyAreThen) {
    Firms();
    const std::string other = In("other.db");
    EXPECT_EQ(Run("a = ODBC('SELECT COUNT(*) AS n FROM firms');"
                  "ODBC.Param['Database'] = '" + other + "';"
                  "ODBC(\"CREATE TABLE firms(id INTEGER)\"); b = ODBC('SELECT COUNT(*) AS n FROM firms');"
                  "Output(a.n, ' ', b.n, ' ', ODBC.Result);"),
              "5 0 0\n");
}

// 2147483648 is one past the 32-bit range yet types as Int, and adding 1 gives 2147483649. t,
// declared VARCHAR(4), returns all sixteen characters. w is 6000 zero bytes hexed into 12000
// characters plus 'end', 12003 in all. NULL reads as an empty String.
TEST_F(SQLiteScript, ValuesKeepTheirTypesAndWidth) {
    // Text beyond the reported size, and beyond the largest text buffer,
    // arrives whole.
    Sql({"CREATE TABLE v(i INTEGER, big INTEGER, neg INTEGER, r REAL, t VARCHAR(4), w VARCHAR(20000), n INTEGER)",
         "INSERT INTO v VALUES(42, 2147483648, -9223372036854775807, 2.25, 'longer than four', "
         "replace(hex(zeroblob(6000)), '0', 'w') || 'end', NULL)"});
    EXPECT_EQ(Run("r = ODBC('SELECT * FROM v');"
                  "Output(r.i, ' ', r.i.Type, ' ', r.big, ' ', r.big.Type, ' ', r.neg, ' ', r.r, ' ', r.r.Type);"
                  "Output(r.t, ' ', r.t.Type, ' ', r.w.Size, ' [', r.n, '] ', r.n.Type, ' ', r.big + 1);"),
              "42 Int 2147483648 Int -9223372036854775807 2,25 Float\n"
              "longer than four String 12003 [] String 2147483649\n");
}

// In 1251 each character is one byte, so cyr.size() is also the character count, 9, that SQLite's
// length must report.
TEST_F(SQLiteScript, CyrillicTextBothWays) {
    // "Ёлка и ёж" in code page 1251, into a table and back.
    const std::string cyr{"Ёлка и ёж"_cp1251};
    Sql({"CREATE TABLE w(v VARCHAR(20))", "INSERT INTO w VALUES('" + cyr + "')"});
    EXPECT_EQ(Run("r = ODBC(\"SELECT v, length(v) AS n FROM w WHERE v = '" + cyr + "'\");"
                  "Output(r.Rows, ' ', r.v, ' ', r.n);"),
              "1 " + cyr + " " + std::to_string(cyr.size()) + "\n");
}

// The sqlite3 command-line tool, run from the shell, builds utf8.db from the UTF-8 SQL. The stored
// texts therefore never pass through the driver before the script reads and copies them.
TEST_F(SQLiteScript, Utf8DatabaseMadeBySqlite3ToolReadsIn1251) {
    const std::string db = In("utf8.db");
    // The temporary stream is flushed and closed at the end of this statement, before the command
    // reads the file.
    std::ofstream(In("utf8.sql")) << utf8db::SqliteText();
    const testsupport::CommandResult made =
        testsupport::RunCommand("sqlite3 '" + db + "' < '" + In("utf8.sql") + "' 2>&1");
    ASSERT_TRUE(made.Ok) << made.Output;
    Run("ODBC.Param['Database'] = '" + db + "';");
    EXPECT_EQ(Run(utf8db::ReadScript("hex(name)")), utf8db::ReadOutput());
    EXPECT_NE(Run(utf8db::CopyScript(In("copy"), In("copy.xlsx"))).find("copied 0\n"), std::string::npos);
    const testsupport::CommandResult read = utf8db::ReadCopies(In("copy"), In("copy.xlsx"));
    EXPECT_TRUE(read.Ok) << read.Output;
    EXPECT_EQ(read.Output, utf8db::CopiesOutput());
}

// Results dropped with their values across the loop's 100 queries leave $keep's rows and cursor
// intact. Advanced once, it reads Beta, and r still holds the last loop result's five rows.
TEST_F(SQLiteScript, ResultsLiveAsLongAsTheirValues) {
    Firms();
    // A result kept in a global and one dropped at once, among many queries
    // whose results go with their values.
    EXPECT_EQ(Run("$keep = ODBC('SELECT name FROM firms ORDER BY id'); i = 0;"
                  "while i < 50 do { r = ODBC('SELECT id FROM firms'); ODBC('SELECT 1'); i += 1; }"
                  "$keep.>; Output($keep.name, ' ', r.Rows, ' ', ODBC('SELECT 2 AS n').n);"),
              "Beta 5 2\n");
}

}  // namespace
