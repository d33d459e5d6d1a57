// Workbook values, their creator and format values, run as script texts
// against the spreadsheet stand-in.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/builtins/hooks.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "libs/excel_record/excel_record.h"
#include "platform/files/whole_file_save.h"
#include "tests/libs/excel_objects/workbook_fixture.h"

namespace {

using exceltest::kSheet1;
using exceltest::kSheet2;
using exceltest::kSheet3;
using exceltest::WorkbookScripts;
namespace fs = std::filesystem;

// Error messages are only checked for a fixed part of their text.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(WorkbookScripts, StartUpEntersTheCreatorAndTheTypes) {
    // Start-up must have entered the name Excel in the system table before any script runs.
    ASSERT_TRUE(SystemTable->Locate("Excel"));
    // The creator, a workbook and a format each report their own type text: "Creator>Excel",
    // "Excel" and "Excel>Format".
    EXPECT_EQ(Run("w = Excel(" + Q("t.xlsx") + "); fm = w.Format('A1');"
                  "Output(Excel.Type, '|', w.Type, '|', fm.Type);"),
              "Creating Excel: " + Shown("t.xlsx") + "\nCreator>Excel|Excel|Excel>Format\n");
}

TEST_F(WorkbookScripts, CreatorOpensOrCreatesAndSaysSoInOneLine) {
    // A new book prints one "Creating" line and shows its name and first sheet name. Its display
    // text is "Excel(0; name:>sheet)".
    EXPECT_EQ(Run("w = Excel(" + Q("new.xlsx") + "); Output(w.Name, '|', w.ShName, '|', w);"),
              "Creating Excel: " + Shown("new.xlsx") + "\nnew.xlsx|" + kSheet1 + "|Excel(0; new.xlsx:>" + kSheet1 +
                  ")\n");
    // Saved under the path at once.
    EXPECT_TRUE(fs::exists(In("new.xlsx")));
    // Selecting sheet 2 before saving makes the next open start on that sheet, and the second run
    // prints "Opening" because the file now exists.
    Run("w = Excel(" + Q("new.xlsx") + "); w(2); w.Select; w['A1'] = 5; w.Save; w.Close;");
    EXPECT_EQ(Run("w = Excel(" + Q("new.xlsx") + "); Output(w.ShName, ' ', w['A1'], ' ', w.FullName);"),
              "Opening Excel: " + Shown("new.xlsx") + "\n" + kSheet2 + " 5 " + In("new.xlsx") + "\n");
}

TEST_F(WorkbookScripts, CreatorMembersDriveTheApplication) {
    // Visible reads False until it is set in the run.
    EXPECT_EQ(Run("Output(Excel.Visible); Excel.Visible = true; Output(Excel.Visible);"), "False\nTrue\n");
    // The book list is keyed from 1 and holds book names; Excel.Book is the last book made, and
    // Excel.Sheild its sheet name. Excel[] takes a name or a number, and Activate makes a the
    // current book.
    EXPECT_EQ(Run("a = Excel(" + Q("a.xlsx") + "); b = Excel(" + Q("b.xlsx") +
                  "); l = Excel.List;"
                  "Output(l.Keys.Join(','), ' ', l.Join(','), ' ', Excel.Book, ' ', Excel.Sheild);"
                  "Output(Excel['a.xlsx'].Name, ' ', Excel[2].Name, ' ', Excel[1]);"
                  "a.Activate; Output(Excel.Book);"),
              "Creating Excel: " + Shown("a.xlsx") + "\nCreating Excel: " + Shown("b.xlsx") +
                  "\n1,2 a.xlsx,b.xlsx b.xlsx " + kSheet1 + "\na.xlsx b.xlsx Excel(0; a.xlsx:>)\na.xlsx\n");
    // An unknown book name is a script error that names Excel.
    EXPECT_TRUE(Has(Error("Excel['none.xlsx'];"), "Excel"));
    // CloseAll returns True and leaves an empty list.
    EXPECT_EQ(Run("Output(Excel.CloseAll, ' ', Excel.List.Size);"), "True 0\n");
    // After the application quits, every workbook operation of the run fails.
    EXPECT_EQ(Run("Output(Excel.Close);"), "True\n");
    // Once the application has closed, the creator fails and makes no file.
    EXPECT_NE(Error("Excel(" + Q("c.xlsx") + ");"), "");
    EXPECT_FALSE(fs::exists(In("c.xlsx")));
}

