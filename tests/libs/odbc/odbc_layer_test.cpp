// The layer without a real driver: the connection string, the parameters,
// the loader's failure path, and a scripted stand-in for the driver manager
// for what real drivers cannot be made to do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "libs/odbc/odbc_cmd.h"
#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"

using namespace platform::literals;
using platform::Variant;
using platform::VarKind;

namespace {

constexpr const char* kLoadError = "Can not load ODBC client. Is it installed? (libodbc.so.2)";

// Points the loader at another library for the life of the object.
class LibraryOverride {
public:
    explicit LibraryOverride(const char* name) { setenv(kODBCLibraryVariable, name, 1); }
    ~LibraryOverride() { unsetenv(kODBCLibraryVariable); }
};

TEST(ODBCConnectionString, BracesValuesThatWouldBreakTheString) {
    struct Case {
        const char* value;
        const char* sent;
    } cases[] = {
        {"plain", "plain"},
        {"  padded\t", "padded"},
        {"", ""},
        {"two words", "{two words}"},
        {"a=b", "{a=b}"},
        {"x!y", "{x!y}"},
        {"f(1)", "{f(1)}"},
        {"a*b,c@d[e]", "{a*b,c@d[e]}"},
        {"semi;colon", "{semi;colon}"},
        {"open{brace", "{open{brace}"},
        {"close}brace", "{close}}brace}"},
        {"{SET x TO 'y'}", "{{SET x TO 'y'}}}"},
        {"what?", "what?"},
        {"Пароль"_cp1251.data(), "Пароль"_cp1251.data()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ODBCBraceValue(c.value), c.sent) << c.value;
}

TEST(ODBCConnectionString, JoinsParametersInTheOrderFirstSet) {
    TODBC ctx;
    ODBCSetParam(ctx, "Driver", "SQLite3");
    ODBCSetParam(ctx, "Database", "/tmp/a b.db");
    ODBCSetParam(ctx, "PWD", "p;w}d");
    ODBCSetParam(ctx, "DRIVER", "PostgreSQL Unicode");  // replaces, keeps its place
    EXPECT_EQ(ODBCConnectionString(ctx), "Driver={PostgreSQL Unicode};Database={/tmp/a b.db};PWD={p;w}}d};");
    EXPECT_EQ(ODBCGetParam(ctx, "driver"), "PostgreSQL Unicode");
    EXPECT_EQ(ODBCGetParam(ctx, "pwd"), "p;w}d");
    EXPECT_EQ(ODBCGetParam(ctx, "UID"), "");
    ODBCClearParams(ctx);
    EXPECT_EQ(ODBCGetParam(ctx, "Driver"), "");
    EXPECT_EQ(ODBCConnectionString(ctx), "");
}

TEST(ODBCLoader, MissingLibraryOrEntryPointFailsWithTheLoadError) {
    for (const char* lib : {"libnot-a-driver-manager.so", "libm.so.6"}) {
        LibraryOverride over(lib);
        TODBC ctx;
        try {
            ODBCInit(ctx);
            FAIL() << lib << " loaded";
        } catch (const ODBCError& e) {
            EXPECT_STREQ(e.what(), kLoadError) << lib;
        }
        EXPECT_FALSE(ctx.Initialised);
        // An uninitialised context runs nothing and stays empty.
        auto result = ODBCQuery(ctx, "SELECT 1");
        EXPECT_EQ(result->ColumnCount(), 0);
        EXPECT_EQ(result->RowCount(), 0);
    }
}

class ScriptedClient : public ::testing::Test {
protected:
    void SetUp() override {
        ODBCInit(ctx);
        ODBCSetParam(ctx, "Driver", "scripted");
    }
    LibraryOverride over{FAKE_CLIENT_PATH};
    TODBC ctx;
};

TEST_F(ScriptedClient, FailedReadGivesAnEmptyValueNotThePreviousRow) {
    auto r = ODBCQuery(ctx, "SELECT N FROM T");
    ASSERT_EQ(r->RowCount(), 3);
    EXPECT_EQ(r->GetValue(0, 0), Variant::FromInt(10, VarKind::Int32));
    EXPECT_EQ(r->GetValue(0, 1), Variant::FromString(""));
    EXPECT_EQ(r->GetValue(0, 2), Variant::FromInt(30, VarKind::Int32));
}

TEST_F(ScriptedClient, LongWideAndNarrowTextArriveWholeIn1251) {
    // Narrow text refused as wide comes as UTF-8, its pieces cut inside
    // letters: "кусок за куском ", " narrow: узкий текст ".
    std::string utf8, memo;
    while (utf8.size() < 100000) {
        utf8 += platform::Cp1251ToUtf8(std::string("кусок за куском "_cp1251));
        memo += "кусок за куском "_cp1251;
    }
    memo.pop_back();
    std::string wideMemo;
    while (wideMemo.size() < 50000) wideMemo += "Ёж "_cp1251;
    while (wideMemo.back() == ' ') wideMemo.pop_back();

    auto r = ODBCQuery(ctx, "SELECT * FROM T");
    ASSERT_EQ(r->ColumnCount(), 5);
    EXPECT_EQ(r->Columns[1].Kind, fkMemo);
    EXPECT_EQ(r->Columns[2].Kind, fkWideString);
    EXPECT_EQ(r->Columns[3].Kind, fkWideMemo);
    EXPECT_EQ(r->Columns[4].Kind, fkString);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(r->GetValue(1, row).StringValue(), memo) << row;
        EXPECT_EQ(r->GetValue(2, row), Variant::FromString(std::string("Привет, мир"_cp1251))) << row;
        EXPECT_EQ(r->GetValue(3, row).StringValue(), wideMemo) << row;
        EXPECT_EQ(r->GetValue(4, row), Variant::FromString(std::string("narrow: узкий текст"_cp1251))) << row;
    }
}

TEST_F(ScriptedClient, EveryAnswerOfADriverEndsTheRead) {
    // Each length counts half the bytes left, so the read soon asks for
    // pieces too small for one character; it ends with what it has read.
    std::string wideMemo;
    while (wideMemo.size() < 50000) wideMemo += "Ёж "_cp1251;
    auto r = ODBCQuery(ctx, "SELECT C FROM CHARS");
    ASSERT_EQ(r->ColumnCount(), 1);
    ASSERT_EQ(r->RowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const std::string text = r->GetValue(0, row).StringValue();
        EXPECT_GT(text.size(), 1000u) << row;
        EXPECT_EQ(text, wideMemo.substr(0, text.size())) << row;
    }
    // A driver whose pieces add nothing (the same length again, or no
    // character and no total): the read ends with what it has, nothing.
    auto stuck = ODBCQuery(ctx, "SELECT C FROM STUCK");
    ASSERT_EQ(stuck->RowCount(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(stuck->GetValue(0, row).StringValue(), "") << row;
}

}  // namespace
