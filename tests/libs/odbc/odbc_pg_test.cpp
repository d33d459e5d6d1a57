// The layer against PostgreSQL's ODBC drivers and a server of its own,
// started once for the whole executable.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "libs/odbc/odbc_cmd.h"
#include "platform/console/stop_signals.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/libs/odbc/odbc_fixture.h"
#include "tests/libs/odbc/pg_server.h"
#include "platform/locale/codepage.h"
#include "platform/locale/number_text.h"

using namespace platform::literals;
using platform::Variant;
using platform::VarKind;
using pgtest::kPassword;
using pgtest::PostgresServer;

namespace {

// Registration runs during static initialization. GoogleTest owns the server and starts it before
// the first test, so PostgresServer::Port() is set before any fixture connects.
[[maybe_unused]] ::testing::Environment* const kServer = ::testing::AddGlobalTestEnvironment(new PostgresServer);

class Postgres : public OdbcTest {
protected:
    // Every test starts on a fresh context with the Unicode driver. Tests that compare drivers
    // call Connect again inside their loops.
    void SetUp() override {
        ODBCInit(ctx);
        Connect(ctx, "PostgreSQL Unicode");
    }

    // The default user and password match the role the server's cluster is made with.
    static void Connect(TODBC& c, const std::string& driver, const std::string& user = "postgres",
                        const std::string& password = kPassword) {
        // Clearing first drops settings that an earlier loop pass added, such as BoolsAsChar=0 or
        // TextAsLongVarchar=0, so each driver starts from the same parameters.
        ODBCClearParams(c);
        ODBCSetParam(c, "Driver", driver);
        ODBCSetParam(c, "Server", "127.0.0.1");
        ODBCSetParam(c, "Port", std::to_string(PostgresServer::Port()));
        ODBCSetParam(c, "Database", "postgres");
        ODBCSetParam(c, "UID", user);
        ODBCSetParam(c, "PWD", password);
    }
};

TEST_F(Postgres, ColumnTypesAndNullsWithBothDrivers) {
    Run("CREATE TABLE types(i INTEGER, s SMALLINT, b BIGINT, n NUMERIC(10,2), r REAL, d DOUBLE PRECISION, "
        "bo BOOLEAN, dt DATE, ts TIMESTAMP, v VARCHAR(10), c CHAR(10), tx TEXT, by BYTEA)");
    Run("INSERT INTO types VALUES(42, -5, 9000000000, 12.34, 2.5, 3.25, true, '2024-02-29', "
        "'2024-02-29 13:14:15.75', 'abc', 'abc', '  some text  ', '\\x0102')");
    // No column declares a default, so every column of this second row is NULL.
    Run("INSERT INTO types(i) VALUES(NULL)");
    const double day = *platform::EncodeDate(2024, 2, 29);
    for (const std::string driver : {"PostgreSQL Unicode", "PostgreSQL ANSI"}) {
        SCOPED_TRACE(driver);
        Connect(ctx, driver);
        // NULLS LAST makes row 0 the filled row and row 1 the NULL row. The cnt subquery gives 2
        // on both rows.
        auto r = Run("SELECT *, (SELECT count(*) FROM types) AS cnt FROM types ORDER BY i NULLS LAST");
        ASSERT_EQ(r->RowCount(), 2);
        // Through the wide calls the Unicode driver reports its texts as wide.
        const bool wide = driver == "PostgreSQL Unicode";
        // Each case gives a column, the kind the layer reports for it and its row 0 value. The ts
        // value adds 47655 seconds (0.55156 of a day) to day, with no fraction of a second.
        struct Case {
            const char* column;
            uint8_t kind;
            Variant value;
        } cases[] = {
            {"i", fkInteger, Int(42, VarKind::Int32)},
            {"s", fkSmallInt, Int(-5, VarKind::Int16)},
            {"b", fkLargeInt, Int(9000000000, VarKind::Int64)},
            {"n", fkFloat, Variant::FromDouble(12.34)},
            {"r", fkFloat, Variant::FromDouble(2.5)},
            {"d", fkFloat, Variant::FromDouble(3.25)},
            {"bo", fkString, Text("1")},  // booleans come as text unless BoolsAsChar=0
            {"dt", fkDate, Variant::FromDate(day)},
            {"ts", fkDateTime, Variant::FromDate(day + (13 * 3600 + 14 * 60 + 15) / 86400.0)},
            {"v", wide ? fkWideString : fkString, Text("abc")},
            {"c", wide ? fkWideString : fkFixedChar, Text("abc")},
            {"tx", wide ? fkWideMemo : fkMemo, Text("some text")},
            {"by", fkBlob, Text("")},
            {"cnt", fkLargeInt, Int(2, VarKind::Int64)},
        };
        // 13 table columns plus cnt make 14, so a column left out of the cases fails here.
        ASSERT_EQ(r->ColumnCount(), static_cast<int32_t>(std::size(cases)));
        for (const Case& c : cases) {
            const int32_t col = r->FindColumn(c.column);
            ASSERT_GE(col, 0) << c.column;
            EXPECT_EQ(r->Columns[col].Kind, c.kind) << c.column;
            // The expected texts show that CHAR padding and the blanks around the TEXT value are
            // gone once read.
            EXPECT_EQ(r->GetValue(col, 0), c.value) << c.column << ": " << r->GetValue(col, 0).ToText();
            if (std::string(c.column) != "cnt") {
                EXPECT_EQ(r->GetValue(col, 1), Text("")) << c.column << " NULL";
            }
        }
        // The setting applies to the next query and holds until the next Connect clears it.
        ODBCSetParam(ctx, "BoolsAsChar", "0");
        auto b = Run("SELECT bo FROM types ORDER BY i NULLS LAST");
        EXPECT_EQ(b->Columns[0].Kind, fkBoolean);
        EXPECT_EQ(b->GetValue(0, 0), Variant::FromBool(true));
        EXPECT_EQ(b->GetValue(0, 1), Text(""));
    }
}

TEST_F(Postgres, TextWithAndWithoutLongVarchar) {
    // Whole 18-character pieces are added until the text reaches 100000. That takes 5556 pieces,
    // 100008 characters, and 100007 once the trailing blank is removed.
    std::string longText;
    while (longText.size() < 100000) longText += "a long text value ";
    longText.pop_back();
    Run("CREATE TABLE texts(k INTEGER, tx TEXT)");
    Run("INSERT INTO texts VALUES(1, 'short text'), (2, '" + longText + "')");
    for (const std::string driver : {"PostgreSQL Unicode", "PostgreSQL ANSI"}) {
        SCOPED_TRACE(driver);
        Connect(ctx, driver);
        const bool wide = driver == "PostgreSQL Unicode";
        auto asLong = Run("SELECT tx FROM texts ORDER BY k");
        // With default settings TEXT is a memo kind, and the 100007-character row reads back
        // whole.
        EXPECT_EQ(asLong->Columns[0].Kind, wide ? fkWideMemo : fkMemo);
        EXPECT_EQ(asLong->GetValue(0, 0), Text("short text"));
        EXPECT_EQ(asLong->GetValue(0, 1), Text(longText));

        // Once TEXT is reported as a varchar, only the short row is compared.
        ODBCSetParam(ctx, "TextAsLongVarchar", "0");
        auto asVarchar = Run("SELECT tx FROM texts ORDER BY k");
        EXPECT_EQ(asVarchar->Columns[0].Kind, wide ? fkWideString : fkString);
        EXPECT_EQ(asVarchar->GetValue(0, 0), Text("short text"));
    }
}

TEST_F(Postgres, CyrillicNamesAndABracedConnSettings) {
    // A column named "Имя" in code page 1251, and a setting in braces.
    const std::string name{"Имя"_cp1251};
    for (const char* driver : {"PostgreSQL Unicode", "PostgreSQL ANSI"}) {
        SCOPED_TRACE(driver);
        Connect(ctx, driver);
        ODBCSetParam(ctx, "ConnSettings", "SET application_name TO 'a b'");
        // A value holding blanks and quotes goes into the connection string wrapped in braces.
        EXPECT_NE(ODBCConnectionString(ctx).find("ConnSettings={SET application_name TO 'a b'};"),
                  std::string::npos);
        // The server applies ConnSettings at login, so reading application_name back shows that
        // the setting arrived. The alias is the cp1251 name in double quotes, and both drivers
        // must return it unchanged.
        auto r = Run("SELECT current_setting('application_name') AS \"" + name + "\"");
        EXPECT_EQ(r->ColumnName(0), name);
        EXPECT_EQ(r->GetValueByKey(Text(name)), Text("a b"));
    }
}

TEST_F(Postgres, RefusedLoginAndFailedStatementsAreVisible) {
    auto good = Run("SELECT 1 AS n");
    ASSERT_EQ(good->RowCount(), 1);

    // A failed statement raises no exception: LastReturn is SQL_ERROR and the result has no rows.
    auto bad = ODBCQuery(ctx, "SELECT nothing FROM nowhere");
    EXPECT_EQ(ctx.LastReturn, SQL_ERROR);
    EXPECT_EQ(bad->RowCount(), 0);

    // The changed password applies to the next query's login. The refused login leaves neither
    // columns nor rows.
    ODBCSetParam(ctx, "PWD", "wrong");
    auto refused = ODBCQuery(ctx, "SELECT 1 AS n");
    EXPECT_EQ(ctx.LastReturn, SQL_ERROR);
    EXPECT_EQ(refused->ColumnCount(), 0);
    EXPECT_EQ(refused->RowCount(), 0);
}

TEST_F(Postgres, PasswordWithSeparatorsAndBraces) {
    // The password holds ;, }, =, { and a blank, which separate or enclose values in an ODBC
    // connection string, yet the login must succeed. It has no single quote, so the SQL literal
    // needs no escaping.
    const std::string password = "p;w}d={x} y";
    Run("CREATE ROLE tricky LOGIN PASSWORD 'p;w}d={x} y'");
    Connect(ctx, "PostgreSQL Unicode", "tricky", password);
    auto r = Run("SELECT current_user AS u");
    EXPECT_EQ(r->GetValue(0, 0), Text("tricky"));
}

TEST_F(Postgres, LongColumnNameIsReadInFull) {
    // The name is 50 characters, within PostgreSQL's 63-byte identifier limit, so the server keeps
    // it whole.
    const std::string name = "a_column_name_that_is_longer_than_forty_characters";
    auto r = Run("SELECT 7 AS " + name);
    EXPECT_EQ(r->ColumnName(0), name);
    EXPECT_EQ(r->GetValueByKey(Text(name)), Int(7, VarKind::Int32));
}

// A stop signal cancels the statement the server is running: the query
// ends at once with an empty result, whatever the statement would take.
TEST_F(Postgres, AStopSignalCancelsARunningStatement) {
    platform::CatchStopSignals();
    for (const std::string driver : {"PostgreSQL Unicode", "PostgreSQL ANSI"}) {
        SCOPED_TRACE(driver);
        Connect(ctx, driver);
        const auto start = std::chrono::steady_clock::now();
        // The stopper sends SIGTERM 300 ms into the 60-second pg_sleep.
        std::thread stopper([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::kill(::getpid(), SIGTERM);
        });
        auto r = ODBCQuery(ctx, "SELECT pg_sleep(60) AS s");
        // Joining first makes sure the signal was sent. Ending in under 5 seconds shows the
        // statement was cancelled rather than waited out.
        stopper.join();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(5));
        EXPECT_EQ(platform::StopSignal(), SIGTERM);
        EXPECT_EQ(r->RowCount(), 0);
        EXPECT_EQ(ctx.LastReturn, SQL_ERROR);
        // The next query is as any other, once the stop is forgotten.
        platform::detail::gStop = 0;
        platform::CatchStopSignals();
        EXPECT_EQ(Run("SELECT 7 AS n")->GetValue(0, 0).IntValue(), 7);
    }
    ::signal(SIGTERM, SIG_DFL);
}

}  // namespace
