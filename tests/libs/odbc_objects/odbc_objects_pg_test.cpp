// The ODBC script objects through script text, against PostgreSQL's ODBC
// drivers and a server of the tests' own, started once for the executable.
#include <gtest/gtest.h>

#include <string>

#include "platform/locale/cp1251_literal.h"
#include "tests/libs/data_libraries/data_script_fixture.h"
#include "tests/libs/odbc/pg_server.h"
#include "tests/libs/odbc_objects/utf8_database.h"

using namespace platform::literals;

namespace {

using pgtest::kPassword;
using pgtest::PostgresServer;

[[maybe_unused]] ::testing::Environment* const kServer = ::testing::AddGlobalTestEnvironment(new PostgresServer);

class PostgresScript : public DataScriptFixture {
protected:
    void SetUp() override {
        DataScriptFixture::SetUp();
        Connect("PostgreSQL Unicode");
    }

    void Connect(const std::string& driver) {
        Run("p = ODBC.Param; p.Clear; p['Driver'] = '" + driver + "'; p['Server'] = '127.0.0.1';"
            "p['Port'] = " + std::to_string(PostgresServer::Port()) + "; p['Database'] = 'postgres';"
            "p['UID'] = 'postgres'; p['PWD'] = '" + kPassword + "';");
    }

    // Runs the statement, which must succeed.
    void Sql(const std::string& statement) {
        ASSERT_EQ(Run("ODBC(\"" + statement + "\"); Output(ODBC.Result);"), "0\n") << statement;
    }
};

TEST_F(PostgresScript, ResultAfterAGoodQueryAFailingOneAndARefusedLogin) {
    EXPECT_EQ(Run("r = ODBC('SELECT 1 AS n, 2 AS m'); Output(ODBC.Result, ' ', r.Rows, r.Cols, ' ', r.n, r.M);"
                  "r = ODBC('SELECT FROM WHERE'); Output(ODBC.Result, ' ', r.Rows, r.Cols, ' ', r[0]);"
                  "ODBC.Param['pwd'] = 'wrong'; r = ODBC('SELECT 1 AS n');"
                  "Output(ODBC.Result, ' ', r.Rows, r.Cols, ' ', r.List.Size);"),
              "0 12 12\n-1 00 1\n-1 00 0\n");
}

TEST_F(PostgresScript, ParameterValuesCannotAddAttributes) {
    Sql("CREATE ROLE tricky LOGIN PASSWORD 'p;w}d={x} y'");
    // Each password would log in as postgres, were its separators and
    // braces taken as the connection string's own (the driver takes the
    // last of two equal attributes).
    const std::string inject = ";UID=postgres;PWD=" + kPassword;
    const std::string cases[] = {"wrong" + inject, "x}" + inject + ";X={", "{x}" + inject, "x}}" + inject};
    for (const std::string& password : cases) {
        SCOPED_TRACE(password);
        Run("ODBC.Param['UID'] = 'nobody'; ODBC.Param['PWD'] = '" + password + "';");
        EXPECT_EQ(Run("r = ODBC('SELECT current_user AS u'); Output(ODBC.Result, ' ', r.Rows, ' ', r['u']);"),
                  "-1 0 1\n");
    }
    // The same characters in a real password reach the server whole.
    EXPECT_EQ(Run("p = ODBC.Param; p['UID'] = 'tricky'; p['PWD'] = 'p;w}d={x} y';"
                  "r = ODBC('SELECT current_user AS u'); Output(ODBC.Result, ' ', r.u);"),
              "0 tricky\n");
}

TEST_F(PostgresScript, TextLongerThanItsReportedSizeArrivesWhole) {
    // "Рабочий день ёя" in code page 1251.
    const std::string cyr{"Рабочий день ёя"_cp1251};
    Sql("CREATE TABLE letters(v VARCHAR(20))");
    Sql("INSERT INTO letters VALUES('" + cyr + "')");
    for (const char* driver : {"PostgreSQL Unicode", "PostgreSQL ANSI"}) {
        SCOPED_TRACE(driver);
        Connect(driver);
        // An unsized varchar is reported as 255 characters.
        EXPECT_EQ(Run("r = ODBC(\"SELECT repeat('b', 999) || 'c' AS v, repeat('b', 1000)::varchar AS w\");"
                      "Output(ODBC.Result, ' ', r.v.Size, ' ', r.w.Size, ' ', r.v == r.w);"),
                  "0 1000 1000 False\n");
    }
    // Given as UTF-8 by the ANSI driver, fifteen letters outgrow twenty bytes.
    EXPECT_EQ(Run("r = ODBC('SELECT v FROM letters'); Output(r.v);"), cyr + "\n");
}

TEST_F(PostgresScript, Utf8DatabaseReadsIn1251WithBothDrivers) {
    ASSERT_EQ(Run(utf8db::PostgresScript()), "0\n0\n");
    for (const char* driver : {"PostgreSQL Unicode", "PostgreSQL ANSI"}) {
        SCOPED_TRACE(driver);
        Connect(driver);
        EXPECT_EQ(Run(utf8db::ReadScript("upper(encode(convert_to(name, 'UTF8'), 'hex'))")), utf8db::ReadOutput());
        const std::string table = In(std::string("copy_") + driver[11]), book = table + ".xlsx";
        EXPECT_NE(Run(utf8db::CopyScript(table, book)).find("copied 0\n"), std::string::npos);
        const testsupport::CommandResult read = utf8db::ReadCopies(table, book);
        EXPECT_TRUE(read.Ok) << read.Output;
        EXPECT_EQ(read.Output, utf8db::CopiesOutput());
    }
}

}  // namespace