TEST_F(WorkbookScripts, CellsByAddressColumnAndNumber) {
    // Position sets the current row, and a column letter or number alone addresses that column in
    // it: with Position 7, w['C'], w[3] and w.C all mean C7. Floats print with a comma. At
    // Position 0 a column reads as the Int 0, and an unwritten cell reads as Null.
    EXPECT_EQ(Body("w = Excel(" + Q("c.xlsx") +
                  "); "
                  "w['B5'] = 7; Output(w['B5'], ' ', w.B5);"
                  "w.Position = 7; w['C'] = 'c7'; Output(w['C7'], ' ', w['C'], ' ', w[3], ' ', w.C);"
                  "w[4] = 2.5; Output(w.D7, ' ', w.Position);"
                  "w.Position = 0; Output(w['C'], w['C'].Type, ' ', w.Z1.Type);"),
              "7 7\nc7 c7 c7 c7\n2,5 7\n0Int Null\n");
}

TEST_F(WorkbookScripts, CellMembersReadTheCellEveryTime) {
    // Cell members are not cached: writing B2 by index after writing it as a member shows the new
    // value through w.B2, and Clean makes it read Null.
    EXPECT_EQ(Body("w = Excel(" + Q("m.xlsx") +
                  "); w.B2 = 1; w['B2'] = 2; Output(w.B2);"
                  "w.Position = 3; w.C = 'x'; w['C3'] = 'y'; Output(w.C, w['C3']);"
                  "w.Clean('B2'); Output(w.B2.Type);"),
              "2\nyy\nNull\n");
}

TEST_F(WorkbookScripts, RowWalksStopAtTheLastUsedRow) {
    // An empty sheet still walks one row and reports one row, column A and bounds 1..1. After A1,
    // A2 and C3 are written the walk covers 3 rows and sums 1 + 2 + the empty A3 = 3. >> stops on
    // row 3 with EOF false, one more > gives EOF, Position 0 is EOF, and < from the first row
    // gives position 0.
    EXPECT_EQ(Body("w = Excel(" + Q("r.xlsx") +
                  "); s = 0; n = 0; w.<<; while !w.EOF do { n += 1; w.>; }"
                  "Output(n, ' ', w.Rows, ' ', w.Cols, ' ', w.Low, ' ', w.High);"
                  "w['A1'] = 1; w['A2'] = 2; w['C3'] = 3;"
                  "n = 0; w.<<; while !w.EOF do { s += w['A']; n += 1; w.>; }"
                  "Output(n, ' ', s, ' ', w.Rows, ' ', w.Cols, ' ', w.Size, ' ', w.High);"
                  "w.>>; Output(w.Position, ' ', w.EOF); w.>; Output(w.EOF); w.Position = 0; Output(w.EOF);"
                  "w.<<; w.<; Output(w.Position, w.EOF);"),
              "1 1 A 1 1\n3 3 3 C 3 3\n3 False\nTrue\nTrue\n0True\n");
}

TEST_F(WorkbookScripts, SheetsByNameNumberAndMember) {
    // Sheet list keys start at 0, unlike the book list. AddList keeps the current sheet, and its
    // new sheet comes first in numbering, so w(2) is the first default sheet and v(3) the second.
    // Unknown names and numbers leave the current sheet as it was, and v(3) changing w's sheet
    // shows that copies share the selection.
    EXPECT_EQ(Body("w = Excel(" + Q("s.xlsx") +
                  "); l = w.List; Output(l.Keys.Join(','), ' ', l.Join(','));"
                  "w.AddList('Data'); Output(w.ShName, ' ', w.List.Size);"
                  "w.Data; w['A1'] = 'on data'; Output(w.ShName);"
                  "w(2); Output(w.ShName); w('missing'); Output(w.ShName); w('Data'); Output(w['A1']);"
                  "w(99); Output(w.ShName);"
                  "v = w; v(3); Output(w.ShName);"),
              "0,1,2 " + kSheet1 + "," + kSheet2 + "," + kSheet3 + "\n" +
                  kSheet1 + " 4\nData\n" + kSheet1 + "\n" + kSheet1 + "\non data\nData\n" + kSheet2 + "\n");
}

TEST_F(WorkbookScripts, RenamingASheetKeepsTheValueOnIt) {
    // Assigning Null leaves the name, and List[0] already shows the new name.
    EXPECT_EQ(Body("w = Excel(" + Q("n.xlsx") +
                  "); w['A1'] = 1; w.ShName = 'Report'; Output(w.ShName, ' ', w['A1'], ' ', w.List[0]);"
                  "w.ShName = Null; Output(w.ShName);"),
              "Report 1 Report\nReport\n");
    // A second sheet may not take a name already in use; the error text holds that name.
    EXPECT_TRUE(Has(Error("w = Excel(" + Q("n.xlsx") + "); w(2); w.ShName = 'Report';"), "Report"));
}

