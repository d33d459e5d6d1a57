/*
 * Checks TExcelTools' selection chain, where Narrow picks a book and then a sheet and each
 * operation works on that selection or, with none, on the active book and sheet. After most
 * operations ResetPending is set, so the next Narrow starts again from nothing instead of
 * narrowing inside the old selection. Failures either clear Ok and fill LastError or, for
 * unguarded Narrow calls, propagate as errors that the tests catch with ErrorOf. The Layer fixture
 * supplies connected tools and the call log, and TwoBooks adds two books, the second of them
 * active.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "libs/excel/excel_format.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/libs/excel/layer_fixture.h"
#include "tests/support/temp_folder.h"

using namespace platform::literals;
using namespace layertest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

using testsupport::TempFolder;

// Two new books; the second is the active one.
struct TwoBooks : Layer {
    TwoBooks() {
        tools.AddBook();
        tools.AddBook();
        Calls();
    }
};

}  // namespace

TEST(ExcelTools, WithoutTheApplicationEverythingFails) {
    // The factory throws during Connect, so AppRef stays null. Every later call then fails:
    // BookCount gives -1, GetRangeValue returns an Int8 zero and clears Ok, and Narrow throws.
    TExcelTools tools([]() -> std::shared_ptr<platform::AutomationObject> {
        throw platform::AutomationError("Cannot start the application");
    });
    EXPECT_FALSE(tools.Connect());
    EXPECT_TRUE(tools.AppRef.IsNull());
    EXPECT_EQ(tools.LastError, "Cannot start the application");
    EXPECT_EQ(tools.BookCount(), -1);
    EXPECT_FALSE(tools.OpenBook("book.xlsx"));
    EXPECT_EQ(ErrorOf([&] { tools.Narrow(S(kBook1)); }), "Invalid variant operation");
    Variant v = tools.GetRangeValue("A1");
    EXPECT_EQ(v.Kind(), VarKind::Int8);
    EXPECT_EQ(v.IntValue(), 0);
    EXPECT_FALSE(tools.Ok);
}

// Connect sends no setup calls. IsVisible is a cached flag that only SetVisible changes, with a
// single put.
TEST(ExcelTools, ConnectSetsNothingAndVisibilityIsAFlag) {
    Layer l;
    EXPECT_TRUE(l.tools.Ok);
    EXPECT_THAT(l.Calls(), IsEmpty());
    EXPECT_FALSE(l.tools.IsVisible);
    l.tools.SetVisible(true);
    EXPECT_THAT(l.Calls(), ElementsAre("put visible(True)"));
    EXPECT_TRUE(l.tools.IsVisible);
}

TEST(ExcelTools, ChainsSelectBookThenSheet) {
    TwoBooks l;
    // The value put as an integer reads back as a double, 7.0.
    l.At(kBook1, Sheet(2)).SetRangeValue("B5", I(7));
    EXPECT_TRUE(l.tools.ResetPending);
    Variant v = l.At(kBook1, Sheet(2)).GetRangeValue("B5");
    EXPECT_TRUE(v == Variant::FromDouble(7));
    // The value read left the reset pending: the next chain starts afresh.
    l.Calls();
    EXPECT_EQ(l.tools.Narrow(S(kBook2)).GetName(), kBook2);
    EXPECT_THAT(l.Calls(), ElementsAre("get Workbooks(" + kBook2 + ")", "call Name"));
    // B5 is empty in the other sheets, so the write reached only Book1's second sheet.
    EXPECT_TRUE(l.At(kBook2, Sheet(1)).GetRangeValue("B5").IsEmpty());
    EXPECT_TRUE(l.At(kBook1, Sheet(1)).GetRangeValue("B5").IsEmpty());
}

// Asking a book selection for a range fails: the Range lookup is refused and recorded in
// LastError.
TEST(ExcelTools, RangeOfABookWithoutSheetFails) {
    TwoBooks l;
    Variant v = l.tools.Narrow(S(kBook1)).GetRangeValue("B5");
    EXPECT_EQ(v.Kind(), VarKind::Int8);
    EXPECT_FALSE(l.tools.Ok);
    EXPECT_THAT(l.tools.LastError, HasSubstr("Range"));
}

// With nothing selected, operations fall to the active book's active sheet. Book2 starts active,
// and activating Book1 moves the target.
TEST(ExcelTools, NothingSelectedMeansTheActiveSheet) {
    TwoBooks l;
    l.At(kBook2, Sheet(1)).SetRangeValue("A1", S("active"));
    l.tools.Reset();
    EXPECT_TRUE(l.tools.GetRangeValue("A1") == S("active"));
    l.tools.Narrow(S(kBook1)).ActivateBook();
    EXPECT_TRUE(l.tools.GetRangeValue("A1").IsEmpty());
}

// Narrow catches nothing: an unknown name propagates its error and clears the whole selection,
// including a book chosen by an earlier Narrow.
TEST(ExcelTools, UnguardedSelectionsPassTheirErrorsAndLeaveNothingSelected) {
    TwoBooks l;
    EXPECT_EQ(ErrorOf([&] { l.tools.Narrow(S("none.xlsx")); }), "Invalid index");
    EXPECT_FALSE(l.tools.BookSelected());
    l.tools.Narrow(S(kBook1));
    EXPECT_EQ(ErrorOf([&] { l.tools.Narrow(S("none")); }), "Invalid index");
    // A failed sheet leaves no stale book behind.
    EXPECT_FALSE(l.tools.BookSelected());
    EXPECT_FALSE(l.tools.SheetSelected());
    l.tools.Narrow(S(kBook1));
    EXPECT_EQ(l.tools.GetName(), kBook1);
}

// Indexes are 1-based, and an out-of-range index returns "" and clears Ok. A pending reset leaves
// BookSelected true until the next Narrow applies it, and GetName with nothing selected returns
// "". For a new, unsaved book, BookFullName matches its name.
TEST(ExcelTools, NamesCountsAndIndexes) {
    TwoBooks l;
    EXPECT_EQ(l.tools.BookCount(), 2);
    EXPECT_EQ(l.tools.BookNameByIndex(2), kBook2);
    EXPECT_TRUE(l.tools.ResetPending);
    EXPECT_EQ(l.tools.BookNameByIndex(3), "");
    EXPECT_FALSE(l.tools.Ok);
    EXPECT_EQ(l.tools.Narrow(S(kBook1)).SheetCount(), 3);
    EXPECT_EQ(l.tools.Narrow(S(kBook1)).SheetNameByIndex(3), Sheet(3));
    EXPECT_EQ(l.tools.Narrow(S(kBook1)).SheetNameByIndex(99), "");
    EXPECT_FALSE(l.tools.Ok);
    EXPECT_TRUE(l.tools.ResetPending);
    EXPECT_TRUE(l.tools.BookSelected());
    l.tools.Narrow(S(kBook2));  // starts from a reset selection
    EXPECT_EQ(l.tools.GetName(), kBook2);
    EXPECT_EQ(l.tools.Narrow(S(kBook1)).Narrow(S(Sheet(2))).GetName(), Sheet(2));
    EXPECT_EQ(l.tools.GetName(), "");  // nothing selected
    EXPECT_EQ(l.tools.Narrow(S(kBook1)).BookFullName(), kBook1);
    EXPECT_EQ(l.tools.BookFullName(), "");
}

TEST(ExcelTools, LastUsedRowAndColumn) {
    TwoBooks l;
    // An empty sheet still reports row 1.
    EXPECT_EQ(l.At(kBook1, Sheet(1)).LastRow(), 1);
    l.At(kBook1, Sheet(1)).SetRangeValue("D40", I(1));
    l.Calls();
    EXPECT_EQ(l.At(kBook1, Sheet(1)).LastRow(), 40);
    // Unlike the operations above, LastRow and LastColumn clear the selection at once instead of
    // leaving the reset pending.
    EXPECT_FALSE(l.tools.BookSelected());
    EXPECT_EQ(l.At(kBook1, Sheet(1)).LastColumn(), 4);
    EXPECT_FALSE(l.tools.BookSelected());
    Log calls = l.Calls();
    ASSERT_GE(calls.size(), 3u);
    // The last column is read from the last special cell of the sheet's Cells, as the final three
    // calls show.
    EXPECT_THAT(std::vector<std::string>(calls.end() - 3, calls.end()),
                ElementsAre("call Cells", "call SpecialCells(11,)", "call Column"));
}

// Copy and paste within a sheet, cut on one sheet and paste on another, then clearing a two-corner
// block. The refused address C0 stops at the Range get and clears Ok.
TEST(ExcelTools, ClipboardAndClearing) {
    TwoBooks l;
    l.At(kBook1, Sheet(1)).SetRangeValue("A1", I(3));
    l.At(kBook1, Sheet(1)).SetRangeValue("A2", I(4));
    l.At(kBook1, Sheet(1)).CopyRange("A1");
    l.At(kBook1, Sheet(1)).PasteRange("C1");
    EXPECT_TRUE(l.At(kBook1, Sheet(1)).GetRangeValue("C1") == Variant::FromDouble(3));
    l.At(kBook1, Sheet(1)).CutRange2("A1", "A2");
    l.At(kBook1, Sheet(2)).PasteRange("E1");
    EXPECT_TRUE(l.At(kBook1, Sheet(1)).GetRangeValue("A2").IsEmpty());
    EXPECT_TRUE(l.At(kBook1, Sheet(2)).GetRangeValue("E2") == Variant::FromDouble(4));
    l.At(kBook1, Sheet(2)).ClearRange2("E1", "E2");
    EXPECT_TRUE(l.At(kBook1, Sheet(2)).GetRangeValue("E2").IsEmpty());
    l.Calls();
    l.At(kBook1, Sheet(2)).ClearRange("C0");  // refused at the range: nothing further
    EXPECT_FALSE(l.tools.Ok);
    EXPECT_EQ(l.Calls().back(), "get Range(C0)");
}

// SaveAs is sent between DisplayAlerts False and True; a save to a missing folder returns false
// after attempting the SaveAs. CloseBook with nothing selected closes the active book, and
// CloseAll leaves zero books. Quit sends only the alerts put and Quit, after which BookCount is -1
// while AppRef is kept.
TEST(ExcelTools, SavingClosingAndQuittingAreBracketedByAlerts) {
    TempFolder dir;
    TwoBooks l;
    std::string path = dir.File("out.xlsx");
    EXPECT_TRUE(l.tools.Narrow(S(kBook1)).SaveBookAs(path));
    EXPECT_THAT(l.Calls(), ElementsAre("get Workbooks(" + kBook1 + ")", "put DisplayAlerts(False)",
                                       "call SaveAs(" + path + ")", "put DisplayAlerts(True)"));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(l.tools.Narrow(S("out.xlsx")).SaveBookAs(dir.File("no/folder.xlsx")));
    EXPECT_EQ(l.Calls().back(), "call SaveAs(" + dir.File("no/folder.xlsx") + ")");
    EXPECT_FALSE(platform::InvokeOn(l.tools.AppRef, "DisplayAlerts", CallKind::Get).BoolValue());
    EXPECT_TRUE(l.tools.Narrow(S("out.xlsx")).SaveBook());
    EXPECT_TRUE(l.tools.CloseBook());  // the active book: Книга2
    EXPECT_EQ(l.tools.BookCount(), 1);
    EXPECT_TRUE(l.tools.OpenBook(path));
    EXPECT_TRUE(l.tools.AddBook());
    EXPECT_TRUE(l.tools.CloseAll());
    EXPECT_EQ(l.tools.BookCount(), 0);
    l.Calls();
    EXPECT_TRUE(l.tools.Quit());
    EXPECT_THAT(l.Calls(), ElementsAre("put DisplayAlerts(False)", "call Quit"));
    EXPECT_EQ(l.tools.BookCount(), -1);
    EXPECT_FALSE(l.tools.AppRef.IsNull());
}

// AddSheet puts the new sheet at index 1. A name the application refuses returns false but still
// adds a sheet, so 3 + 2 = 5. DeleteSheet finds "renamed" regardless of case and fails the second
// time, and SetName on a book selection throws.
TEST(ExcelTools, SheetsAddedRenamedAndDeleted) {
    TwoBooks l;
    const std::string totals{"Итоги"_cp1251};
    EXPECT_TRUE(l.tools.Narrow(S(kBook1)).AddSheet(totals));
    EXPECT_EQ(l.tools.Narrow(S(kBook1)).SheetNameByIndex(1), totals);
    // A name the program refuses: the sheet stays with its default name.
    EXPECT_FALSE(l.tools.Narrow(S(kBook1)).AddSheet("bad/name"));
    EXPECT_EQ(l.tools.Narrow(S(kBook1)).SheetCount(), 5);
    l.At(kBook1, Sheet(2)).SetName("Renamed");
    EXPECT_EQ(l.tools.Narrow(S(kBook1)).SheetNameByIndex(4), "Renamed");
    EXPECT_TRUE(l.tools.Narrow(S(kBook1)).DeleteSheet(S("renamed")));
    EXPECT_EQ(l.tools.Narrow(S(kBook1)).SheetCount(), 4);
    EXPECT_FALSE(l.tools.Narrow(S(kBook1)).DeleteSheet(S("renamed")));
    EXPECT_NE(ErrorOf([&] { l.tools.Narrow(S(kBook1)).SetName("other"); }), "<no error>");
}

// With nothing selected, the activations send nothing. SelectActiveSheet and SelectActiveBook
// narrow to what is active, here Book1 with its third sheet.
TEST(ExcelTools, ActivatingNeedsASelection) {
    TwoBooks l;
    l.tools.ActivateBook();
    l.tools.ActivateSheet();
    EXPECT_THAT(l.Calls(), IsEmpty());
    l.At(kBook1, Sheet(3)).ActivateSheet();
    EXPECT_EQ(l.Calls().back(), "call Select");
    l.tools.SelectActiveSheet();
    EXPECT_EQ(l.tools.GetName(), Sheet(3));
    l.tools.SelectActiveBook();
    EXPECT_EQ(l.tools.GetName(), kBook1);
}

// A failed open reports the file as damaged and leaves its bytes untouched; FileExists is static
// and needs no application.
TEST(ExcelTools, AFileThatFailedToOpenIsThereToBeSpared) {
    TempFolder dir;
    std::string path = dir.File("broken.xlsx");
    std::ofstream(path, std::ios::binary) << "not a workbook";
    Layer l;
    EXPECT_FALSE(l.tools.OpenBook(path));
    EXPECT_THAT(l.tools.LastError, HasSubstr("damaged"));
    EXPECT_TRUE(TExcelTools::FileExists(path));
    EXPECT_FALSE(TExcelTools::FileExists(dir.File("missing.xlsx")));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a workbook");
}

// A report made before a sink is set is dropped, not queued: the sink later sees only the second
// text.
TEST(ExcelTools, NoticesGoToTheSinkWhenThereIsOne) {
    Layer l;
    l.tools.Report("dropped");
    std::vector<std::string> seen;
    l.tools.SetMessageSink([&](const std::string& t) { seen.push_back(t); });
    l.tools.Report("Opening Excel: a.xlsx");
    EXPECT_THAT(seen, ElementsAre("Opening Excel: a.xlsx"));
}
