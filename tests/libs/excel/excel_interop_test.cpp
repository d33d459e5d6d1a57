// Workbooks written through the layer, read by openpyxl; and a workbook
// openpyxl wrote, changed in one cell through the layer and read again.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "libs/excel/excel_format.h"
#include "libs/excel/excel_tools.h"
#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"
#include "platform/locale/number_text.h"
#include "platform/workbook/dispatch.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"

using namespace platform::literals;
using platform::Variant;
using platform::VarKind;
using ::testing::Contains;

namespace {

// PROJECT_SOURCE_DIR is a compile-time string joined by literal concatenation, so the scripts are
// found in the source tree wherever the test binary runs.
const std::string kScripts = PROJECT_SOURCE_DIR "/tests/libs/excel/";

using testsupport::TempFolder;

// Runs one of the Python scripts with openpyxl; its standard output.
std::string Python(const std::string& script, const std::string& arg) {
    // Script path and argument are wrapped in single quotes for the shell, and stderr is merged in
    // so a failing script's traceback appears in the expectation's message; the output is returned
    // even when the run failed.
    std::string cmd = "/usr/bin/python3 '" + kScripts + script + "' '" + arg + "' 2>&1";
    const testsupport::CommandResult r = testsupport::RunCommand(cmd);
    EXPECT_TRUE(r.Ok) << r.Output;
    return r.Output;
}

// Splits on newlines without keeping them. A trailing newline adds no empty last line because the
// loop stops once start reaches the end, but an empty line in the middle is kept as "".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Each dump line is split at its first '=', so values may themselves contain '='. Lines without
// one are dropped, and a repeated key keeps its last value.
std::map<std::string, std::string> Facts(const std::string& path) {
    std::map<std::string, std::string> facts;
    for (const std::string& line : Lines(Python("xlsx_dump.py", path))) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
}

// Names and values are kept in CP1251 for the layer, while the dump prints UTF-8, so expected text
// is converted before comparing.
std::string U(const std::string& text1251) { return platform::Cp1251ToUtf8(text1251); }
Variant S(const std::string& s) { return Variant::FromString(s); }

const std::string kBook{"Книга1"_cp1251};
const std::string kSheet1{"Лист1"_cp1251};
const std::string kData{"Данные"_cp1251};
const std::string kTotals{"Итоги"_cp1251};

}  // namespace