TEST_F(WorkbookScripts, DeleteLeavesTheNameOfTheDeletedSheet) {
    // After Delete the value still reports the deleted sheet's name with two sheets left, and the
    // cell read that follows is an error.
    const std::string msg = Error("w = Excel(" + Q("d.xlsx") +
                                  "); w(2); w.Delete; Output(w.ShName, ' ', w.List.Size); w['A1'];");
    // Lines().back() is the output written before the error stopped the script.
    EXPECT_EQ(Lines().back(), kSheet2 + " 2");
    EXPECT_NE(msg, "");
    // The last sheet cannot go: the refusal is the script's error.
    EXPECT_TRUE(Has(Error("w = Excel(" + Q("d.xlsx") + "); w(1).Delete; w(1).Delete;"), "at least one sheet"));
}

TEST_F(WorkbookScripts, CopyCutPasteAndClean) {
    // Copy returns the value, so Paste may follow on it or later on w. Cut leaves its source Null.
    // Calls with no address leave A1 and B1 as they were.
    EXPECT_EQ(Body("w = Excel(" + Q("p.xlsx") +
                  "); w['A1'] = 1; w['B1'] = 2;"
                  "w.Copy('A1').Paste('C1'); w.Copy('A1', 'B1'); w.Paste('A3');"
                  "Output(w['C1'], w['A3'], w['B3']);"
                  "w.Cut('A3', 'B3').Paste('A5'); Output(w['A3'].Type, w['A5'], w['B5']);"
                  "w.Clean('A5', 'B5'); w.Clean('C1'); Output(w['A5'].Type, w['B5'].Type, w['C1'].Type);"
                  "w.Copy(); w.Paste(); w.Cut(); w.Clean(); Output(w['A1'], w['B1']);"),
              "112\nNull12\nNullNullNull\n12\n");
}

TEST_F(WorkbookScripts, SaveAsMovesTheValueToTheNewFile) {
    // After SaveAs the value belongs to the new file: the later Save writes A2 there, which the
    // reopening run reads.
    EXPECT_EQ(Body("w = Excel(" + Q("first.xlsx") + "); w['A1'] = 'kept';"
                  "w.SaveAs(" + Q("second.xlsx") + "); w['A2'] = 'later'; w.Save;"
                  "Output(w.Name, ' ', w.FullName, ' ', w['A1']);"),
              "second.xlsx " + In("second.xlsx") + " kept\n");
    EXPECT_EQ(Run("w = Excel(" + Q("second.xlsx") + "); Output(w['A2']);"),
              "Opening Excel: " + Shown("second.xlsx") + "\nlater\n");
}

// A colon is part of a file name: the book is made, filled, saved and saved
// under another name all by the file names the paths hold.
TEST_F(WorkbookScripts, APathWithAColonNamesItsOwnFile) {
    // The names before and after the colon must not be taken as separate paths.
    EXPECT_EQ(Body("w = Excel(" + Q("a:b.xlsx") + "); w['A1'] = 'kept'; w.Save;"
                  "Output(w.Name, ' ', w.FullName, ' ', w['A1']);"
                  "w.SaveAs(" + Q("c:d.xlsx") + "); w['A2'] = 'later'; w.Save; Output(w.Name);"),
              "a:b.xlsx " + In("a:b.xlsx") + " kept\nc:d.xlsx\n");
    EXPECT_EQ(Run("w = Excel(" + Q("c:d.xlsx") + "); Output(w['A1'], ' ', w['A2'], ' ', Excel['c:d.xlsx'].Name);"),
              "Opening Excel: " + Shown("c:d.xlsx") + "\nkept later c:d.xlsx\n");
    // No file named by the part after the colon may appear.
    EXPECT_FALSE(fs::exists(In("b.xlsx")));
    EXPECT_FALSE(fs::exists(In("d.xlsx")));
}

// A book read while another handle held its file is not saved over that
// file after the holder let go, under whichever of the file's names (a
// linked folder gives it a second one) it was opened and saved.
TEST_F(WorkbookScripts, ABookReadWhileHeldIsNotSavedOverItUnderAnyName) {
    // The symlinked folder gives the book a second path to the same file.
    fs::create_directory(In("real"));
    fs::create_directory_symlink(In("real"), In("link"));
    Run("w = Excel(" + Q("real/book.xlsx") + "); w['A1'] = 'old'; w.Save; w.Close;");
    // The saved bytes are the reference the file must keep through every case.
    const std::string kept = ReadAll(In("real/book.xlsx"));
    // The script's Input is where the holder lets go.
    static platform::FileHold* holder = nullptr;
    // The previous hook is saved so it can be put back after the cases.
    const InputHookFn before = InputHook;
    // The hook lets go of the current hold when the script calls Input, after the book was opened
    // and changed but before SaveAs. It uses the static pointer because it captures nothing.
    InputHook = [](const std::string&) -> _VAR_* {
        holder->Release();
        return NewNilVar();
    };
    const struct {
        const char* opened;
        const char* saved;
    } cases[] = {{"link/book.xlsx", "real/book.xlsx"}, {"real/book.xlsx", "link/book.xlsx"},
                 {"link/book.xlsx", "link/book.xlsx"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.opened) + " saved as " + c.saved);
        platform::FileHold hold;
        // The hold is taken on the real path before each run, so the book is opened while its file
        // is in use.
        ASSERT_TRUE(hold.Take(In("real/book.xlsx")));
        holder = &hold;
        const std::string msg = Error("w = Excel(" + Q(c.opened) + "); w['A1'] = 'new'; Input('go'); w.SaveAs(" +
                                      Q(c.saved) + ");");
        EXPECT_TRUE(Has(msg, "the file was in use when the book was opened")) << msg;
        // The refused save leaves the file's bytes as they were.
        EXPECT_EQ(ReadAll(In("real/book.xlsx")), kept);
        // Every book is closed, so none stays open into the next case.
        Run("Excel.CloseAll;");
    }
    InputHook = before;
}

