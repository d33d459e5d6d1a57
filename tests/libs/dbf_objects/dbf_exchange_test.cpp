// Tables as other programs write them, and what copies and restructuring
// do to texts, memos and numbers, through script text. The tables of
// fixtures/ are made by fixtures/make_fixtures.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/locale/cp1251_literal.h"
#include "tests/libs/data_libraries/data_script_fixture.h"

using namespace platform::literals;

namespace {

namespace fs = std::filesystem;

const std::string kIvanov{"Иванов Пётр"_cp1251};
const std::string kNote{"Записка №1"_cp1251};
const std::string kYolkina{"Ёлкина Юлия"_cp1251};

class DbfExchange : public DataScriptFixture {
protected:
    std::string P(const std::string& name) { return "'" + In(name) + "'"; }

    // Copies fixtures/NAME.dbf (and its .dbt) to AS in the test's folder.
    void Fixture(const std::string& name, const std::string& as) {
        const std::string from = PROJECT_SOURCE_DIR "/tests/libs/dbf_objects/fixtures/" + name;
        fs::copy_file(from + ".dbf", In(as + ".dbf"));
        if (fs::exists(from + ".dbt")) fs::copy_file(from + ".dbt", In(as + ".dbt"));
    }

    std::string Read(const std::string& file) {
        std::ifstream in(In(file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Record N (from 1) of table file FILE as stored, its deletion mark first.
    std::string Record(const std::string& file, int n) {
        const std::string t = Read(file);
        auto u16 = [&](size_t at) { return size_t(uint8_t(t[at])) | size_t(uint8_t(t[at + 1])) << 8; };
        return t.substr(u16(8) + (n - 1) * u16(10), u16(10));
    }

    // The memo file's number of the last block in use.
    uint32_t LastMemoBlock(const std::string& name) {
        const std::string m = Read(name + ".dbt");
        return m.size() < 4 ? 0 : uint32_t(uint8_t(m[0])) | uint32_t(uint8_t(m[1])) << 8;
    }

    void MarkCodePage(const std::string& name, char mark) {
        std::string bytes = Read(name + ".dbf");
        bytes[29] = mark;
        std::ofstream(In(name + ".dbf"), std::ios::binary | std::ios::trunc) << bytes;
    }

    // NAME and NOTE of every record, trimmed, "|" after each; read in the
    // code page the table opens in, or byte for byte with RAW.
    std::string Texts(const std::string& name, bool raw) {
        return Run("db = DBF(" + P(name) + ", 'r');" + (raw ? "db.StrType = 0;" : "") +
                   "s = ''; for (r in db) s = s + r.NAME.Trim + '|' + r.NOTE.Trim + '|'; Output(s);");
    }
};

TEST_F(DbfExchange, CopyDataWritesEachMemoAsANewMemo) {
    // Every copied record used to name the first one's block, written over
    // by each following memo; a source without a memo gave a memo of blanks.
    Run("DBF.Create(" + P("s") + ", ['NAME' :> 'C,4', 'NOTE' :> 'M']); db = DBF(" + P("s") + ");"
        "db.Insert; db.NAME = 'a'; db.NOTE = 'first'; db.Write; db.Insert; db.NAME = 'b'; db.NOTE = 'second';"
        "db.Write; db.Insert; db.NAME = 'c'; db.Write; db.Close;"
        "DBF.Create(" + P("t") + ", ['WHO' :> 'C,4', 'TEXT' :> 'M']);"
        "DBF.CopyData(" + P("s") + ", " + P("t") + ", ['NAME' :> 'WHO', 'NOTE' :> 'TEXT']);");
    EXPECT_EQ(Run("s = ''; for (r in DBF(" + P("t") + ")) s = s + r.WHO.Trim + '=' + r.TEXT.Trim + '|'; Output(s);"),
              "a=first|b=second|c=|\n");
    EXPECT_EQ(LastMemoBlock("t"), 2u);  // one block per memo
}

TEST_F(DbfExchange, AnEmptyMemoStaysWithoutAMemo) {
    // InsertRec and ReFields used to store a memo of ten blanks for it.
    Fixture("cp1251", "s");  // the second record has no memo
    Run("DBF.Create(" + P("t") + ", ['NAME' :> 'C,20', 'NOTE' :> 'M']); DBF.InsertRec(" + P("s") + ", " + P("t") +
        "); DBF.ReFields(" + P("s") + ", ['NAME' :> 'C,24', 'NOTE' :> 'M']);");
    for (const std::string name : {"s", "t"}) {
        EXPECT_EQ(LastMemoBlock(name), 1u) << name;
        const std::string record = Record(name + ".dbf", 2);
        EXPECT_EQ(record.substr(record.size() - 10), std::string(10, ' ')) << name;
    }
}

TEST_F(DbfExchange, WholeTableOperationsKeepTextsOfAnyCodePage) {
    // cp1251 holds its texts in code page 1251 without saying so; each
    // operation used to take them through the 866 conversion both ways.
    const std::string texts = kIvanov + "|" + kNote + "|" + kYolkina + "||\n";
    struct Case {
        const char* what;
        std::string script;  // $s is the fixture, $t an empty table of the same fields
        const char* result;  // the table read back
    } cases[] = {
        {"ReFields", "DBF.ReFields($s, ['NAME' :> 'C,22', 'NOTE' :> 'M']);", "s"},
        {"PackMemo", "DBF.PackMemo($s);", "s"},
        {"InsertRec", "DBF.InsertRec($s, $t);", "t"},
        {"CopyData", "DBF.CopyData($s, $t, ['NAME' :> 'NAME', 'NOTE' :> 'NOTE']);", "t"},
        {"PackRec", "DBF.PackRec($s);", "s"},
    };
    for (const Case& c : cases) {
        fs::remove_all(In(""));
        fs::create_directories(In(""));
        Fixture("cp1251", "s");
        Run("DBF.Create(" + P("t") + ", ['NAME' :> 'C,20', 'NOTE' :> 'M']);");
        std::string script = c.script;
        for (size_t at; (at = script.find("$s")) != std::string::npos;) script.replace(at, 2, P("s"));
        for (size_t at; (at = script.find("$t")) != std::string::npos;) script.replace(at, 2, P("t"));
        Run(script);
        EXPECT_EQ(Texts(c.result, true), texts) << c.what;
    }
}

TEST_F(DbfExchange, AHeaderThatNamesItsCodePageIsReadAndWrittenInIt) {
    Fixture("cp1251", "w");
    MarkCodePage("w", '\xC9');
    EXPECT_EQ(Texts("w", false), kIvanov + "|" + kNote + "|" + kYolkina + "||\n");
    EXPECT_EQ(Run("s = ''; for (v in DBF.AsArray(" + P("w") + ", 0, 'NOTE', 'NAME')) s = s + v.Trim + '|';"
                  "Output(DBF(" + P("w") + ").StrType, s);"),
              "0" + kNote + kIvanov + "|" + kYolkina + "|\n");
    const std::string petrov{"Петров"_cp1251};
    EXPECT_EQ(Run("Output(DBF.ReVal(" + P("w") + ", 'NAME', ['" + kYolkina + "' :> '" + petrov + "']));"), "1\n");
    EXPECT_EQ(Texts("w", true), kIvanov + "|" + kNote + "|" + petrov + "||\n");
    // 26 and 65 name 866; tables without a mark keep the default, 866.
    Fixture("numero866", "d");
    for (char mark : {'\x26', '\x65', '\x00'}) {
        MarkCodePage("d", mark);
        EXPECT_EQ(Run("d = DBF(" + P("d") + "); Output(d.StrType, d.NAME.Trim);"), "1\xB9" "1\n") << int(mark);
    }
}

TEST_F(DbfExchange, NumeroSignInCodePage866) {
    // shapelib's table holds 866's byte FC and the 1251 byte B9 that
    // scripts stored before; both read as the sign, which used to be
    // written as its 1251 byte and read FC as the letter of 1251's FC.
    Fixture("numero866", "n");
    EXPECT_EQ(Run("db = DBF(" + P("n") + "); s = ''; for (r in db) s = s + r.NAME.Trim + '|'; Output(s);"
                  "db.Insert.Line('\xB9" "3'); db.Close;"),
              "\xB9" "1|\xB9" "2|\n");
    EXPECT_EQ(Record("n.dbf", 3).substr(0, 3), " \xFC" "3");
}

TEST_F(DbfExchange, DatesOfZerosAreEmptyDates) {
    // As pyshp writes an empty date; reading one used to stop the script.
    Fixture("zero_dates", "z");
    EXPECT_EQ(Run("s = ''; for (r in DBF(" + P("z") + ")) s = s + r.NAME.Trim + ':' + r.DAY + '|'; Output(s);"),
              "a:01.01.1900|b:31.01.2024|c:01.01.1900|\n");
}

TEST_F(DbfExchange, FFieldsAreNumbersWithAPointAndTheirDecimals) {
    // They used to be stored with a decimal comma and decimals byte 0.
    Run("DBF.Create(" + P("f") + ", ['X' :> 'F,10,3', 'Y' :> 'F']); db = DBF(" + P("f") + ");"
        "db.Insert.Line(0.125, '2.5'); db.Close;");
    const std::string table = Read("f.dbf");
    EXPECT_EQ(table[32 + 17], 3);
    EXPECT_EQ(table[64 + 17], 4);
    EXPECT_EQ(Record("f.dbf", 1), "      0.125         2.5000");
    EXPECT_EQ(Run("db = DBF(" + P("f") + "); Output(db.X.Type, db.X, ' ', db.Y);"), "Float0,125 2,5\n");
}

TEST_F(DbfExchange, APathEndingInDbfNamesThatFile) {
    Run("DBF.Create(" + P("t") + ", ['QTY' :> 'N,3']); db = DBF(" + P("t") + "); db.Insert.Line(2); db.Insert.Line(3);"
        "db.Close;");
    // The loop used to open t.dbf.dbf, which does not exist, and sum 0.
    EXPECT_EQ(Run("s = 0; for (r in DBF('" + In("t.dbf") + "')) s = s + r.QTY; Output(s);"), "5\n");
    EXPECT_EQ(Run("Output(DBF('" + In("t.DBF") + "').Rows);"), "2\n");
    EXPECT_EQ(Run("Output(DBF.AsArray('" + In("t.Dbf") + "', 'QTY', 'QTY').Size);"), "2\n");
    // A table whose name ends in .dbf is still found first.
    Run("DBF.Create('" + In("t.dbf.dbf") + "', ['QTY' :> 'N,3']);");
    EXPECT_TRUE(fs::exists(In("t.dbf.dbf")));
    EXPECT_EQ(Run("Output(DBF('" + In("t.dbf") + "').Rows, DBF(" + P("t") + ").Rows);"), "02\n");
}

TEST_F(DbfExchange, BinaryFieldTypesKeepATableClosed) {
    // A table with a binary I field used to open and read its bytes as text.
    Fixture("binary_fields", "b");
    EXPECT_EQ(Run("b = DBF(" + P("b") + "); Output(b.IsOpen, b.Cols, '|', DBF.Fields(" + P("b") + "));"),
              "False0|<-1/0:False> \n");
}

}  // namespace