// Builds a book through the layer and checks, through openpyxl, values of each kind, font, fill,
// borders, alignment, merges, sheet order and the active sheet. The sheet steps rename the second
// sheet, add Totals and delete the third, and the dump's order Totals|Sheet1|Data shows AddSheet
// put the new sheet first.
TEST(ExcelInterop, AWorkbookMadeThroughTheLayerReadsRightElsewhere) {
    TempFolder dir;
    std::string path = dir.File("made.xlsx");
    TExcelTools tools;
    ASSERT_TRUE(tools.Connect());
    ASSERT_TRUE(tools.AddBook());
    tools.Narrow(S(kBook)).Narrow(S(std::string("Лист2"_cp1251))).SetName(kData);
    ASSERT_TRUE(tools.Narrow(S(kBook)).AddSheet(kTotals));
    ASSERT_TRUE(tools.Narrow(S(kBook)).DeleteSheet(S(std::string("Лист3"_cp1251))));
    auto at = [&]() -> TExcelTools& { return tools.Narrow(S(kBook)).Narrow(S(kData)); };
    // Feb 29 of a leap year checks that date encoding survives the round trip.
    double leap = *platform::EncodeDate(2024, 2, 29);
    at().SetRangeValue("A1", Variant::FromInt(42, VarKind::Int32));
    at().SetRangeValue("A2", Variant::FromDouble(12.5));
    at().SetRangeValue("A3", S(std::string("Привет, мир"_cp1251)));
    at().SetRangeValue("A4", Variant::FromBool(true));
    at().SetRangeValue("A5", Variant::FromDate(leap));
    // 0.5 day plus 1/48 day is 12 h plus 30 min, hence 12:30:00 in the dump.
    at().SetRangeValue("A6", Variant::FromDate(*platform::EncodeDate(1999, 12, 31) + 0.5 + 1.0 / 48));
    // An empty string leaves the cell without a value, so the dump has no A7 key at all.
    at().SetRangeValue("A7", S(""));
    // Leading blanks and the line break are kept; the dump prints the break escaped as \n.
    at().SetRangeValue("A8", S(std::string("  два\nстроки"_cp1251)));
    at().SetCellValue(9, 1, Variant::FromDouble(-0.001));

    auto b1 = at().GetFormat("B1");
    ASSERT_TRUE(b1);
    b1->SetValue(S(std::string("Шрифт"_cp1251)));
    b1->SetBold(true);
    b1->SetItalic(true);
    b1->SetStrikethrough(true);
    // Underline code 1 comes out as double, and font colour code 3 as palette index 10.
    b1->SetUnderline(1);
    b1->SetFontName("Courier New");
    b1->SetFontSize(14);
    b1->SetFontColor(3);
    at().GetFormat("B2")->SetInteriorColor(6);
    auto b3 = at().GetFormat("B3");
    // The dump folds style and weight into one name per side: bottom style 1 weight 2 is thick,
    // left style 2 weight 3 is dashed, top style 3 weight 1 is mediumDashDot, and right with only
    // weight 0 is hair.
    b3->SelectBorder(2);  // bottom
    b3->SetLineStyle(1);
    b3->SetWeight(2);
    b3->SetBorderColor(5);
    b3->SelectBorder(3);  // left
    b3->SetLineStyle(2);
    b3->SetWeight(3);
    b3->SelectBorder(5);  // top
    b3->SetLineStyle(3);
    b3->SetWeight(1);
    b3->SelectBorder(4);  // right
    b3->SetWeight(0);
    b3->SelectBorder(0);  // diagonal down
    b3->SetLineStyle(6);
    auto b4 = at().GetFormat("B4");
    b4->SetHorizontalAlignment(2);
    b4->SetVerticalAlignment(0);
    auto b5 = at().GetFormat("B5");
    b5->SetHorizontalAlignment(1);
    b5->SetVerticalAlignment(2);
    // The dump lists both merges: the one from two corners and the one from a range address.
    at().GetFormat2("C1", "D2")->SetMerge(true);
    at().GetFormat("E5:F5")->SetMerge(true);
    // Activating Data makes it the sheet the dump reports as active.
    at().ActivateSheet();
    ASSERT_TRUE(tools.Narrow(S(kBook)).SaveBookAs(path));

    // Indexing a missing key inserts "", so an absent fact fails as a mismatch against ""; A7's
    // absence is checked with count instead.
    auto f = Facts(path);
    const std::string d = U(kData) + "!";
    EXPECT_EQ(f["sheets"], U(kTotals + "|" + kSheet1 + "|" + kData));
    EXPECT_EQ(f["active"], U(kData));
    EXPECT_EQ(f[d + "A1.value"], "int:42");
    EXPECT_EQ(f[d + "A2.value"], "float:12.5");
    EXPECT_EQ(f[d + "A3.value"], "str:Привет, мир");
    EXPECT_EQ(f[d + "A4.value"], "bool:True");
    EXPECT_EQ(f[d + "A5.value"], "datetime:2024-02-29 00:00:00");
    EXPECT_EQ(f[d + "A6.value"], "datetime:1999-12-31 12:30:00");
    EXPECT_EQ(f.count(d + "A7.value"), 0u);
    EXPECT_EQ(f[d + "A8.value"], "str:  два\\nстроки");
    EXPECT_EQ(f[d + "A9.value"], "float:-0.001");
    EXPECT_EQ(f[d + "B1.value"], "str:Шрифт");
    EXPECT_EQ(f[d + "B1.font"], "Courier New|14.0|b=True|i=True|s=True|u=double|indexed:10");
    EXPECT_EQ(f[d + "A1.font"], "Arial|10.0|b=False|i=False|s=False|u=None|none");
    EXPECT_EQ(f[d + "B2.fill"], "solid|indexed:13");
    EXPECT_EQ(f[d + "B3.border"],
              "l:dashed/none r:hair/none t:mediumDashDot/none b:thick/indexed:12 d:double/none up=False down=True");
    EXPECT_EQ(f[d + "B4.align"], "center|top|wrap=False");
    EXPECT_EQ(f[d + "B5.align"], "right|center|wrap=False");
    EXPECT_EQ(f[U(kData) + ".merges"], "C1:D2 E5:F5");
    EXPECT_EQ(f[U(kTotals) + ".merges"], "");
}