TEST_F(WorkbookScripts, RefusedSavesAndSheetsAreScriptErrors) {
    // Each refused save or sheet call must end the script with an error holding the given
    // fragment.
    struct Case {
        const char* what;
        std::string script;
        const char* says;
    } cases[] = {
        {"save as into a missing folder", "w.SaveAs('" + In("no/such/dir/x.xlsx") + "');", "cannot save"},
        {"save as .xls", "w.SaveAs(" + Q("old.xls") + ");", ".xls"},
        {"save as another open book", "o = Excel(" + Q("other.xlsx") + "); w.SaveAs(" + Q("other.xlsx") + ");",
         "another open book"},
        {"a sheet name taken", "w.AddList('" + kSheet2 + "');", "cannot add"},
        {"a sheet name not allowed", "w.AddList('a/b');", "cannot add"},
    };
    for (const Case& c : cases) {
        const std::string msg = Error("w = Excel(" + Q("e.xlsx") + "); " + c.script);
        EXPECT_TRUE(Has(msg, c.says)) << c.what << ": " << msg;
    }
    // The refused .xls save leaves no file behind.
    EXPECT_FALSE(fs::exists(In("old.xls")));
}

TEST_F(WorkbookScripts, SaveAndCloseRefusedByTheApplication) {
    // Method names put into refused_ are turned down by the application with "refused: name"
    // errors.
    UseRefusingApplication();
    // The book is made while nothing is refused, so its file exists for the later opens.
    Run("w = Excel(" + Q("lock.xlsx") + ");");
    refused_->insert("Save");
    EXPECT_TRUE(Has(Error("w = Excel(" + Q("lock.xlsx") + "); w.Save;"), "refused: Save"));
    refused_->insert("Close");
    EXPECT_TRUE(Has(Error("w = Excel(" + Q("lock.xlsx") + "); w.Close;"), "refused: Close"));
    // The value stays usable: the book is still open.
    refused_->clear();
    // With nothing refused the same book closes, and the value displays as closed.
    EXPECT_EQ(Body("w = Excel(" + Q("lock.xlsx") + "); w.Close; Output(w);"),
              "Excel(closed)\n");
}

TEST_F(WorkbookScripts, ClosedWorkbookFailsThroughEveryCopy) {
    // v is copied from w before the close, so every use below goes through a copy or repeats the
    // close.
    const std::string open = "w = Excel(" + Q("x.xlsx") + "); v = w; w.Close; ";
    for (const char* use : {"v.Name;", "v['A1'];", "v['A1'] = 1;", "v.B2 = 1;", "v.IsNull;", "v(2);", "v.<<;",
                            "v.EOF;", "v.SaveAs('y.xlsx');", "v.Format('A1');", "w.Close;", "v.Rows;"}) {
        // Each use, including member reads, cell writes, walking, saving, formatting and a second
        // Close, fails with the same message.
        EXPECT_TRUE(Has(Error(open + use), "Excel: workbook closed")) << use;
    }
    EXPECT_EQ(Body(open + "Output(v, ' ', w);"), "Excel(closed) Excel(closed)\n");
    // A closed value gives the machine's notice no record.
    Run(open + "Output(1);");
    EXPECT_EQ(LastExcelSheet(), "");
}

TEST_F(WorkbookScripts, AnIndexedTargetNamesItsSheet) {
    // After a numbered selection and a write, the record names the third sheet.
    Run("w = Excel(" + Q("l.xlsx") + "); w(3); w['A1'] = 1;");
    EXPECT_EQ(LastExcelSheet(), kSheet3);
}

// ---- faults of the creator ----

