#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"
#include "platform/locale/number_text.h"
#include "platform/workbook/variant_block.h"
#include "tests/platform/workbook/stand_in.h"

using namespace platform::literals;
using namespace wbtest;
using platform::AutomationError;
using platform::VariantBlock;

namespace {

// An application with one new book; returns its first sheet.
struct Fixture {
    // Members are built in declaration order, so book and sheet rely on app coming first.
    Ref app = NewApp();
    Ref book = app.Get("Workbooks").Call("Add");
    Ref sheet = book.Get("Sheets", {I(1)});
    // Takes any address text the tests use, such as "A1", "A1:B2", "B:C" or "3:3".
    Ref Range(const std::string& a) const { return sheet.Get("Range", {S(a)}); }
};

}  // namespace

TEST(StandIn, CreatesOnlyTheSpreadsheetApplication) {
    EXPECT_NE(platform::CreateAutomationObject("excel.application"), nullptr);
    // Any other class string fails with the message shown.
    EXPECT_EQ(ErrorOf([] { platform::CreateAutomationObject("Word.Application"); }), "Invalid class string");
}

TEST(StandIn, CallsOnWhatIsNoObjectFail) {
    // A string, null, empty or null-object value has no members, so invoking anything on it fails.
    for (const Variant& v : {S("str"), Variant::Null(), Variant(), Variant::FromObject(nullptr)})
        EXPECT_EQ(ErrorOf([&] { platform::InvokeOn(v, "Name", CallKind::Method); }), "Invalid variant operation");
    Fixture f;
    // An unknown member on a real object gives a message that names the member.
    EXPECT_EQ(ErrorOf([&] { f.book.Call("Frobnicate"); }),
              "Method 'Frobnicate' not supported by automation object");
}

TEST(StandIn, MembersMatchWithoutLetterCase) {
    Ref app = NewApp();
    app.Put("visible", B(true));
    EXPECT_TRUE(app.Get("Visible").V().BoolValue());
    app.Get("WorkBooks").Call("add");
    EXPECT_EQ(app.Get("workbooks").Call("COUNT").Int(), 1);
    EXPECT_TRUE(app.Get("DisplayAlerts").V().BoolValue());
}

TEST(StandIn, NewBooksAndSheetsGetDefaultNames) {
    Ref app = NewApp();
    Ref b1 = app.Get("Workbooks").Call("Add");
    Ref b2 = app.Get("Workbooks").Call("Add");
    EXPECT_EQ(b1.Get("Name").Text(), kBook1);
    EXPECT_EQ(b2.Get("Name").Text(), "Книга2"_cp1251);
    EXPECT_EQ(app.Get("ActiveWorkbook").Get("Name").Text(), b2.Get("Name").Text());
    Ref sheets = b1.Get("Sheets");
    ASSERT_EQ(sheets.Get("Count").Int(), 3);
    // A new book has three sheets, named kSheet followed by 1 to 3.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(sheets.Get("Item", {I(i)}).Get("Name").Text(), kSheet + std::to_string(i));
    // A new sheet goes before the active one and becomes active.
    sheets.Get("Item", {I(2)}).Call("Select");
    // Sheet 2 was selected, so the added sheet 4 takes position 2 and becomes active, and the old
    // sheet 2 moves to position 3.
    Ref added = sheets.Call("Add");
    EXPECT_EQ(added.Get("Name").Text(), kSheet + "4");
    EXPECT_EQ(sheets.Get("Item", {I(2)}).Get("Name").Text(), kSheet + "4");
    EXPECT_EQ(b1.Get("ActiveSheet").Get("Name").Text(), kSheet + "4");
    EXPECT_EQ(sheets.Get("Item", {I(3)}).Get("Name").Text(), kSheet + "2");
}

TEST(StandIn, BookAndSheetNamesMatchWithoutCase) {
    Fixture f;
    f.sheet.Put("Name", S(kData));
    // Names match in either letter case, Cyrillic included; an unknown name, or a book index past
    // the count, gives Invalid index.
    EXPECT_EQ(f.book.Get("Sheets", {S(std::string("ДАННЫЕ"_cp1251))}).Get("Name").Text(), kData);
    EXPECT_EQ(f.app.Get("Workbooks", {S(std::string("книга1"_cp1251))}).Get("Name").Text(), kBook1);
    EXPECT_EQ(ErrorOf([&] { f.book.Get("Sheets", {S("Nothing")}); }), "Invalid index");
    EXPECT_EQ(ErrorOf([&] { f.app.Get("Workbooks", {I(2)}); }), "Invalid index");
}

