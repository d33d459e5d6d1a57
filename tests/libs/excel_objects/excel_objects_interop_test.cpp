// Workbooks written by scripts, read by openpyxl cell by cell, formats
// included; and a workbook openpyxl wrote, read and changed by a script.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/libs/excel_objects/workbook_fixture.h"
#include "tests/support/command_output.h"

using namespace platform::literals;

namespace {

using exceltest::WorkbookScripts;

// The helper Python scripts sit beside the layer tests; the path is joined from the source root at
// compile time.
const std::string kHelpers = PROJECT_SOURCE_DIR "/tests/libs/excel/";

// The dump prints UTF-8, and the test texts are cp1251, so expected values go through U before
// they are compared.
std::string U(const std::string& text1251) { return platform::Cp1251ToUtf8(text1251); }

const std::string kReport{"Отчёт"_cp1251};
const std::string kTitle{"Заголовок"_cp1251};
const std::string kName{"Иванов"_cp1251};

// Runs xlsx_dump.py on the file with stderr merged into the output and turns each "key=value" line
// into a map entry. A failed run is reported but its output is still parsed.
std::map<std::string, std::string> Facts(const std::string& path) {
    const testsupport::CommandResult r =
        testsupport::RunCommand("/usr/bin/python3 '" + kHelpers + "xlsx_dump.py' '" + path + "' 2>&1");
    EXPECT_TRUE(r.Ok) << r.Output;
    std::map<std::string, std::string> facts;
    size_t start = 0;
    // Each line is cut at its first '=', so a value may hold more: "…C3.value=str:=SUM(C2:C2)"
    // gives the key "…C3.value" and the value "str:=SUM(C2:C2)". Lines without '=' are dropped,
    // and a key printed twice keeps its last value.
    while (start < r.Output.size()) {
        size_t end = r.Output.find('\n', start);
        // A last line with no newline is still read.
        if (end == std::string::npos) end = r.Output.size();
        const std::string line = r.Output.substr(start, end - start);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return facts;
}

TEST_F(WorkbookScripts, AWorkbookFilledByAScriptReadsRightElsewhere) {
    // One script names the sheet, merges and fills the title row, writes text, comma-decimal,
    // integer, boolean, formula, date and leading-zero texts, draws bottom and left borders over
    // A2..C3, sets font and alignment members on B2, underline and fill on C2, adds a sheet and
    // saves.
    Run("w = Excel(" + Q("r.xlsx") + "); w.ShName = '" + kReport + "';"
        "w['A1'] = '" + kTitle + "'; h = w.Format('A1', 'C1'); h.Merge = true; h.Bold = true; h.BG = 'yellow';"
        "h.Align = 'center';"
        "w['A2'] = '" + kName + "'; w['B2'] = '12,5'; w['C2'] = 3;"
        "w['A3'] = true; w['B3'] = 2.25; w['C3'] = '=SUM(C2:C2)'; w['D3'] = '31.12.2024'; w['E3'] = '007';"
        "b = w.Format('A2', 'C3'); b('bottom'); b.Line = 'double'; b.LineColor = 'red';"
        "b('left'); b.Line = '-'; b.Weight = 'hairline';"
        "c = w.Format('B2'); c.Italic = true; c.U = '-'; c.FontName = 'Arial'; c.Size = 14; c.Color = 'blue';"
        "c.S = true; c.VAlign = 'top'; c.Align = '>';"
        "d = w.Format('C2'); d.U = '='; d.BG = '15';"
        "w.AddList('Second'); w.Save;");
    std::map<std::string, std::string> f = Facts(In("r.xlsx"));
    const std::string s = U(kReport) + "!";
    // The added sheet comes first in the sheet list. "12,5" is saved as a float and "007" as a
    // text, and the formula text is kept as a plain string. A3 gets both the left and the bottom
    // border from the A2..C3 range, while C3 only has the bottom one.
    const std::map<std::string, std::string> expected = {
        {"sheets", "Second|" + U(kReport) + "|Лист2|Лист3"},
        {U(kReport) + ".merges", "A1:C1"},
        {s + "A1.value", "str:" + U(kTitle)},
        {s + "A1.font", "Arial|10.0|b=True|i=False|s=False|u=None|none"},
        {s + "A1.fill", "solid|indexed:13"},  // colour index 6 in the file's palette
        {s + "A1.align", "center|None|wrap=False"},
        {s + "A2.value", "str:" + U(kName)},
        {s + "A2.border", "l:hair/none r:None/- t:None/- b:None/- d:None/- up=False down=False"},
        {s + "B2.value", "float:12.5"},
        {s + "B2.font", "Arial|14.0|b=False|i=True|s=True|u=single|indexed:12"},
        {s + "B2.align", "right|top|wrap=False"},
        {s + "C2.value", "int:3"},
        {s + "C2.font", "Arial|10.0|b=False|i=False|s=False|u=double|none"},
        {s + "C2.fill", "solid|indexed:22"},
        {s + "A3.value", "bool:True"},
        {s + "A3.border", "l:hair/none r:None/- t:None/- b:double/indexed:10 d:None/- up=False down=False"},
        {s + "B3.value", "float:2.25"},
        {s + "C3.value", "str:=SUM(C2:C2)"},
        {s + "C3.border", "l:None/- r:None/- t:None/- b:double/indexed:10 d:None/- up=False down=False"},
        {s + "D3.value", "datetime:2024-12-31 00:00:00"},
        {s + "E3.value", "str:007"},
    };
    // A fact the dump never printed reads as an empty string through operator[], so it fails its
    // comparison instead of being skipped.
    for (const auto& [key, value] : expected) EXPECT_EQ(f[key], value) << key;
}

TEST_F(WorkbookScripts, AWorkbookFromElsewhereIsReadAndChanged) {
    const std::string path = In("made.xlsx");
    // make_sample.py writes the book that the script then opens, prints its sheet name, B2 and A7,
    // extends with Z1 and saves; the dump then shows Z1 survived the save.
    const testsupport::CommandResult made =
        testsupport::RunCommand("/usr/bin/python3 '" + kHelpers + "make_sample.py' '" + path + "' 2>&1");
    ASSERT_TRUE(made.Ok) << made.Output;
    EXPECT_EQ(Body("w = Excel(" + Q("made.xlsx") + "); Output(w.ShName, ' ', w['B2'], ' ', w['A7']);"
                   "w['Z1'] = 'added'; w.Save;"),
              kReport + std::string(" 1250,5 Итого\n"_cp1251));
    EXPECT_EQ(Facts(path)[U(kReport) + "!Z1.value"], "str:added");
}

// Made from the LibreOffice book by make_cached_formulas.py (the command is
// in it): C2..D3 are formulas over B3 whose results the file keeps.
TEST_F(WorkbookScripts, FormulasOfAChangedBookAreLeftToTheReaderToCalculate) {
    std::filesystem::copy_file(PROJECT_SOURCE_DIR "/tests/libs/excel_objects/cached_formulas.xlsx", In("lo.xlsx"));
    // The cached results are read before B3 changes; after the change and save they are no longer
    // kept.
    EXPECT_EQ(Body("w = Excel(" + Q("lo.xlsx") + "); Output(w['C3'], ' ', w['D3'], ' ', w['D2']); w['B3'] = 3.25;"
                   "w.Save;"),
              "25 12.5x #DIV/0!\n");
    std::map<std::string, std::string> f = Facts(In("lo.xlsx"));
    // The saved book asks for a full calculation on load, and every formula keeps its text with no
    // cached value, so no reader sees results worked out from the old B3.
    EXPECT_EQ(f["calc.fullCalcOnLoad"], "1");
    EXPECT_EQ(f["book!B3.value"], "float:3.25");
    const std::map<std::string, std::string> formulas = {
        {"C2", "=B3>1"}, {"D2", "=1/(B3-12.5)"}, {"C3", "=SUM(B3)*2"}, {"D3", "=B3&\"x\""}};
    for (const auto& [cell, formula] : formulas) {
        EXPECT_EQ(f["book!" + cell + ".value"], "str:" + formula) << cell;
        EXPECT_EQ(f["book!" + cell + ".cached"], "NoneType:") << cell;  // no stale result
    }
}

// openpyxl saves the largest double rounded to 16 digits, just beyond it.
TEST_F(WorkbookScripts, TheLargestDoubleAsOthersSaveItOpens) {
    // openpyxl writes sys.float_info.max into A1; the script must read it as a number above 1E308
    // and still read the plain 2 in B1.
    const testsupport::CommandResult made = testsupport::RunCommand(
        "/usr/bin/python3 -c \"import openpyxl, sys; wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'S';"
        " ws['A1'] = sys.float_info.max; ws['B1'] = 2; wb.save(sys.argv[1])\" '" + In("big.xlsx") + "' 2>&1");
    ASSERT_TRUE(made.Ok) << made.Output;
    EXPECT_EQ(Body("w = Excel(" + Q("big.xlsx") + "); Output(w['A1'] > 1E308, ' ', w['B1']);"), "True 2\n");
}

// Each cell with a value as openpyxl reads it: "A1=type:value" lines, the
// type its own ("e" an error, "s" a text, "n" a number).
std::string CellsOf(const std::string& path) {
    // Lists only the non-empty cells of the active sheet, row by row, each as
    // coordinate=data_type:value, e.g. "A1=e:#DIV/0!".
    const testsupport::CommandResult r = testsupport::RunCommand(
        "/usr/bin/python3 -c \"import openpyxl, sys\n"
        "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows():\n"
        "    for c in row:\n"
        "        if c.value is not None: print('%s=%s:%s' % (c.coordinate, c.data_type, c.value))\" '" +
        path + "' 2>&1");
    EXPECT_TRUE(r.Ok) << r.Output;
    return r.Output;
}

// openpyxl writes the seven error values as cached errors (t="e").
TEST_F(WorkbookScripts, CachedErrorsReadAsTheirTextsAndStayErrors) {
    const char* const errors[] = {"#DIV/0!", "#N/A", "#NAME?", "#VALUE!", "#REF!", "#NUM!", "#NULL!"};
    std::string list, cells;
    // The Python list literal and the expected CellsOf text are built from the same seven errors:
    // for i = 1 they gain ", '#N/A'" and "A2=e:#N/A\n". The tail of cells from "A3" is reused
    // after the script saves, since A1 and A2 are then interleaved with B1 and B2.
    for (int i = 0; i < 7; ++i) {
        list += std::string(i ? ", " : "") + "'" + errors[i] + "'";
        cells += "A" + std::to_string(i + 1) + "=e:" + errors[i] + "\n";
    }
    const testsupport::CommandResult made = testsupport::RunCommand(
        "/usr/bin/python3 -c \"import openpyxl, sys; wb = openpyxl.Workbook()\n"
        "for i, e in enumerate([" + list + "]): wb.active.cell(i + 1, 1, e)\n"
        "wb.save(sys.argv[1])\" '" + In("e.xlsx") + "' 2>&1");
    ASSERT_TRUE(made.Ok) << made.Output;
    // Precondition: openpyxl itself wrote every value as an error cell.
    ASSERT_EQ(CellsOf(In("e.xlsx")), cells);

    std::string output = "Output(";
    // The seven reads are joined with '|' between them, matching the first expected output line.
    for (int i = 0; i < 7; ++i) output += std::string(i ? ", '|', " : "") + "w['A" + std::to_string(i + 1) + "']";
    // All errors read as their texts, and A2 compares equal to the escaped text and reads as a
    // String. B1 copies A1's value and B2 gets "#N/A!", which is no error text; after the save B1
    // is an error cell and B2 a string cell.
    EXPECT_EQ(Body("w = Excel(" + Q("e.xlsx") + "); " + output + "); Output(w['A2'] == '\\#N/A', w['A2'].Type);"
                   "w['B1'] = w['A1']; w['B2'] = '\\#N/A!'; w.Save;"),
              "#DIV/0!|#N/A|#NAME?|#VALUE!|#REF!|#NUM!|#NULL!\nTrueString\n");
    // Saved back unchanged, and an error's text written into a cell is
    // that error; any other text stays a text.
    EXPECT_EQ(CellsOf(In("e.xlsx")),
              "A1=e:#DIV/0!\nB1=e:#DIV/0!\nA2=e:#N/A\nB2=s:#N/A!\n" + cells.substr(cells.find("A3")));
}

// A text cell with no index, <c t="s"><v/></c>, as some writers leave an
// empty one: the book is made by openpyxl and the cell put into its sheet
// here; openpyxl reads it as empty.
TEST_F(WorkbookScripts, AnEmptySharedStringReferenceIsAnEmptyCell) {
    // The Python saves a book with A1 and C1, then copies every zip entry unchanged except
    // sheet1.xml, where a B1 cell of string type with an empty value is inserted before C1.
    const testsupport::CommandResult made = testsupport::RunCommand(
        "/usr/bin/python3 -c \"import openpyxl, sys, zipfile\n"
        "wb = openpyxl.Workbook(); wb.active['A1'] = 'a'; wb.active['C1'] = 'c'; wb.save(sys.argv[1] + '.src')\n"
        "with zipfile.ZipFile(sys.argv[1] + '.src') as src, zipfile.ZipFile(sys.argv[1], 'w') as out:\n"
        "    for item in src.infolist():\n"
        "        data = src.read(item.filename)\n"
        "        if item.filename == 'xl/worksheets/sheet1.xml':\n"
        "            data = data.replace(b'<c r=\\\"C1\\\"', b'<c r=\\\"B1\\\" t=\\\"s\\\"><v/></c><c r=\\\"C1\\\"')\n"
        "        out.writestr(item, data)\" '" + In("s.xlsx") + "' 2>&1");
    ASSERT_TRUE(made.Ok) << made.Output;
    // Precondition: openpyxl does not list B1.
    ASSERT_EQ(CellsOf(In("s.xlsx")), "A1=s:a\nC1=s:c\n");
    // B1 reads as Null in both value and type, the cells on either side still read, and the book
    // saved with D1 added keeps A1 and C1 as they were.
    EXPECT_EQ(Body("w = Excel(" + Q("s.xlsx") + "); Output(w['A1'], '|', w['B1'], '|', w['C1'], '|', w['B1'].Type);"
                   "w['D1'] = 'd'; w.Save;"),
              "a|Null|c|Null\n");
    EXPECT_EQ(CellsOf(In("s.xlsx")), "A1=s:a\nC1=s:c\nD1=s:d\n");
}

}  // namespace