TEST_F(WorkbookScripts, AFileThatCannotBeOpenedIsLeftAlone) {
    // Each file's bytes are written first; opening them must fail with a message naming the file
    // both as shown and by its bare name, leave the bytes unchanged, print nothing and keep no
    // book in the list.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"damaged.xlsx", "not a workbook at all"},
        {"legacy.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(64, '\0')},
    };
    for (const Case& c : cases) {
        WriteAll(In(c.name), c.bytes);
        const std::string msg = Error("w = Excel(" + Q(c.name) + ");");
        EXPECT_TRUE(Has(msg, Shown(c.name))) << msg;
        EXPECT_TRUE(Has(msg, c.name)) << msg;
        EXPECT_EQ(ReadAll(In(c.name)), c.bytes);
        EXPECT_TRUE(Lines().empty());
    }
    EXPECT_EQ(Run("Output(Excel.List.Size);"), "0\n");
}

TEST_F(WorkbookScripts, ANewXlsWorkbookIsRefused) {
    // A new .xls book is refused before any file is made or any book is listed.
    EXPECT_TRUE(Has(Error("Excel(" + Q("new.xls") + ");"), ".xls workbooks are not supported"));
    EXPECT_FALSE(fs::exists(In("new.xls")));
    EXPECT_EQ(Run("Output(Excel.List.Size);"), "0\n");
}

TEST_F(WorkbookScripts, ANewBookThatCannotBeMadeSavesNothing) {
    // The first book is made while nothing is refused, which logs one SaveAs for its immediate
    // save.
    UseRefusingApplication();
    Run("o = Excel(" + Q("open.xlsx") + ");");
    refused_->insert("Add");
    const std::string msg = Error("w = Excel(" + Q("fresh.xlsx") + ");");
    EXPECT_TRUE(Has(msg, "Error for Excel")) << msg;
    EXPECT_TRUE(Has(msg, "refused: Add")) << msg;
    EXPECT_FALSE(fs::exists(In("fresh.xlsx")));
    // The refused Add never reached a save, so only the first book's SaveAs is in the log.
    EXPECT_EQ(std::count(log_->begin(), log_->end(), "SaveAs"), 1); // the first book's own
    // A new book that cannot be saved does not stay open either.
    refused_->clear();
    // With SaveAs refused the creator fails, and the list afterwards holds only open.xlsx, so the
    // unsaved book was not left open.
    refused_->insert("SaveAs");
    EXPECT_TRUE(Has(Error("w = Excel(" + Q("fresh.xlsx") + ");"), "refused: SaveAs"));
    refused_->clear();
    EXPECT_EQ(Run("Output(Excel.List.Join(','));"), "open.xlsx\n");
}

TEST_F(WorkbookScripts, NoApplicationStopsTheCall) {
    // The connector throws before any application exists.
    ExcelTools().SetConnector([]() -> std::shared_ptr<platform::AutomationObject> {
        throw platform::AutomationError("no server");
    });
    const std::string msg = Error("w = Excel(" + Q("none.xlsx") + "); Output('went on');");
    // The error carries both the creator's prefix and the connector's own text, the script prints
    // nothing after it and no file is made.
    EXPECT_TRUE(Has(msg, "Not connected for Excel;")) << msg;
    EXPECT_TRUE(Has(msg, "no server")) << msg;
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(fs::exists(In("none.xlsx")));
}

// ---- cell texts ----

TEST_F(WorkbookScripts, TextsTypedAsFormulasNumbersAndDates) {
    // Each text is written into A3 and read back as its type followed by its value.
    struct Case {
        const char* text;
        const char* reads;  // type and text read back
    } cases[] = {
        {"=SUM(A1:A2)", "NullNull"},  // nothing here calculates
        {"12,5", "Float12,5"},
        {"-3", "Float-3"},
        {"0,25", "Float0,25"},
        {"007", "String007"},
        {"12.5", "String12.5"},
        {"1 234", "String1 234"},
        {"31.12.2024", "Variant31.12.2024"},
        {"31.02.2024", "String31.02.2024"},
        {"1.2.2025 9:30", "Variant01.02.2025 9:30:00"},
        {"=", "String="},
        {"text", "Stringtext"},
    };
    // Comma decimals become floats while dot decimals and spaced digits stay texts. A formula
    // reads Null because nothing calculates, and a date text becomes a Variant only when the day
    // exists, with a time read back in a normalised form.
    for (const Case& c : cases) {
        EXPECT_EQ(Body("w = Excel(" + Q("t.xlsx") + "); w['A3'] = '" + c.text +
                      "'; v = w['A3']; Output(v.Type, v);"),
                  std::string(c.reads) + "\n")
            << c.text;
    }
}