// Keys asked again and again, by each way to a sheet and to a book, give
// what they name at the time of the call: after renames, deletions and
// closes as on the first call.
TEST(StandIn, KeysNameWhatIsThereAtEachCall) {
    const std::vector<std::pair<const char*, std::function<Ref(const Fixture&, const Variant&)>>> sheetWays = {
        {"book.Sheets(key)", [](const Fixture& f, const Variant& k) { return f.book.Get("Sheets", {k}); }},
        {"Sheets.Item(key)", [](const Fixture& f, const Variant& k) { return f.book.Get("Sheets").Get("Item", {k}); }},
        {"app.Sheets(key)", [](const Fixture& f, const Variant& k) { return f.app.Get("Sheets", {k}); }},
    };
    // Each way to a sheet gets a fresh Fixture, so the renames and deletions of one pass do not
    // carry into the next.
    for (const auto& [way, sheetOf] : sheetWays) {
        Fixture f;
        auto a1 = [&](const Variant& key) { return sheetOf(f, key).Get("Range", {S("A1")}); };
        for (int i = 1; i <= 3; ++i) a1(I(i)).Put("Value", S("s" + std::to_string(i)));
        // Names are asked again and in mixed order, and each time they must still find their own
        // sheet.
        for (int i : {1, 1, 2, 1, 3, 3})
            EXPECT_EQ(a1(S(kSheet + std::to_string(i))).Get("Value").Text(), "s" + std::to_string(i)) << way;
        // Once sheet 1 is renamed away and sheet 2 takes its old name, that name finds sheet 2's
        // cell ("s2") and the old sheet 2 name no longer exists.
        sheetOf(f, S(kSheet + "1")).Put("Name", S(kData));
        sheetOf(f, S(kSheet + "2")).Put("Name", S(kSheet + "1"));
        EXPECT_EQ(a1(S(kSheet + "1")).Get("Value").Text(), "s2") << way;
        EXPECT_EQ(a1(S(kData)).Get("Value").Text(), "s1") << way;
        EXPECT_EQ(ErrorOf([&] { sheetOf(f, S(kSheet + "2")); }), "Invalid index") << way;
        Ref first = sheetOf(f, I(1));
        // A Ref to a deleted sheet fails when used, and index 1 now gives the former sheet 2.
        first.Call("Delete");
        EXPECT_EQ(ErrorOf([&] { first.Get("Name"); }), "The sheet has been deleted") << way;
        EXPECT_EQ(a1(I(1)).Get("Value").Text(), "s2") << way;
        EXPECT_EQ(ErrorOf([&] { sheetOf(f, S(kData)); }), "Invalid index") << way;
    }
    const std::vector<std::pair<const char*, std::function<Ref(const Fixture&, const Variant&)>>> bookWays = {
        {"app.Workbooks(key)", [](const Fixture& f, const Variant& k) { return f.app.Get("Workbooks", {k}); }},
        {"Workbooks.Item(key)",
         [](const Fixture& f, const Variant& k) { return f.app.Get("Workbooks").Get("Item", {k}); }},
    };
    const std::string book2{"Книга2"_cp1251};
    for (const auto& [way, bookOf] : bookWays) {
        Fixture f;
        f.app.Get("Workbooks").Call("Add");
        // A second book is added so that both names can be asked in turn.
        for (const std::string& name : {kBook1, book2, kBook1, kBook1, book2})
            EXPECT_EQ(bookOf(f, S(name)).Get("Name").Text(), name) << way;
        Ref first = bookOf(f, S(kBook1));
        // After Close the closed book's name is no longer found, and index 1 now gives book2.
        first.Call("Close");
        EXPECT_EQ(ErrorOf([&] { first.Get("Name"); }), "The workbook has been closed") << way;
        EXPECT_EQ(ErrorOf([&] { bookOf(f, S(kBook1)); }), "Invalid index") << way;
        EXPECT_EQ(bookOf(f, I(1)).Get("Name").Text(), book2) << way;
    }
}

