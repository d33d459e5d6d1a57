// The layer against the SQLite ODBC driver on a temporary database file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "libs/odbc/odbc_cmd.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/libs/odbc/odbc_fixture.h"
#include "platform/locale/number_text.h"
#include "tests/support/temp_folder.h"

using namespace platform::literals;
using platform::Variant;
using platform::VarKind;

namespace {

// Each test gets a new TempFolder, made with the fixture before SetUp runs, so test.db starts
// absent and is removed with the fixture.
class SQLite : public OdbcTest {
protected:
    void SetUp() override {
        ODBCInit(ctx);
        ODBCSetParam(ctx, "Driver", "SQLite3");
        ODBCSetParam(ctx, "Database", dir.File("test.db"));
    }

    // Gives the serial date of a calendar day, the value the layer reads for a DATE column.
    static double Date(int y, int m, int d) { return *platform::EncodeDate(y, m, d); }

    testsupport::TempFolder dir;
};

TEST_F(SQLite, ColumnTypesAndNulls) {
    Run("CREATE TABLE t(i INTEGER, r REAL, s SMALLINT, b BIGINT, n NUMERIC(10,2), bo BOOLEAN, "
        "d DATE, ts TIMESTAMP, tm TIME, v VARCHAR(10), c CHAR(10), tx TEXT, bl BLOB)");
    Run("INSERT INTO t VALUES(42, 2.5, -5, 9000000000, 12.34, 1, '2024-02-29', "
        "'2024-02-29 13:14:15.75', '10:11:12', 'abcdefghijklm', 'abc   ', '  some text  ', x'0102')");
    Run("INSERT INTO t VALUES(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    // SQLite orders NULL below every value, so DESC puts the filled row first and the NULL row
    // second.
    auto r = Run("SELECT * FROM t ORDER BY i DESC");
    ASSERT_EQ(r->RowCount(), 2);
    // With this driver BOOLEAN reads as a boolean, CHAR as a plain string and BLOB as the bytes
    // kind. tm is only a day fraction, 36672 / 86400 ≈ 0.42444.
    struct Case {
        const char* column;
        uint8_t kind;
        Variant value;
    } cases[] = {
        {"i", fkInteger, Int(42, VarKind::Int32)},
        {"r", fkFloat, Variant::FromDouble(2.5)},
        {"s", fkSmallInt, Int(-5, VarKind::Int16)},
        {"b", fkLargeInt, Int(9000000000, VarKind::Int64)},
        {"n", fkFloat, Variant::FromDouble(12.34)},
        {"bo", fkBoolean, Variant::FromBool(true)},
        {"d", fkDate, Variant::FromDate(Date(2024, 2, 29))},
        {"ts", fkDateTime, Variant::FromDate(Date(2024, 2, 29) + (13 * 3600 + 14 * 60 + 15) / 86400.0)},
        {"tm", fkTime, Variant::FromDate((10 * 3600 + 11 * 60 + 12) / 86400.0)},
        {"v", fkString, Text("abcdefghijklm")},  // longer than the reported size
        {"c", fkString, Text("abc")},
        {"tx", fkMemo, Text("some text")},
        {"bl", fkBytes, Text("")},
    };
    ASSERT_EQ(r->ColumnCount(), static_cast<int32_t>(std::size(cases)));
    for (const Case& c : cases) {
        const int32_t col = r->FindColumn(c.column);
        ASSERT_GE(col, 0) << c.column;
        EXPECT_EQ(r->Columns[col].Kind, c.kind) << c.column;
        EXPECT_EQ(r->GetValue(col, 0), c.value) << c.column << ": " << r->GetValue(col, 0).ToText();
        // Every column of the second row is NULL and reads as empty text.
        EXPECT_EQ(r->GetValue(col, 1), Text("")) << c.column << " NULL";
    }
}

TEST_F(SQLite, IntegersKeepTheirSixtyFourBits) {
    // The driver reports every integer column as INTEGER.
    Run("CREATE TABLE t(k INTEGER, n INTEGER)");
    // The values sit on both sides of the 32-bit bounds and reach the 64-bit ones.
    Run("INSERT INTO t VALUES(1, 2147483647), (2, 2147483648), (3, -2147483649), (4, 9223372036854775807), "
        "(5, -9223372036854775808)");
    auto r = Run("SELECT n FROM t ORDER BY k");
    ASSERT_EQ(r->Columns[0].Kind, fkInteger);
    // Each value's kind follows the value, not the column. 2147483647 fits Int32, while 2147483648
    // (2^31) and -2147483649 need Int64.
    const Variant want[] = {Int(2147483647, VarKind::Int32), Int(2147483648, VarKind::Int64),
                            Int(-2147483649, VarKind::Int64), Int(INT64_MAX, VarKind::Int64),
                            Int(INT64_MIN, VarKind::Int64)};
    ASSERT_EQ(r->RowCount(), static_cast<int32_t>(std::size(want)));
    for (int32_t row = 0; row < r->RowCount(); ++row)
        EXPECT_EQ(r->GetValue(0, row), want[row]) << row;
}

TEST_F(SQLite, CyrillicBytesRoundTripAndSurviveTrimming) {
    // "Ёлка и ёж я" and "Яблоко": letters at both ends, among them the
    // bytes A8, B8 and FF that a signed comparison would take for blanks.
    const std::string a{"Ёлка и ёж я"_cp1251};
    const std::string b{"Яблоко"_cp1251};
    std::string longText;
    while (longText.size() < 100000) longText += b + " " + a + " ";
    // Wrapping puts a at the start and b at the end, so those letters sit at both ends of a value
    // longer than 100000 bytes.
    longText = a + longText + b;
    Run("CREATE TABLE t(v VARCHAR(40), tx TEXT)");
    // The blanks around a, here and in the second row's tx, must be removed without losing the
    // letters at its ends.
    Run("INSERT INTO t VALUES(' " + a + "  ', '" + longText + "')");
    Run("INSERT INTO t VALUES('" + b + "', ' " + a + " ')");
    // GetValue takes the column first, then the row.
    auto r = Run("SELECT v, tx FROM t ORDER BY rowid");
    ASSERT_EQ(r->RowCount(), 2);
    EXPECT_EQ(r->GetValue(0, 0), Text(a));
    EXPECT_EQ(r->GetValue(1, 0), Text(longText));
    EXPECT_EQ(r->GetValue(0, 1), Text(b));
    EXPECT_EQ(r->GetValue(1, 1), Text(a));
}

TEST_F(SQLite, StatementWithoutRowsRunsOnce) {
    Run("CREATE TABLE t(n INTEGER)");
    Run("INSERT INTO t VALUES(1)");
    // An UPDATE yields no columns and no rows. MAX(n) of 2 afterwards shows it ran exactly once on
    // the starting 1.
    auto u = Run("UPDATE t SET n = n + 1");
    EXPECT_EQ(u->ColumnCount(), 0);
    EXPECT_EQ(u->RowCount(), 0);
    auto r = Run("SELECT COUNT(*) AS k, MAX(n) AS n FROM t");
    EXPECT_EQ(r->GetValueByKey(Text("k")), Int(1, VarKind::Int32));
    EXPECT_EQ(r->GetValueByKey(Text("n")), Int(2, VarKind::Int32));
}

TEST_F(SQLite, QueriesThatDoNotRunLeaveEmptyResults) {
    Run("CREATE TABLE t(n INTEGER)");
    Run("INSERT INTO t VALUES(7)");
    ASSERT_EQ(Run("SELECT n FROM t")->RowCount(), 1);

    // A statement of blanks only gives LastReturn 0 and an empty result.
    auto blank = ODBCQuery(ctx, "  \t\r\n");
    EXPECT_EQ(ctx.LastReturn, 0);
    EXPECT_EQ(blank->ColumnCount(), 0);
    EXPECT_EQ(blank->RowCount(), 0);

    // A syntax error, a missing table and a wrong value count each give SQL_ERROR and no rows.
    for (const char* sql : {"SELEC n FROM t", "SELECT n FROM missing_table", "INSERT INTO t VALUES(1, 2)"}) {
        auto bad = ODBCQuery(ctx, sql);
        EXPECT_EQ(ctx.LastReturn, SQL_ERROR) << sql;
        EXPECT_EQ(bad->RowCount(), 0) << sql;
    }
    // The failed INSERT left the table with its one row.
    EXPECT_EQ(Run("SELECT COUNT(*) FROM t")->GetValue(0, 0), Int(1, VarKind::Int32));

    const std::string missing = dir.File("missing.db");
    ODBCSetParam(ctx, "Database", missing);
    // With NoCreat=1 a missing file refuses the login instead of being created, as the final check
    // confirms.
    ODBCSetParam(ctx, "NoCreat", "1");
    auto refused = ODBCQuery(ctx, "SELECT n FROM t");
    EXPECT_EQ(ctx.LastReturn, SQL_ERROR);
    EXPECT_EQ(refused->ColumnCount(), 0);
    EXPECT_EQ(refused->RowCount(), 0);
    // Reading a cell of an empty result gives the integer 1, the value these tests expect from
    // every out-of-range read.
    EXPECT_EQ(refused->GetValue(0, 0), Int(1, VarKind::Int32));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(SQLite, ColumnsByNameAndIndex) {
    auto r = Run("SELECT 1 AS ID, 2 AS id, 'x' AS Name");
    ASSERT_EQ(r->ColumnCount(), 3);
    EXPECT_EQ(r->GetValue(1, 0), Int(1, VarKind::Int32));  // a repeated name reads the first column
    // Name lookup ignores case and surrounding blanks, and of two equal names it finds the first.
    EXPECT_EQ(r->FindColumn("  NAME "), 2);
    EXPECT_EQ(r->FindColumn("Id"), 0);
    EXPECT_EQ(r->FindColumn("none"), -1);
    EXPECT_EQ(r->ColumnName(1), "id");
    // Any index outside 0..2 gives this error text as the name.
    EXPECT_EQ(r->ColumnName(3), "ERROR: Not number of Field");
    EXPECT_EQ(r->ColumnName(-1), "ERROR: Not number of Field");
    // A numeric key, integer or double, is a column index, while a text key is a name. An unknown
    // name or index gives the integer 1.
    EXPECT_EQ(r->GetValueByKey(Variant::FromInt(2)), Text("x"));
    EXPECT_EQ(r->GetValueByKey(Variant::FromDouble(2.0)), Text("x"));
    EXPECT_EQ(r->GetValueByKey(Text("name")), Text("x"));
    EXPECT_EQ(r->GetValueByKey(Text("none")), Int(1, VarKind::Int32));
    EXPECT_EQ(r->GetValueByKey(Variant::FromInt(3)), Int(1, VarKind::Int32));
}

// The context itself reads the current row's columns by name, as the
// result's rows are filled.
TEST_F(SQLite, ContextReadsTheCurrentRowByName) {
    Run("CREATE TABLE t(n INTEGER, s TEXT)");
    Run("INSERT INTO t VALUES(1, 'a'), (2, 'b')");
    // This is the lower-level sequence: connect, execute, read the current row's columns, fetch,
    // then close and disconnect.
    ODBCConnect(ctx);
    // ODBCExecute gives 0 on success and leaves the context on the first row.
    ASSERT_EQ(ODBCExecute(ctx, "SELECT n AS ID, s, n * 10 AS id FROM t ORDER BY n"), 0);
    EXPECT_EQ(ODBCColumnCount(ctx), 3);
    // The lookup ignores case, so iD matches both aliases and yields n's value 1, not 10.
    EXPECT_EQ(ODBCColumnValue(ctx, "iD"), Int(1, VarKind::Int32));  // the first of the name
    EXPECT_EQ(ODBCColumnValue(ctx, "S"), Text("a"));
    // An unknown name gives empty text here, not the integer 1 that a result gives.
    EXPECT_EQ(ODBCColumnValue(ctx, "none"), Text(""));
    ODBCFetchNext(ctx);
    // FetchStatus is 0 after a row was fetched and -1 once past the last row.
    EXPECT_EQ(ctx.FetchStatus, 0);
    EXPECT_EQ(ODBCColumnValue(ctx, "id"), Int(2, VarKind::Int32));
    EXPECT_EQ(ODBCColumnValue(ctx, "s"), Text("b"));
    ODBCFetchNext(ctx);
    EXPECT_EQ(ctx.FetchStatus, -1);
    ODBCCloseStatement(ctx);
    ODBCDisconnect(ctx);
    EXPECT_EQ(ODBCColumnCount(ctx), 3);  // the columns stay until the next statement
}

TEST_F(SQLite, CursorWalksRowsAndEndsOnBothSides) {
    Run("CREATE TABLE t(n INTEGER)");
    Run("INSERT INTO t VALUES(10), (20), (30)");
    auto r = Run("SELECT n FROM t ORDER BY n");
    ASSERT_EQ(r->RowCount(), 3);
    // The cursor starts on row 0.
    EXPECT_EQ(r->RowCursor, 0);
    for (int64_t want : {10, 20, 30}) {
        ASSERT_FALSE(r->Eof());
        EXPECT_EQ(r->GetValueByKey(Text("n")), Int(want, VarKind::Int32));
        r->Next();
    }
    EXPECT_TRUE(r->Eof());
    // Past the end, a read by name and a read of row 5 both give the integer 1.
    EXPECT_EQ(r->GetValueByKey(Text("n")), Int(1, VarKind::Int32));
    EXPECT_EQ(r->GetValue(0, 5), Int(1, VarKind::Int32));
    r->Last();
    EXPECT_EQ(r->GetValueByKey(Variant::FromInt(0)), Int(30, VarKind::Int32));
    r->First();
    // Prior from the first row moves before it, which also counts as Eof.
    r->Prior();
    EXPECT_TRUE(r->Eof());
    EXPECT_EQ(r->GetValueByKey(Variant::FromInt(0)), Int(1, VarKind::Int32));
}

}  // namespace