TEST_F(WorkbookScripts, DateTextsIntoABookAnotherProgramSaved) {
    // Made from libreoffice_book.csv by
    // soffice --headless --infilter="CSV:44,34,76,1,,1033" --convert-to xlsx:
    // its default format is a General of the file's own (164), and B2
    // holds 50% in a percent format.
    fs::copy_file(PROJECT_SOURCE_DIR "/tests/libs/excel_objects/libreoffice_book.xlsx", In("lo.xlsx"));
    // Date texts go into cells of the other program's book and are saved, and the next run reopens
    // the file to read them.
    Run("w = Excel(" + Q("lo.xlsx") + "); w['C9'] = '01.02.2025'; w['B3'] = '02.02.2025'; w['B2'] = '03.02.2025';"
        "w.Save;");
    // C9 and B3 read back as dates, while B2, which keeps its percent format, reads back as a
    // plain float.
    EXPECT_EQ(Body("w = Excel(" + Q("lo.xlsx") + "); Output(w['C9'].Type, w['C9'], ' ', w['B3'].Type, w['B3'], ' ',"
                   "w['B2'].Type, w['B2']);"),
              "Variant01.02.2025 Variant02.02.2025 Float45691\n");
}

// ---- views over a workbook ----

TEST_F(WorkbookScripts, ViewsOverASheet) {
    // A1..C3 hold 1..9 by rows; D1 and D2 hold texts.
    const std::string fill = "w = Excel(" + Q("v.xlsx") +
                             "); for (r = 1, 3) for (c = 1, 3) { w.Position = r; w[c] = (r - 1) * 3 + c; }"
                             "w['D1'] = 'a'; w['D2'] = 'b';";
    // Each case runs after the fill and prints the result of its view. B2..C3 sums 5+6+8+9 = 28,
    // A2..2 is A2..B2 = 9, and columns B..C over every row give 33. A..C narrowed to rows 2..3
    // gives 39, and rows -1..-1 are the last used row 3, 7+8+9 = 24.
    struct Case {
        const char* what;
        std::string script;
        const char* out;
    } cases[] = {
        {"cell references bound columns and rows", "Output(w:['B2'..'C3'].Sum);", "28\n"},
        {"a reference and a column number", "Output(w:['A2'..2].Sum);", "9\n"},
        {"letters only take every row", "Output(w:['B'..'C'].AllRow.Sum);", "33\n"},
        {"columns from one slice, rows from the next", "v = w:['A'..'C']; v:[2..3]; Output(v.Sum);", "39\n"},
        {"negative rows count from the last used row", "Output(w:['A'..'C', -1..-1].Sum);", "24\n"},
        {"text cells join", "Output(w:['D1'..'D2'].Sum);", "ab\n"},
        {"a view of a temporary value", "Output(Excel(" + Q("v.xlsx") + "):['A1'..'A3'].Sum);", "12\n"},
        {"one value fills the block", "w:['E1'..'F2'] = 5; Output(w:['E1'..'F2'].Sum, ' ', w['F2']);", "20 5\n"},
        {"an array fills row by row", "w:['E1'..'F2'] = [1, 2, 3, 4]; Output(w['E1'], w['F1'], w['E2'], w['F2']);",
         "1234\n"},
        {"one view copies into another", "w:['E1'..'E3'] = w:['A1'..'A3']; Output(w['E1'], w['E2'], w['E3']);",
         "147\n"},
        {"the view's own sheet takes its writes",
         "v = w:['A1'..'B1']; w(2); v:[1] = 0; Output(w['A1'].Type, ' ', w(1)['A1'], w['B1'], w['C1']);",
         "Null 003\n"},
    };
    // In the last case the view stays on sheet 1 after w moves to sheet 2, so v:[1] = 0 zeroes A1
    // and B1 there. A1 on sheet 2 is Null, and sheet 1 reads 0, 0, 3.
    for (const Case& c : cases) EXPECT_EQ(Body(fill + c.script), c.out) << c.what;
}

// ---- format values ----

TEST_F(WorkbookScripts, FormatMembersAndTheirAliases) {
    // Each member is set through one format and read by its alias through a fresh format of the
    // same cell, so the value must come from the sheet. Colours read as index numbers, and
    // alignment and underline signs or words read as names; unknown words read as the fallback
    // shown, Center or None.
    struct Case {
        const char* member;
        const char* alias;
        const char* assigned;
        const char* reads;
    } cases[] = {
        {"Bold", "B", "true", "True"},
        {"Italic", "I", "true", "True"},
        {"Strike", "S", "true", "True"},
        {"FontName", "Familly", "'Arial'", "Arial"},
        {"FontSize", "Size", "14", "14"},
        {"FontColor", "Color", "'red'", "3"},
        {"BgColor", "BG", "'Yellow'", "6"},
        {"Align", "Align", "'<'", "Left"},
        {"Align", "Align", "'RIGHT'", "Right"},
        {"Align", "Align", "'middle'", "Center"},
        {"VAlign", "VAlign", "'^'", "Top"},
        {"VAlign", "VAlign", "'v'", "Bottom"},
        {"VAlign", "VAlign", "'x'", "Center"},
        {"UnderLine", "U", "'='", "Double"},
        {"UnderLine", "U", "'=='", "DoubleA"},
        {"UnderLine", "U", "'single'", "Single"},
        {"UnderLine", "U", "'--'", "SingleA"},
        {"UnderLine", "U", "'wavy'", "None"},
        {"Value", "Value", "42", "42"},
    };
    for (const Case& c : cases) {
        const std::string script = "w = Excel(" + Q("f.xlsx") + "); fm = w.Format('B2'); fm." +
                                   c.member + " = " + c.assigned + "; g = w.Format('B2'); Output(g." + c.alias +
                                   ");";
        EXPECT_EQ(Body(script), std::string(c.reads) + "\n") << c.member << " = " << c.assigned;
    }
}