// Ranges of one sheet asked for one after another, some let go at once and
// some held, each held one staying on its own cells.
TEST(StandIn, HeldRangesKeepTheirCells) {
    Fixture f;
    std::vector<std::pair<Ref, std::string>> held;
    // Cells in columns B and D are kept as Refs, while ranges of the same sheet are made and
    // dropped between them.
    for (int i = 1; i <= 5; ++i) {
        f.sheet.Get("Cells", {I(i), I(1)}).Put("Value", D(i));
        held.emplace_back(f.sheet.Get("Cells", {I(i), I(2)}), "B" + std::to_string(i));
        f.Range("C" + std::to_string(i)).Put("Value", D(-i));
        held.emplace_back(f.Range("D" + std::to_string(i)), "D" + std::to_string(i));
    }
    // Writing through every held Ref only after all of them were made shows that none was moved to
    // another cell by the later requests.
    for (const auto& [range, address] : held) range.Put("Value", S(address));
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(f.Range("A" + n).Get("Value").V().AsDouble(), i);
        EXPECT_EQ(f.Range("B" + n).Get("Value").Text(), "B" + n);
        EXPECT_EQ(f.Range("C" + n).Get("Value").V().AsDouble(), -i);
        EXPECT_EQ(f.Range("D" + n).Get("Value").Text(), "D" + n);
    }
}

TEST(StandIn, SheetNamesThatAreRefused) {
    Fixture f;
    const std::string longest(31, 'x');
    // 31 characters is the longest name accepted.
    f.sheet.Put("Name", S(longest));
    EXPECT_EQ(f.sheet.Get("Name").Text(), longest);
    // Each of these names is refused and leaves the 31-character name in place: more than 31
    // characters, the listed punctuation, empty text, a leading apostrophe, and the last 1251
    // name.
    for (const std::string& bad : {std::string(32, 'x'), std::string("a[b"), std::string("a]b"), std::string("a:b"),
                                   std::string("a*b"), std::string("a?b"), std::string("a/b"), std::string("a\\b"),
                                   std::string(""), std::string("'quoted"), std::string("лист2"_cp1251)}) {
        // Only the refusal is checked, so any message other than "<no error>" passes.
        EXPECT_NE(ErrorOf([&] { f.sheet.Put("Name", S(bad)); }), "<no error>") << bad;
        EXPECT_EQ(f.sheet.Get("Name").Text(), longest);
    }
    // The sheet may take its own name in another case.
    f.sheet.Put("Name", S(std::string(31, 'X')));
    // Renaming the sheet to its own name in another case is accepted.
    EXPECT_EQ(f.sheet.Get("Name").Text(), std::string(31, 'X'));
}

TEST(StandIn, ValuesComeBackAsTheProgramGivesThem) {
    Fixture f;
    double day = *platform::EncodeDate(2024, 2, 29);
    struct Case {
        Variant in;
        VarKind kind;
        Variant out;
    } cases[] = {
        {I(42), VarKind::Double, D(42)},
        {Variant::FromInt(-7, VarKind::Int8), VarKind::Double, D(-7)},
        {D(2.5), VarKind::Double, D(2.5)},
        {Variant::FromCurrency(125000), VarKind::Double, D(12.5)},
        {S(std::string("Привет"_cp1251)), VarKind::String, S(std::string("Привет"_cp1251))},
        {B(true), VarKind::Bool, B(true)},
        {Variant::FromDate(day), VarKind::Date, Variant::FromDate(day)},
        {Variant::FromDate(day + 0.75), VarKind::Date, Variant::FromDate(day + 0.75)},
        {S(""), VarKind::Empty, Variant()},
        {Variant::Null(), VarKind::Empty, Variant()},
        {Variant(), VarKind::Empty, Variant()},
    };
    // Each case first writes "previous", so an empty result shows the write cleared the cell
    // rather than never landing.
    for (const Case& c : cases) {
        Ref cell = f.Range("B2");
        cell.Put("Value", S("previous"));
        cell.Put("Value", c.in);
        // The value is read back through Cells(2, 2), a second route to B2.
        Variant back = f.sheet.Get("Cells", {I(2), I(2)}).Get("Value").V();
        // Integers and currency come back as doubles, while strings, booleans and dates keep their
        // kind; an empty string, null and empty all clear the cell.
        EXPECT_EQ(back.Kind(), c.kind) << c.in.ToText();
        EXPECT_TRUE(back == c.out) << c.in.ToText() << " gave " << back.ToText();
    }
    // NaN, an object value and a 32768-character string are each refused.
    EXPECT_EQ(ErrorOf([&] { f.Range("A1").Put("Value", D(std::numeric_limits<double>::quiet_NaN())); }),
              "Type mismatch");
    EXPECT_EQ(ErrorOf([&] { f.Range("A1").Put("Value", f.app.V()); }), "Type mismatch");
    EXPECT_NE(ErrorOf([&] { f.Range("A1").Put("Value", S(std::string(32768, 'x'))); }), "<no error>");
}

