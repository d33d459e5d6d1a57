// Query results copied through views into a workbook, saved, and read back
// cell by cell by openpyxl, a program of its own.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/libs/excel_objects/workbook_fixture.h"
#include "tests/support/command_output.h"

using namespace platform::literals;

namespace {

// Code page 1251 texts.
const std::string kFirms{"Фирмы"_cp1251};
const std::string kYolka{"Ёлка и ёж"_cp1251};
const std::string kMill{"Мельница №2"_cp1251};
const std::string kHeader{"Итого"_cp1251};

std::string U(const std::string& text1251) { return platform::Cp1251ToUtf8(text1251); }

class ResultsIntoWorkbooks : public exceltest::WorkbookScripts {
protected:
    void SetUp() override {
        WorkbookScripts::SetUp();
        ASSERT_EQ(Run("ODBC.Param['Driver'] = 'SQLite3'; ODBC.Param['Database'] = '" + In("test.db") + "';"
                      "ODBC(\"CREATE TABLE firms(id INTEGER, name VARCHAR(20), amount REAL, note VARCHAR(10))\");"
                      "ODBC(\"INSERT INTO firms VALUES(1, 'Alpha', 1.5, 'a'), (2, '" + kYolka + "', -2.25, NULL), "
                      "(3, '" + kMill + "', 1E15, 'c'), (4, 'Delta', 0.125, '')\");"
                      "Output(ODBC.Result);"),
                  "0\n");
    }

    // The values of the cells of SHEET in the saved workbook PATH, as
    // openpyxl reads them: "A1" -> "int:1", "B2" -> "str:...".
    static std::map<std::string, std::string> Cells(const std::string& path, const std::string& sheet) {
        const testsupport::CommandResult r = testsupport::RunCommand(
            "/usr/bin/python3 '" PROJECT_SOURCE_DIR "/tests/libs/excel/xlsx_dump.py' '" + path + "' 2>&1");
        EXPECT_TRUE(r.Ok) << r.Output;
        std::map<std::string, std::string> cells;
        const std::string prefix = sheet + "!", suffix = ".value=";
        for (const std::string& line : SplitLines(r.Output)) {
            const size_t at = line.find(suffix);
            if (line.rfind(prefix, 0) != 0 || at == std::string::npos) continue;
            cells[line.substr(prefix.size(), at - prefix.size())] = line.substr(at + suffix.size());
        }
        return cells;
    }
};

TEST_F(ResultsIntoWorkbooks, EveryRowBelowAHeaderAndASliceBesideIt) {
    // The whole result from B2 on: the target's one row grows by a row per
    // row of the result. Beside it, two columns of rows 1 and 2 by name and
    // number; the cell below them, filled before, keeps its value.
    EXPECT_EQ(Body("r = ODBC('SELECT id, name, amount, note FROM firms ORDER BY id');"
                   "book = Excel(" + Q("firms.xlsx") + "); book.ShName = '" + kFirms + "';"
                   "book['B1'] = '" + kHeader + "'; book['G4'] = 'kept';"
                   "book:['B2'..'E2'] = r(); book:['G2'..'H2'] = r:['name'..'amount', 1..2];"
                   "book.Save; Output(ODBC.Result);"),
              "0\n");
    // A NULL and an empty text leave their cells empty (E3, E5).
    const std::map<std::string, std::string> expected = {
        {"B1", "str:" + U(kHeader)},
        {"B2", "int:1"}, {"C2", "str:Alpha"}, {"D2", "float:1.5"}, {"E2", "str:a"},
        {"B3", "int:2"}, {"C3", "str:" + U(kYolka)}, {"D3", "float:-2.25"},
        {"B4", "int:3"}, {"C4", "str:" + U(kMill)}, {"D4", "float:1000000000000000.0"}, {"E4", "str:c"},
        {"B5", "int:4"}, {"C5", "str:Delta"}, {"D5", "float:0.125"},
        {"G2", "str:" + U(kYolka)}, {"H2", "float:-2.25"},
        {"G3", "str:" + U(kMill)}, {"H3", "float:1000000000000000.0"},
        {"G4", "str:kept"},
    };
    EXPECT_EQ(Cells(In("firms.xlsx"), U(kFirms)), expected);
}

}  // namespace