// A1 alone gets the member first, then the whole A1..H1 gets another
// setting; the bottom border is chosen for the border members.
TEST_F(WorkbookScripts, FormatMembersAssignedOverMixedSettings) {
    // A1's bottom border gets the first setting alone, so A1..H1 is mixed when the range member is
    // read; after the range is assigned, both the range and H1 read the new value.
    struct Case {
        const char* member;
        const char* first;
        const char* assigned;
        const char* reads;
        const char* into;  // the type a mixed read fails to convert into
    } cases[] = {
        {"Bold", "true", "true", "True", "Boolean"},
        {"B", "true", "false", "False", "Boolean"},
        {"Italic", "true", "true", "True", "Boolean"},
        {"I", "true", "true", "True", "Boolean"},
        {"Strike", "true", "true", "True", "Boolean"},
        {"S", "true", "true", "True", "Boolean"},
        {"FontName", "'Tahoma'", "'Courier New'", "Courier New", "String"},
        {"Familly", "'Tahoma'", "'Courier New'", "Courier New", "String"},
        {"FontSize", "14", "9", "9", "Double"},
        {"Size", "14", "9", "9", "Double"},
        {"FontColor", "'red'", "'blue'", "5", "Integer"},
        {"Color", "'red'", "'blue'", "5", "Integer"},
        {"BgColor", "'red'", "'yellow'", "6", "Integer"},
        {"BG", "'red'", "'yellow'", "6", "Integer"},
        {"Align", "'<'", "'>'", "Right", "Integer"},
        {"VAlign", "'^'", "'v'", "Bottom", "Integer"},
        {"UnderLine", "'='", "'-'", "Single", "Integer"},
        {"U", "'='", "'-'", "Single", "Integer"},
        {"BorderStyle", "'='", "'-'", "Single", "Integer"},
        {"Line", "'='", "'-'", "Single", "Integer"},
        {"BorderColor", "'red'", "'blue'", "5", "Integer"},
        {"LineColor", "'red'", "'blue'", "5", "Integer"},
        {"BorderWeight", "'thick'", "'medium'", "Medium", "Integer"},
        {"Weight", "'thick'", "'medium'", "Medium", "Integer"},
    };
    for (const Case& c : cases) {
        const std::string m = c.member;
        const std::string mixed = "w = Excel(" + Q(m + ".xlsx") + "); a = w.Format('A1'); a('bottom'); a." + m +
                                  " = " + c.first + "; ff = w.Format('A1', 'H1'); ff('bottom');";
        // Reading the mixed member, alone or for a compound assignment, fails.
        const std::string error = std::string("Could not convert variant of type (Null) into type (") + c.into + ")";
        // A bare member statement and a compound assignment also read the member, so all three
        // fail on the mixed Null.
        for (const std::string& use : {"Output(ff." + m + ");", "ff." + m + ";", "ff." + m + " += 1;"})
            EXPECT_TRUE(Has(Error(mixed + use), error)) << m << ": " << use;
        EXPECT_EQ(Body(mixed + "ff." + m + " = " + c.assigned + "; g = w.Format('A1', 'H1'); g('bottom');"
                       "h = w.Format('H1'); h('bottom'); Output(g." + m + ", ' ', h." + m + ");"),
                  std::string(c.reads) + " " + c.reads + "\n")
            << m;
    }
    // The form of the main job: the member of a format made in the same statement.
    EXPECT_EQ(Body("w = Excel(" + Q("m.xlsx") + "); w.Format('A1').Bold = true; w.Format('A1', 'H1').Bold = true;"
                   "Output(w.Format('A1', 'H1').Bold);"),
              "True\n");
}