TEST(StandIn, BlockValuesAndMixedProperties) {
    Fixture f;
    f.Range("A1:B2").Put("Value", I(1));
    f.Range("B2").Put("Value", S("x"));
    // Reading the Value of a range of several cells gives a block indexed from 1.
    auto block = VariantBlock::Of(f.Range("A1:B2").Get("Value").V());
    ASSERT_TRUE(block);
    ASSERT_EQ(block->Rows(), 2);
    ASSERT_EQ(block->Cols(), 2);
    EXPECT_TRUE(block->At(1, 2) == D(1));
    EXPECT_TRUE(block->At(2, 2) == S("x"));
    // A block fills a larger range from its top left; the rest gets #N/A.
    f.Range("D1:F2").Put("Value", f.Range("A1:B2").Get("Value").V());
    // E2 gets the block's B2 value, while F1 lies outside the 2 by 2 block and reads "#N/A".
    EXPECT_TRUE(f.Range("E2").Get("Value").V() == S("x"));
    EXPECT_TRUE(f.Range("F1").Get("Value").V() == S("#N/A"));
    // A property mixed over the cells reads as Null.
    f.Range("A1").Get("Font").Put("Bold", B(true));
    // A1 is bold and B1 is not, so A1:B1 reads Null; C1:C9, which is all unformatted, reads false.
    EXPECT_TRUE(f.Range("A1:B1").Get("Font").Get("Bold").V().IsNull());
    EXPECT_TRUE(f.Range("A1").Get("Font").Get("Bold").V().BoolValue());
    EXPECT_FALSE(f.Range("C1:C9").Get("Font").Get("Bold").V().BoolValue());
}

TEST(StandIn, FormatDefaultsAndRefusedConstants) {
    Fixture f;
    Ref a1 = f.Range("A1");
    EXPECT_EQ(a1.Get("HorizontalAlignment").Int(), 1);  // general
    EXPECT_EQ(a1.Get("VerticalAlignment").Int(), -4107);
    EXPECT_EQ(a1.Get("Font").Get("Underline").Int(), -4142);
    EXPECT_EQ(a1.Get("Font").Get("ColorIndex").Int(), -4105);
    EXPECT_EQ(a1.Get("Interior").Get("ColorIndex").Int(), -4142);
    Ref border = a1.Get("Borders", {I(9)});
    EXPECT_EQ(border.Get("LineStyle").Int(), -4142);
    EXPECT_EQ(border.Get("Weight").Int(), 2);
    struct Bad {
        Ref target;
        const char* member;
        int32_t value;
    } bad[] = {
        {a1, "HorizontalAlignment", 99}, {a1, "VerticalAlignment", -4131}, {border, "LineStyle", 3},
        {border, "Weight", 3},           {border, "ColorIndex", 57},      {a1.Get("Font"), "Underline", 1},
        {a1.Get("Font"), "ColorIndex", 0}, {a1.Get("Interior"), "ColorIndex", 57}, {a1.Get("Font"), "Size", 0},
    };
    // Each write of an unaccepted constant must fail, and border index 4 is not accepted at all.
    for (const Bad& b : bad) EXPECT_NE(ErrorOf([&] { b.target.Put(b.member, I(b.value)); }), "<no error>") << b.member;
    EXPECT_EQ(ErrorOf([&] { a1.Get("Borders", {I(4)}); }), "Invalid index");
}

