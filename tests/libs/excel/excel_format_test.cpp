/*
 * Checks how TExcelFormat turns its integer codes into values it puts on a range or border and
 * maps them back on reading, using the Layer fixture's call log to see exactly which gets, puts
 * and calls reach the application. Each test builds a Formats fixture, which adds one book and
 * empties the log. It then takes a format of a cell or block on sheet 1 through Of, which empties
 * the log again, so later expectations see only the format's own traffic. A format with no range
 * or border answers fixed defaults and sends nothing, and border setters act only after
 * SelectBorder has picked a border by code. Prop reads a property straight from the application,
 * without TExcelFormat, to confirm what was stored.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "libs/excel/excel_format.h"
#include "tests/libs/excel/layer_fixture.h"

using namespace layertest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// One new book; formats of its first sheet.
struct Formats : Layer {
    // Draining the log after AddBook keeps the book's creation calls out of every test's first
    // Calls() check.
    Formats() {
        tools.AddBook();
        Calls();
    }
    // Clearing the log after GetFormat keeps the range lookup out of the calls the test then
    // attributes to the format.
    std::unique_ptr<TExcelFormat> Of(const std::string& address) {
        auto f = At(kBook1, Sheet(1)).GetFormat(address);
        Calls();
        return f;
    }
    // The stand-in's own view of a cell, past the layer.
    platform::Variant Prop(const std::string& address, const char* object, const char* member) {
        // Goes through ActiveSheet rather than a named book and sheet, so it sees whatever sheet
        // the application has active, independent of the layer's selection.
        platform::Variant sheet = platform::InvokeOn(tools.AppRef, "ActiveSheet", CallKind::Get);
        platform::Variant range = platform::InvokeOn(sheet, "Range", CallKind::Get, {S(address)});
        // With object null the member is read on the range itself (Value, Row); otherwise a
        // sub-object such as Font is fetched first.
        if (object) range = platform::InvokeOn(range, object, CallKind::Get);
        return platform::InvokeOn(range, member, CallKind::Get);
    }
};

}  // namespace

// A format built from the tools alone has neither RangeRef nor BorderRef: its getters return the
// fixed values listed and its setters log nothing. The format of A1 has a range but no border
// chosen yet, so its border getters give the same defaults and its border setters are equally
// silent.
TEST(ExcelFormat, WithoutRangeOrBorderNothingIsCalled) {
    Formats l;
    TExcelFormat none(&l.tools);
    EXPECT_EQ(none.GetValue().Kind(), VarKind::Int8);
    EXPECT_FALSE(none.GetBold());
    EXPECT_FALSE(none.GetItalic());
    EXPECT_FALSE(none.GetStrikethrough());
    EXPECT_EQ(none.GetFontName(), "");
    EXPECT_EQ(none.GetFontSize(), 0);
    EXPECT_EQ(none.GetFontColor(), -4105);
    EXPECT_EQ(none.GetUnderline(), 0);
    EXPECT_EQ(none.GetInteriorColor(), -4105);
    EXPECT_EQ(none.GetHorizontalAlignment(), 2);
    EXPECT_EQ(none.GetVerticalAlignment(), 2);
    none.SetBold(true);
    none.SetValue(I(1));
    none.SetHorizontalAlignment(0);
    EXPECT_THAT(l.Calls(), IsEmpty());

    auto f = l.Of("A1");
    EXPECT_EQ(f->GetLineStyle(), 0);
    EXPECT_EQ(f->GetWeight(), 0);
    EXPECT_EQ(f->GetBorderColor(), -4105);
    f->SetLineStyle(1);
    f->SetWeight(2);
    f->SetBorderColor(3);
    EXPECT_THAT(l.Calls(), IsEmpty());
}

// SelectBorder(2) costs one get, of border index 9, and later setters act on that border. Weight
// code 3 goes out as constant 2, per the weights table in CodesMapToConstantsAndBack, yet
// GetWeight reads 3 back, so getters map the stored constant back to the code.
TEST(ExcelFormat, BordersAreChosenByCode) {
    Formats l;
    auto f = l.Of("B2");
    f->SelectBorder(2);
    f->SetLineStyle(1);
    f->SetWeight(3);
    EXPECT_THAT(l.Calls(), ElementsAre("get Borders(9)", "put LineStyle(1)", "put Weight(2)"));
    EXPECT_EQ(f->GetLineStyle(), 1);
    EXPECT_EQ(f->GetWeight(), 3);
    // An unknown code replaces BorderRef with a String variant instead of keeping the earlier
    // border, so the setter that follows is dropped.
    f->SelectBorder(8);  // no such code: no border, even after one was chosen
    EXPECT_EQ(f->BorderRef.Kind(), VarKind::String);
    l.Calls();
    f->SetLineStyle(2);
    EXPECT_THAT(l.Calls(), IsEmpty());
    // Codes to the program's border indexes.
    const int32_t index[] = {5, 6, 9, 7, 10, 8, 12, 11};
    for (int32_t code = 0; code < 8; ++code) {
        f->SelectBorder(code);
        EXPECT_THAT(l.Calls(), ElementsAre("get Borders(" + std::to_string(index[code]) + ")"));
    }
}

TEST(ExcelFormat, CodesMapToConstantsAndBack) {
    Formats l;
    auto f = l.Of("C3");
    f->SelectBorder(3);
    l.Calls();
    // Code i is put as styles[i] and read back as i. The put is the first entry because the getter
    // after it logs too.
    const int32_t styles[] = {-4142, 1, -4115, 4, 5, -4118, -4119, 13};
    for (int32_t code = 0; code < 8; ++code) {
        f->SetLineStyle(code);
        EXPECT_EQ(f->GetLineStyle(), code);
        EXPECT_EQ(l.Calls()[0], "put LineStyle(" + std::to_string(styles[code]) + ")");
    }
    const int32_t weights[] = {1, -4138, 4, 2};
    const int32_t weightBack[] = {0, 1, 2, 3};
    for (int32_t code = 0; code < 4; ++code) {
        f->SetWeight(code);
        EXPECT_EQ(f->GetWeight(), weightBack[code]);
        EXPECT_EQ(l.Calls()[0], "put Weight(" + std::to_string(weights[code]) + ")");
    }
    // SetUnderline logs one call before its put, so the put is checked at index 1; code 2, for
    // example, goes out as 5.
    const int32_t underlines[] = {-4142, -4119, 5, 2, 4};
    for (int32_t code = 0; code < 5; ++code) {
        f->SetUnderline(code);
        EXPECT_EQ(f->GetUnderline(), code);
        EXPECT_EQ(l.Calls()[1], "put Underline(" + std::to_string(underlines[code]) + ")");
    }
    // Both setters run before both getters, so the log holds the two puts and then the two reads;
    // code 2 puts -4108 on both axes.
    const int32_t horizontal[] = {-4131, -4152, -4108}, vertical[] = {-4160, -4107, -4108};
    for (int32_t code = 0; code < 3; ++code) {
        f->SetHorizontalAlignment(code);
        f->SetVerticalAlignment(code);
        EXPECT_EQ(f->GetHorizontalAlignment(), code);
        EXPECT_EQ(f->GetVerticalAlignment(), code);
        EXPECT_THAT(l.Calls(), ElementsAre("put HorizontalAlignment(" + std::to_string(horizontal[code]) + ")",
                                           "put VerticalAlignment(" + std::to_string(vertical[code]) + ")",
                                           "call HorizontalAlignment", "call VerticalAlignment"));
    }
    // Codes outside the tables send nothing.
    f->SetHorizontalAlignment(3);
    f->SetVerticalAlignment(-1);
    f->SetUnderline(5);
    f->SetLineStyle(8);
    f->SetWeight(4);
    EXPECT_THAT(l.Calls(), IsEmpty());
}

TEST(ExcelFormat, ReadingFallsBackAsThePartsSay) {
    Formats l;
    auto f = l.Of("D4");
    // An untouched cell's vertical value is the second entry of the vertical table, hence code 1.
    EXPECT_EQ(f->GetHorizontalAlignment(), 2);  // general alignment
    EXPECT_EQ(f->GetVerticalAlignment(), 1);    // bottom
    EXPECT_EQ(f->GetInteriorColor(), -4142);    // no fill
    EXPECT_EQ(f->GetFontColor(), -4105);
    f->SelectBorder(4);
    // Putting the weight straight on BorderRef skips SetWeight, so only the getter's reverse
    // mapping is tested: constant 1 is weights[0], which reads as code 0.
    platform::InvokeOn(f->BorderRef, "Weight", CallKind::Put, {I(1)});  // hairline
    EXPECT_EQ(f->GetWeight(), 0);
    EXPECT_EQ(f->GetLineStyle(), 1);  // a weight alone draws a continuous line
    // 5 is in none of the horizontal table's three constants, so the getter falls back to code 2.
    platform::InvokeOn(f->RangeRef, "HorizontalAlignment", CallKind::Put, {I(5)});  // fill
    EXPECT_EQ(f->GetHorizontalAlignment(), 2);
}

// A format over A1:B2 writes to every cell of the block: Prop sees bold on B2 and the value on A2.
// Over a uniform block the getters return single values, while GetValue returns an Object variant
// holding the four cells.
TEST(ExcelFormat, FontAndFill) {
    Formats l;
    auto f = l.Of("A1:B2");
    f->SetBold(true);
    f->SetItalic(true);
    f->SetStrikethrough(true);
    f->SetFontName("Courier New");
    f->SetFontSize(14);
    f->SetFontColor(5);
    f->SetInteriorColor(6);
    f->SetValue(S("x"));
    EXPECT_TRUE(l.Prop("B2", "Font", "Bold").BoolValue());
    EXPECT_TRUE(f->GetBold());
    EXPECT_TRUE(f->GetItalic());
    EXPECT_TRUE(f->GetStrikethrough());
    EXPECT_EQ(f->GetFontName(), "Courier New");
    EXPECT_EQ(f->GetFontSize(), 14);
    EXPECT_EQ(f->GetFontColor(), 5);
    EXPECT_EQ(f->GetInteriorColor(), 6);
    EXPECT_TRUE(l.Prop("A2", nullptr, "Value") == S("x"));
    EXPECT_EQ(f->GetValue().Kind(), VarKind::Object);  // a block of four
}

// A size put directly as a double reads back as an integer, with ties going to the even neighbour
// (10.5 to 10, 11.5 to 12) and other fractions to the nearest (9.25 to 9, 8.75 to 9).
TEST(ExcelFormat, FontSizeIsRoundedHalfToEven) {
    Formats l;
    auto f = l.Of("A1");
    for (auto [size, rounded] : {std::pair{10.5, 10}, {11.5, 12}, {9.25, 9}, {8.75, 9}}) {
        platform::InvokeOn(platform::InvokeOn(f->RangeRef, "Font", CallKind::Get), "Size", CallKind::Put,
                           {Variant::FromDouble(size)});
        EXPECT_EQ(f->GetFontSize(), rounded) << size;
    }
}

// Once the cells of A1:A2 differ in a property, the application reports it as Null and the
// getter's conversion throws. Each step makes one more property differ: bold, then font name, then
// size.
TEST(ExcelFormat, MixedRangesFailToRead) {
    Formats l;
    l.Of("A1")->SetBold(true);
    auto f = l.Of("A1:A2");
    EXPECT_EQ(ErrorOf([&] { f->GetBold(); }), "Could not convert variant of type (Null) into type (Boolean)");
    l.Of("A2")->SetFontName("Other");
    EXPECT_EQ(ErrorOf([&] { f->GetFontName(); }), "Could not convert variant of type (Null) into type (String)");
    l.Of("A2")->SetFontSize(20);
    EXPECT_EQ(ErrorOf([&] { f->GetFontSize(); }), "Could not convert variant of type (Null) into type (Double)");
}

// Merge and UnMerge are each sent between DisplayAlerts False and True. A format without a range
// still toggles the alerts but sends no merge.
TEST(ExcelFormat, MergeIsBracketedByAlerts) {
    Formats l;
    auto f = l.Of("A1:C2");
    f->SetMerge(true);
    EXPECT_THAT(l.Calls(), ElementsAre("put DisplayAlerts(False)", "call Merge", "put DisplayAlerts(True)"));
    f->SetMerge(false);
    EXPECT_THAT(l.Calls(), ElementsAre("put DisplayAlerts(False)", "call UnMerge", "put DisplayAlerts(True)"));
    TExcelFormat none(&l.tools);
    none.SetMerge(true);
    EXPECT_THAT(l.Calls(), ElementsAre("put DisplayAlerts(False)", "put DisplayAlerts(True)"));
}

// A format without a range takes the application's Selection when picking a border. CopyRange left
// E5 selected, so code 5 becomes Borders(8) of E5, and reading E5's border 8 directly shows the
// line style just set.
TEST(ExcelFormat, ABorderWithoutRangeTakesTheSelection) {
    Formats l;
    l.At(kBook1, Sheet(1)).CopyRange("E5");  // selects E5 on the way
    TExcelFormat f(&l.tools);
    l.Calls();
    f.SelectBorder(5);
    EXPECT_THAT(l.Calls(), ElementsAre("call Selection", "get Borders(8)"));
    f.SetLineStyle(1);
    // Confirms that Prop addresses cell E5 itself before its border is read.
    EXPECT_EQ(l.Prop("E5", nullptr, "Row").IntValue(), 5);
    platform::Variant top = platform::InvokeOn(
        platform::InvokeOn(platform::InvokeOn(l.tools.AppRef, "Range", CallKind::Get, {S("E5")}), "Borders",
                           CallKind::Get, {I(8)}),
        "LineStyle", CallKind::Get);
    EXPECT_EQ(top.IntValue(), 1);
}

// The invalid address A0 yields a null format, clears Ok and leaves the reset pending. GetFormat2
// joins two corners into the block B2:C4, and a selection narrowed only to a book gives no format.
TEST(ExcelFormat, FormatsOfRangesThatCannotBeHad) {
    Formats l;
    EXPECT_EQ(l.At(kBook1, Sheet(1)).GetFormat("A0"), nullptr);
    EXPECT_FALSE(l.tools.Ok);
    EXPECT_TRUE(l.tools.ResetPending);
    auto two = l.At(kBook1, Sheet(1)).GetFormat2("B2", "C4");
    ASSERT_NE(two, nullptr);
    two->SetBold(true);
    EXPECT_TRUE(l.Prop("C4", "Font", "Bold").BoolValue());
    EXPECT_EQ(l.tools.Narrow(S(kBook1)).GetFormat("A1"), nullptr);  // a book offers no range
}