TEST_F(WorkbookScripts, FormatBordersByEdgeWord) {
    // LineColor is set to red before each Line and Weight, and all three are read back. Unknown or
    // empty weights read as Thin, and line signs read as their style names.
    struct Case {
        const char* line;
        const char* weight;
        const char* reads;  // Line, Weight, LineColor
    } cases[] = {
        {"'Single'", "'thick'", "Single Thick 3"},
        {"'-'", "'medium'", "Single Medium 3"},
        {"'--'", "'hairline'", "Dash HairLine 3"},
        {"'-.'", "'thin'", "DashDot Thin 3"},
        {"'-..'", "'other'", "DashDotDot Thin 3"},
        {"'.'", "''", "Dot Thin 3"},
        {"'double'", "'thin'", "Double Thin 3"},
        {"'=-'", "'thin'", "SlantDashDot Thin 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Body("w = Excel(" + Q("b.xlsx") + "); fm = w.Format('B2', 'C3'); fm('BOTTOM');"
                      "fm.LineColor = 'red'; fm.Line = " + std::string(c.line) + "; fm.Weight = " + c.weight +
                      "; Output(fm.Line, ' ', fm.Weight, ' ', fm.LineColor);"),
                  std::string(c.reads) + "\n")
            << c.line;
    }
    // A fresh format reads no line, a hairline weight and the -4105 colour index. Before any edge
    // is chosen, setting Line still reads None; an unknown edge word keeps the edge chosen before
    // it. Clear drops the choice but not the drawn top line, which reads again after fm('top').
    // Lower-case line is a different member that keeps its own text.
    EXPECT_EQ(Body("w = Excel(" + Q("b.xlsx") +
                  "); fm = w.Format('B2'); Output(fm.Line, ' ', fm.Weight, ' ', fm.LineColor);"
                  "fm.Line = 'single'; Output(fm.Line);"
                  "fm('top'); fm.Line = 'dot'; fm('nowhere'); Output(fm.Line);"
                  "fm.Clear; fm('nowhere'); Output(fm.Line); fm('top'); Output(fm.Line); fm.Line = ''; Output(fm.Line);"
                  "fm.line = 'double'; Output(fm.Line, ' ', fm.line);"),
              "None HairLine -4105\nNone\nDot\nNone\nDot\nNone\nNone double\n");
}

TEST_F(WorkbookScripts, FormatColoursByNameNumberOrAutomatic) {
    struct Case {
        const char* text;
        const char* index;
    } cases[] = {
        {"black", "1"},      {"white", "2"},     {"Red", "3"},       {"green", "4"},     {"blue", "5"},
        {"yellow", "6"},     {"purpure", "7"},   {"aqua", "8"},      {"darkred", "9"},   {"darkgreen", "10"},
        {"darkblue", "11"},  {"olive", "12"},    {"DarkPunk", "13"}, {"teal", "14"},     {"lightgray", "15"},
        {"gray", "16"},      {"15", "15"},       {"40", "40"},       {"0", "-4105"},     {"41", "-4105"},
        {"257", "1"},        {"pink", "-4105"},  {"", "-4105"},
    };
    for (const Case& c : cases) {
        // The automatic fill is no fill, which reads as its own value.
        const std::string fill = std::string(c.index) == "-4105" ? "-4142" : c.index;
        EXPECT_EQ(Body("w = Excel(" + Q("k.xlsx") + "); fm = w.Format('A1'); fm.BG = '" + c.text +
                      "'; fm.Color = '" + c.text + "'; Output(fm.BG, ' ', fm.Color);"),
                  fill + " " + c.index + "\n")
            << c.text;
    }
    // A cell never formatted reads the same no-fill value.
    EXPECT_EQ(Body("w = Excel(" + Q("k.xlsx") + "); Output(w.Format('D9').BG);"), "-4142\n");
}

TEST_F(WorkbookScripts, FormatMergeValueAndClose) {
    // The merged range's Value reads as a Variant while A1 alone reads its text. Closing fm closes
    // its copy g too, and the display shows the closed state.
    EXPECT_EQ(Body("w = Excel(" + Q("g.xlsx") +
                  "); w['A1'] = 'head'; fm = w.Format('A1', 'C1'); fm.Merge = true;"
                  "Output(fm.Value.Type, ' ', w.Format('A1').Value);"
                  "g = fm; fm.Close; Output(fm);"),
              "Variant head\nExcel>Format(closed)\n");
    // Every use of a closed format fails, even an unknown member or Clear.
    for (const char* use : {"g.Bold;", "g.Bold = true;", "g('top');", "g.Close;", "g.anything;", "fm.Clear;"})
        EXPECT_TRUE(Has(Error("w = Excel(" + Q("g.xlsx") + "); fm = w.Format('A1'); g = fm; fm.Close; " + use),
                        "Excel>Format: format closed"))
            << use;
    // A text that is no range fails with a message quoting it.
    EXPECT_TRUE(Has(Error("w = Excel(" + Q("g.xlsx") + "); w.Format('not a range');"), "no range 'not a range'"));
    // Closing the workbook makes its formats fail as well.
    EXPECT_TRUE(Has(Error("w = Excel(" + Q("g.xlsx") + "); fm = w.Format('A1'); w.Close; fm.Bold = true;"), "closed"));
}

}  // namespace