// A workbook written by openpyxl is read through the layer, one cell is changed and the book
// saved. Every line of the dump except that cell's must then be unchanged.
TEST(ExcelInterop, AnotherProgramsWorkbookKeepsWhatWasNotTouched) {
    TempFolder dir;
    std::string path = dir.File("sample.xlsx");
    Python("make_sample.py", path);
    std::vector<std::string> before = Lines(Python("xlsx_dump.py", path));
    // Guards that the dump produced a full listing before the line-by-line comparison means
    // anything.
    ASSERT_GT(before.size(), 40u);

    TExcelTools tools;
    ASSERT_TRUE(tools.Connect());
    ASSERT_TRUE(tools.OpenBook(path));
    const std::string report{"Отчёт"_cp1251};
    // The book is named here as SAMPLE.xlsx and later as sample.xlsx, for a file called
    // sample.xlsx, so book lookup ignores case.
    auto at = [&]() -> TExcelTools& { return tools.Narrow(S("SAMPLE.xlsx")).Narrow(S(report)); };
    // What the layer reads of it.
    EXPECT_TRUE(at().GetRangeValue("B2") == Variant::FromDouble(1250.5));
    EXPECT_TRUE(at().GetRangeValue("D2") == Variant::FromDate(*platform::EncodeDate(2024, 2, 29)));
    EXPECT_TRUE(at().GetRangeValue("E2") == Variant::FromBool(true));
    EXPECT_EQ(at().GetRangeValue("A1").StringValue(), "Наименование"_cp1251);
    // The formula has never been calculated, so the layer reads no value for it.
    EXPECT_TRUE(at().GetRangeValue("B5").IsEmpty());  // a formula nobody has calculated yet
    auto a1 = at().GetFormat("A1");
    EXPECT_TRUE(a1->GetBold());
    EXPECT_EQ(a1->GetFontName(), "Times New Roman");
    EXPECT_EQ(a1->GetFontSize(), 12);
    // Colours that are not in the palette read as the nearest palette index.
    EXPECT_EQ(a1->GetFontColor(), 5);       // blue, the nearest palette colour
    EXPECT_EQ(a1->GetInteriorColor(), 44);  // the nearest to FFCC00
    EXPECT_EQ(a1->GetHorizontalAlignment(), 2);
    EXPECT_EQ(a1->GetVerticalAlignment(), 0);
    a1->SelectBorder(2);
    EXPECT_EQ(a1->GetWeight(), 1);
    // Rows 1 to 7 hold cells; the merged area below them adds none.
    EXPECT_EQ(at().LastRow(), 7);  // the merged area below holds no cells
    EXPECT_EQ(at().LastColumn(), 5);

    at().SetRangeValue("B3", Variant::FromDouble(999.5));
    ASSERT_TRUE(tools.Narrow(S("sample.xlsx")).SaveBook()) << tools.LastError;
    std::vector<std::string> after = Lines(Python("xlsx_dump.py", path));

    const std::string changed = U(report) + "!B3.value=";
    std::vector<std::string> expected;
    for (const std::string& line : before)
        expected.push_back(line.rfind(changed, 0) == 0 ? changed + "float:999.5" : line);
    EXPECT_THAT(after, Contains(changed + "float:999.5"));
    EXPECT_EQ(after, expected);
}