TEST(StandIn, BorderWeightOrColourOnNoLineDrawsContinuous) {
    Fixture f;
    Ref bottom = f.Range("B2").Get("Borders", {I(9)});
    // Setting a weight or a colour on a border with no line gives it line style 1; setting the
    // line style back to -4142 also resets the colour index to -4142.
    bottom.Put("Weight", I(4));
    EXPECT_EQ(bottom.Get("LineStyle").Int(), 1);
    EXPECT_EQ(bottom.Get("Weight").Int(), 4);
    Ref left = f.Range("B2").Get("Borders", {I(7)});
    left.Put("ColorIndex", I(3));
    EXPECT_EQ(left.Get("LineStyle").Int(), 1);
    EXPECT_EQ(left.Get("ColorIndex").Int(), 3);
    left.Put("LineStyle", I(-4142));
    EXPECT_EQ(left.Get("ColorIndex").Int(), -4142);
    // The edges of a range are the sides of its outer cells.
    Ref top = f.Range("A1:C3").Get("Borders", {I(8)});
    // Border 8 of A1:C3 reaches C1 but not C2, and border 11 of the range shows up as border 10 on
    // B3 but not on C3.
    top.Put("LineStyle", I(-4115));
    EXPECT_EQ(f.Range("C1").Get("Borders", {I(8)}).Get("LineStyle").Int(), -4115);
    EXPECT_EQ(f.Range("C2").Get("Borders", {I(8)}).Get("LineStyle").Int(), -4142);
    f.Range("A1:C3").Get("Borders", {I(11)}).Put("LineStyle", I(1));
    EXPECT_EQ(f.Range("B3").Get("Borders", {I(10)}).Get("LineStyle").Int(), 1);
    EXPECT_EQ(f.Range("C3").Get("Borders", {I(10)}).Get("LineStyle").Int(), -4142);
}

TEST(StandIn, LastCellCountsFormattedCells) {
    Fixture f;
    auto last = [&] {
        // SpecialCells(11) with a missing second argument gives the cell whose row and column are
        // read as the sheet's last.
        Ref cell = f.sheet.Call("Cells").Call("SpecialCells", {I(11), Variant::FromError(platform::kParamNotFound)});
        return std::make_pair(cell.Get("Row").Int(), cell.Get("Column").Int());
    };
    // An untouched sheet gives A1.
    EXPECT_EQ(last(), std::make_pair(int64_t(1), int64_t(1)));
    f.Range("D40").Put("Value", I(1));
    EXPECT_EQ(last(), std::make_pair(int64_t(40), int64_t(4)));
    f.Range("F2").Get("Font").Put("Bold", B(true));
    // Row and column are taken separately, and format alone counts, so the bold F2 pushes the
    // column to 6 while D40 keeps the row at 40.
    EXPECT_EQ(last(), std::make_pair(int64_t(40), int64_t(6)));
    f.Range("D40").Call("ClearContents");
    // Clearing D40's contents drops row 40, leaving (2, 6) from the bold F2.
    EXPECT_EQ(last(), std::make_pair(int64_t(2), int64_t(6)));
}

TEST(StandIn, WholeColumnsAndRowsFormatWithoutFillingCells) {
    Fixture f;
    f.Range("B:C").Get("Font").Put("Bold", B(true));
    // A whole-column format reaches rows far below any filled cell.
    EXPECT_TRUE(f.Range("C100000").Get("Font").Get("Bold").V().BoolValue());
    EXPECT_TRUE(f.Range("B:B").Get("Font").Get("Bold").V().BoolValue());
    EXPECT_TRUE(f.Range("A:B").Get("Font").Get("Bold").V().IsNull());
    f.Range("3:3").Get("Interior").Put("ColorIndex", I(6));
    EXPECT_EQ(f.Range("Z3").Get("Interior").Get("ColorIndex").Int(), 6);
    EXPECT_TRUE(f.Range("B3").Get("Font").Get("Bold").V().BoolValue());  // where row and column meet
    Ref last = f.sheet.Call("Cells").Call("SpecialCells", {I(11)});
    // Only the cells where the bold columns meet row 3 exist, so the last cell is C3 rather than
    // row 100000 or column Z.
    EXPECT_EQ(last.Get("Row").Int(), 3);  // only the meeting cells became cells
    EXPECT_EQ(last.Get("Column").Int(), 3);
    // Writing a value to whole columns is refused.
    EXPECT_NE(ErrorOf([&] { f.Range("A:C").Put("Value", I(1)); }), "<no error>");
}

TEST(StandIn, MergeKeepsTheFirstValue) {
    Fixture f;
    f.Range("B1").Put("Value", S("first"));
    f.Range("A2").Put("Value", S("second"));
    f.Range("A1:B2").Call("Merge");
    // A1 was empty, so B1's "first", the first value in reading order, ends up in A1, and A2's
    // value is dropped.
    EXPECT_TRUE(f.Range("A1").Get("Value").V() == S("first"));
    EXPECT_TRUE(f.Range("A2").Get("Value").V().IsEmpty());
}

TEST(StandIn, ClipboardCopyCutAndPaste) {
    Fixture f;
    // Paste with an empty clipboard fails.
    EXPECT_NE(ErrorOf([&] { f.sheet.Call("Paste"); }), "<no error>");
    f.Range("A1").Put("Value", I(5));
    f.Range("A1").Get("Font").Put("Italic", B(true));
    f.Range("A1:A2").Call("Copy");
    f.Range("C1").Call("Select");
    // Paste lands at the selected cell of the active sheet, C1 here, carrying both value and font,
    // and Copy leaves the source as it was.
    f.app.Get("ActiveSheet").Call("Paste");
    EXPECT_TRUE(f.Range("C1").Get("Value").V() == D(5));
    EXPECT_TRUE(f.Range("C1").Get("Font").Get("Italic").V().BoolValue());
    EXPECT_TRUE(f.Range("A1").Get("Value").V() == D(5));
    // Cut moves the cells and empties the clipboard.
    f.Range("C1").Call("Cut");
    f.Range("E5").Call("Select");
    f.app.Get("ActiveSheet").Call("Paste");
    EXPECT_TRUE(f.Range("E5").Get("Value").V() == D(5));
    // After Cut and Paste the source loses its value and format, and the next Paste finds the
    // clipboard empty.
    EXPECT_TRUE(f.Range("C1").Get("Value").V().IsEmpty());
    EXPECT_FALSE(f.Range("C1").Get("Font").Get("Italic").V().BoolValue());
    EXPECT_NE(ErrorOf([&] { f.sheet.Call("Paste"); }), "<no error>");
    // Into another book, with the format.
    f.Range("A1").Call("Copy");
    Ref other = f.app.Get("Workbooks").Call("Add").Get("Sheets", {I(1)});
    other.Get("Range", {S("B2")}).Call("Select");
    other.Call("Paste");
    // The copy carries its format into a different book.
    EXPECT_TRUE(other.Get("Range", {S("B2")}).Get("Font").Get("Italic").V().BoolValue());
}

TEST(StandIn, SheetsAreDeletedButNotTheLast) {
    Fixture f;
    Ref sheets = f.book.Get("Sheets");
    sheets.Get("Item", {I(3)}).Call("Select");
    Ref third = f.app.Get("ActiveSheet");
    third.Call("Delete");
    EXPECT_EQ(sheets.Get("Count").Int(), 2);
    // Deleting the active third sheet makes sheet 2 active, and the Ref to the deleted sheet then
    // fails.
    EXPECT_EQ(f.book.Get("ActiveSheet").Get("Name").Text(), kSheet + "2");
    EXPECT_NE(ErrorOf([&] { third.Get("Name"); }), "<no error>");
    sheets.Get("Item", {I(1)}).Call("Delete");
    // With one sheet left, deleting it fails.
    EXPECT_NE(ErrorOf([&] { sheets.Get("Item", {I(1)}).Call("Delete"); }), "<no error>");
}

TEST(StandIn, NothingWorksAfterCloseOrQuit) {
    Fixture f;
    Ref cell = f.Range("A1");
    f.book.Call("Close");
    EXPECT_EQ(f.app.Get("Workbooks").Get("Count").Int(), 0);
    EXPECT_NE(ErrorOf([&] { cell.Get("Value"); }), "<no error>");
    // With no book open, ActiveWorkbook is a null object and sheet members asked of the
    // application fail.
    EXPECT_TRUE(f.app.Get("ActiveWorkbook").V().ObjectValue() == nullptr);
    EXPECT_NE(ErrorOf([&] { f.app.Get("Range", {S("A1")}); }), "<no error>");
    Ref books = f.app.Get("Workbooks");
    books.Call("Add");
    f.app.Call("Quit");
    // After Quit, the application, a collection Ref taken earlier and property writes all fail
    // with the disconnected message.
    for (auto call : std::vector<std::function<void()>>{[&] { f.app.Get("Workbooks"); }, [&] { books.Get("Count"); },
                                                         [&] { f.app.Put("Visible", B(true)); }})
        EXPECT_EQ(ErrorOf(call), "The object invoked has disconnected from its clients");
}
