#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>

#include <pugixml.hpp>

#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"
#include "platform/locale/number_text.h"
#include "platform/xlsx/workbook_model.h"
#include "platform/xlsx/xlsx_reader.h"
#include "platform/xlsx/xlsx_writer.h"
#include "platform/zip/package_zip.h"
#include "tests/platform/workbook/stand_in.h"
#include "tests/platform/xlsx/stray_parts.h"

using namespace platform::literals;
using namespace wbtest;
using platform::AutomationError;

namespace {

// Reads the file as raw bytes, in binary mode so nothing is translated; used to unzip saved books
// and to check that a failed Open left a file exactly as written.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the file
// is complete before any Open that follows reads it.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

Ref Open(const std::string& path) { return NewApp().Get("Workbooks").Call("Open", {S(path)}); }

// The Range named by address text a on the given sheet, such as "B4" or "C1:D2".
Ref At(const Ref& sheet, const char* a) { return sheet.Get("Range", {S(a)}); }

// A package made by hand, as other programs write them.
std::string Package(const std::string& workbook, const std::string& sheet, const std::string& strings = "") {
    // Prefix shared by the officeDocument, worksheet and sharedStrings relationship types below.
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The package relationships add R2, of a type no reader knows, to custom/note.xml, which has
    // its own content-type override, so a save can be seen to carry an unknown part through. The
    // sheet target is an absolute "/xl/..." path and the shared-strings target a relative one.
    std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/custom/note.xml\" ContentType=\"application/x-note+xml\"/>"
         "</Types>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"R1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
         "<Relationship Id=\"R2\" Type=\"urn:note\" Target=\"custom/note.xml\"/></Relationships>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"S1\" Type=\"" + rel + "/worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/>" +
             (strings.empty() ? "" : "<Relationship Id=\"S2\" Type=\"" + rel +
                                         "/sharedStrings\" Target=\"sharedStrings.xml\"/>") +
             "</Relationships>"},
        {"xl/workbook.xml", workbook},
        {"xl/worksheets/sheet1.xml", sheet},
        {"custom/note.xml", "<note>kept as it was</note>"},
    };
    // The shared-strings part is added only together with its S2 relationship above; it has no
    // override, so its content type comes from the Default for .xml.
    if (!strings.empty()) parts.emplace_back("xl/sharedStrings.xml", strings);
    return platform::xlsx::BuildZip(parts);
}

// One sheet named "One", with sheetId 7 rather than 1 and r:id S1 matching the relationship
// Package writes; most hand-made packages use it as their workbook.
const char* kWorkbookXml =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"One\" sheetId=\"7\" r:id=\"S1\"/></sheets></workbook>";

}  // namespace

TEST(Package, RoundTripKeepsValuesFormatsMergesAndSheets) {
    TempFolder dir;
    std::string path = dir.File("book.xlsx");
    // Dereferenced without a check, since this date is expected to encode.
    double day = *platform::EncodeDate(1999, 12, 31);
    {
        // The first application lives only in this block; the book is read back below through
        // Open, which starts another, so the checks see what came from the file.
        Ref app = NewApp();
        Ref book = app.Get("Workbooks").Call("Add");
        Ref sheets = book.Get("Sheets");
        // The second of the new book's sheets. The third is deleted at the end of the block, so
        // the saved book has two, and the first keeps its default name kSheet + "1".
        Ref s2 = sheets.Get("Item", {I(2)});
        s2.Put("Name", S(kData));
        At(s2, "A1").Put("Value", D(12.5));
        At(s2, "A2").Put("Value", S(std::string("Привет"_cp1251)));
        At(s2, "A3").Put("Value", B(false));
        // A4 holds the date alone and A5 the same day plus 0.5, that is 12:00, so both whole and
        // fractional date values go through the file.
        At(s2, "A4").Put("Value", Variant::FromDate(day));
        At(s2, "A5").Put("Value", Variant::FromDate(day + 0.5));
        // Every font property is set on the one cell B1, so the read-back checks one style record
        // holding all of them together.
        Ref font = At(s2, "B1").Get("Font");
        font.Put("Bold", B(true));
        font.Put("Italic", B(true));
        font.Put("Strikethrough", B(true));
        font.Put("Name", S("Times New Roman"));
        font.Put("Size", D(14.5));
        font.Put("ColorIndex", I(3));
        font.Put("Underline", I(-4119));
        At(s2, "B2").Get("Interior").Put("ColorIndex", I(6));
        // Alignment values are passed as the numbers the automation interface uses and must read
        // back as the same numbers.
        At(s2, "B3").Put("HorizontalAlignment", I(-4108));
        At(s2, "B3").Put("VerticalAlignment", I(-4160));
        // Only border 5 of B4 is set; border 6 is left alone so the read-back can check a border
        // that was never set.
        Ref border = At(s2, "B4").Get("Borders", {I(5)});
        border.Put("LineStyle", I(-4119));
        border.Put("ColorIndex", I(10));
        // No getter for the merge is used here; it is checked in the sheet XML at the end.
        At(s2, "C1:D2").Call("Merge");
        // Selecting the data sheet makes it the one ActiveSheet reports after reopening.
        s2.Call("Select");
        sheets.Get("Item", {I(3)}).Call("Delete");
        book.Call("SaveAs", {S(path)});
        // Name and FullName come from the path given to SaveAs: Name is only the file name,
        // FullName the whole path.
        EXPECT_EQ(book.Get("Name").Text(), "book.xlsx");
        EXPECT_EQ(book.Get("FullName").Text(), path);
    }
    Ref book = Open(path);
    Ref sheets = book.Get("Sheets");
    // ASSERT, because the lookups by index and by name below need two sheets.
    ASSERT_EQ(sheets.Get("Count").Int(), 2);
    EXPECT_EQ(sheets.Get("Item", {I(1)}).Get("Name").Text(), kSheet + "1");
    EXPECT_EQ(book.Get("ActiveSheet").Get("Name").Text(), kData);
    // Sheets also takes a sheet's name, here the cp1251 text kData.
    Ref s2 = book.Get("Sheets", {S(kData)});
    // Whole Variants are compared, so each cell must come back as the value stored in it.
    EXPECT_TRUE(At(s2, "A1").Get("Value").V() == D(12.5));
    EXPECT_TRUE(At(s2, "A2").Get("Value").V() == S(std::string("Привет"_cp1251)));
    EXPECT_TRUE(At(s2, "A3").Get("Value").V() == B(false));
    EXPECT_TRUE(At(s2, "A4").Get("Value").V() == Variant::FromDate(day));
    EXPECT_TRUE(At(s2, "A5").Get("Value").V() == Variant::FromDate(day + 0.5));
    Ref font = At(s2, "B1").Get("Font");
    EXPECT_TRUE(font.Get("Bold").V().BoolValue());
    EXPECT_TRUE(font.Get("Italic").V().BoolValue());
    EXPECT_TRUE(font.Get("Strikethrough").V().BoolValue());
    EXPECT_EQ(font.Get("Name").Text(), "Times New Roman");
    EXPECT_EQ(font.Get("Size").V().DoubleValue(), 14.5);
    EXPECT_EQ(font.Get("ColorIndex").Int(), 3);
    EXPECT_EQ(font.Get("Underline").Int(), -4119);
    EXPECT_EQ(At(s2, "B2").Get("Interior").Get("ColorIndex").Int(), 6);
    EXPECT_EQ(At(s2, "B3").Get("HorizontalAlignment").Int(), -4108);
    EXPECT_EQ(At(s2, "B3").Get("VerticalAlignment").Int(), -4160);
    // Border 5 must come back with the style and color set on it, and border 6, never set, must
    // read -4142 rather than take on border 5's setting.
    EXPECT_EQ(At(s2, "B4").Get("Borders", {I(5)}).Get("LineStyle").Int(), -4119);
    EXPECT_EQ(At(s2, "B4").Get("Borders", {I(5)}).Get("ColorIndex").Int(), 10);
    EXPECT_EQ(At(s2, "B4").Get("Borders", {I(6)}).Get("LineStyle").Int(), -4142);
    auto parts = platform::xlsx::ReadZip(ReadAll(path));
    // The data sheet is the second, so its part is sheet2.xml, and the merge must appear there as
    // a mergeCell over C1:D2.
    EXPECT_NE(parts.at("xl/worksheets/sheet2.xml").find("<mergeCell ref=\"C1:D2\"/>"), std::string::npos);
}

// Sets cells directly on the model, writes the book, and looks for the exact XML each cell turns
// into, plus the row elements and shared-strings table around them.
TEST(Package, CellsAsTheSheetPartWritesThem) {
    using platform::xlsx::Cell;
    using platform::xlsx::CellKind;
    using platform::xlsx::Formula;
    // Each case names a cell, how to fill it, and the <c> element expected in the sheet part,
    // which is searched for as a substring.
    struct Case {
        const char* ref;
        std::function<void(Cell&)> set;
        const char* xml;
    } cases[] = {
        {"A1", [](Cell& c) { c.kind = CellKind::Number, c.number = 0.1; }, "<c r=\"A1\"><v>0.1</v></c>"},
        {"B1",
         [](Cell& c) { c.kind = CellKind::Number, c.number = -1.2345678901234568e-300, c.style = 4294967295u,
                       c.attrs = " cm=\"1\""; },
         "<c r=\"B1\" s=\"4294967295\" cm=\"1\"><v>-1.2345678901234568e-300</v></c>"},
        {"C1", [](Cell& c) { c.kind = CellKind::Text, c.text = "x"; }, "<c r=\"C1\" t=\"s\"><v>0</v></c>"},
        {"D1", [](Cell& c) { c.kind = CellKind::Text, c.text = "  y"; }, "<c r=\"D1\" t=\"s\"><v>1</v></c>"},
        {"E1", [](Cell& c) { c.kind = CellKind::Text, c.text = "x"; }, "<c r=\"E1\" t=\"s\"><v>0</v></c>"},
        {"F1", [](Cell& c) { c.kind = CellKind::Text, c.text = "_x0041_<\x01"; }, "<c r=\"F1\" t=\"s\"><v>2</v></c>"},
        {"G1", [](Cell& c) { c.kind = CellKind::Bool, c.number = 1; }, "<c r=\"G1\" t=\"b\"><v>1</v></c>"},
        {"H1", [](Cell& c) { c.kind = CellKind::Error, c.text = "#N/A"; }, "<c r=\"H1\" t=\"e\"><v>#N/A</v></c>"},
        {"I1",
         [](Cell& c) {
             // I1 is a formula cell that also holds the text "a<b". The expected element has only
             // the <f>, with its quotes, < and & escaped, so the cell's own value is not written
             // and its text is left out of the shared-strings count.
             c.kind = CellKind::Text, c.text = "a<b";
             // A Formula holds the formula text and the extra attributes, which go inside <f> as
             // given; here they make I1 the head of a shared formula over I1:I2.
             c.formula = std::make_shared<Formula>(Formula{"\"<\"&A1", " t=\"shared\" ref=\"I1:I2\" si=\"0\""});
         },
         "<c r=\"I1\"><f t=\"shared\" ref=\"I1:I2\" si=\"0\">&quot;&lt;&quot;&amp;A1</f></c>"},
        {"I2",
         [](Cell& c) {
             c.kind = CellKind::Number, c.number = 5;
             // A dependent of shared formula 0 has no text of its own, so its <f> is written empty
             // and self-closing, and its number 5 is not written either.
             c.formula = std::make_shared<Formula>(Formula{"", " t=\"shared\" si=\"0\""});
         },
         "<c r=\"I2\"><f t=\"shared\" si=\"0\"/></c>"},
        {"J2", [](Cell& c) { c.formula = std::make_shared<Formula>(Formula{"NOW()", ""}); },
         "<c r=\"J2\"><f>NOW()</f></c>"},
        {"K2",
         [](Cell& c) {
             // A cached error on a formula cell is dropped in the same way: K2 writes only
             // <f>1/0</f>.
             c.kind = CellKind::Error, c.text = "#DIV/0!";
             c.formula = std::make_shared<Formula>(Formula{"1/0", ""});
         },
         "<c r=\"K2\"><f>1/0</f></c>"},
        {"XFD2", [](Cell& c) { c.style = 2; }, "<c r=\"XFD2\" s=\"2\"/>"},
    };
    // NewBook gives a book whose sheets already exist; the cells go on the first.
    auto book = platform::xlsx::NewBook("b");
    platform::xlsx::CellStore& cells = book->sheets[0]->cells;
    for (const Case& c : cases) {
        auto rect = platform::xlsx::ParseAddress(c.ref);
        ASSERT_TRUE(rect) << c.ref;
        // CellStore::Get takes the row, then the column, and returns the cell there, which each
        // case then fills in place.
        c.set(cells.Get(rect->r1, rect->c1));
    }
    // Row 1048576 has no cells. Rows are indexed by row number, so this makes an empty last row
    // carrying only a height, customHeight and the extra hidden attribute.
    platform::xlsx::Row& bare = cells.rows[1048576];
    bare.height = 22.25, bare.customHeight = true, bare.attrs = " hidden=\"1\"";
    // Row 2 gets a row style; the check below expects s to be written before customFormat.
    cells.rows[2].customFormat = true, cells.rows[2].style = 7;
    auto parts = platform::xlsx::ReadZip(platform::xlsx::WorkbookBytes(*book));
    const std::string& sheet = parts.at("xl/worksheets/sheet1.xml");
    for (const Case& c : cases) EXPECT_NE(sheet.find(c.xml), std::string::npos) << c.xml << "\n" << sheet;
    // Rows are written in order, row 1 first, and row 1's first cell is A1.
    EXPECT_NE(sheet.find("<sheetData><row r=\"1\"><c r=\"A1\">"), std::string::npos) << sheet;
    // Row 2 starts at I2 because A2 to H2 hold nothing.
    EXPECT_NE(sheet.find("</c></row><row r=\"2\" s=\"7\" customFormat=\"1\"><c r=\"I2\">"), std::string::npos) << sheet;
    // XFD2, the last column, holds only a style, so it is written as a self-closing <c>. The
    // cell-less last row follows with ht, then customHeight, then its extra attributes as given.
    EXPECT_NE(sheet.find("s=\"2\"/></row><row r=\"1048576\" ht=\"22.25\" customHeight=\"1\" hidden=\"1\"/></sheetData>"),
              std::string::npos)
        << sheet;
    // count is 4 because C1, D1, E1 and F1 are text cells outside formulas, while I1's text is not
    // counted, and uniqueCount is 3 because E1 repeats C1's "x". "  y" needs xml:space="preserve".
    // In F1's text the literal _x0041_ gets its underscore written as _x005F_, < becomes &lt; and
    // byte 0x01 becomes _x0001_.
    EXPECT_NE(parts.at("xl/sharedStrings.xml")
                  .find("count=\"4\" uniqueCount=\"3\"><si><t>x</t></si><si><t xml:space=\"preserve\">  y</t></si>"
                        "<si><t>_x005F_x0041_&lt;_x0001_</t></si></sst>"),
              std::string::npos)
        << parts.at("xl/sharedStrings.xml");
}

// Texts repeated within and across sheets are listed once, in the order
// they first appear, however many the table holds.
TEST(Package, SharedTextsOnceAcrossSheets) {
    using platform::xlsx::CellKind;
    auto book = platform::xlsx::NewBook("b");
    // The second half of the test needs the second sheet that NewBook makes.
    ASSERT_GE(book->sheets.size(), 2u);
    // Makes the cell at row r, column c a text cell holding text.
    auto put = [](platform::xlsx::CellStore& cells, int32_t r, int32_t c, const std::string& text) {
        platform::xlsx::Cell& cell = cells.Get(r, c);
        cell.kind = CellKind::Text;
        cell.text = text;
    };
    // Rows 1 to 300 of sheet 1 hold t0 to t199 and then t0 to t99 again (i % 200), so 200 distinct
    // texts are first seen in the order t0 to t199.
    for (int i = 0; i < 300; ++i) put(book->sheets[0]->cells, i + 1, 1, "t" + std::to_string(i % 200));
    // Rows 1 to 100 of sheet 2 hold t150 to t249: 50 repeat texts from sheet 1 and 50 are new, so
    // the table ends at index 249.
    for (int i = 0; i < 100; ++i) put(book->sheets[1]->cells, i + 1, 1, "t" + std::to_string(150 + i));
    auto parts = platform::xlsx::ReadZip(platform::xlsx::WorkbookBytes(*book));
    const std::string& strings = parts.at("xl/sharedStrings.xml");
    // count covers every text cell, 300 + 100 = 400, and uniqueCount is 200 + 50 = 250.
    EXPECT_NE(strings.find("count=\"400\" uniqueCount=\"250\"><si><t>t0</t></si><si><t>t1</t></si>"), std::string::npos);
    EXPECT_NE(strings.find("<si><t>t199</t></si><si><t>t200</t></si>"), std::string::npos);
    EXPECT_NE(strings.find("<si><t>t249</t></si></sst>"), std::string::npos);
    const std::string& first = parts.at("xl/worksheets/sheet1.xml");
    // A201 is i = 200, whose text t0 points back to index 0.
    EXPECT_NE(first.find("<c r=\"A201\" t=\"s\"><v>0</v></c>"), std::string::npos);
    const std::string& second = parts.at("xl/worksheets/sheet2.xml");
    // A1 on sheet 2 holds t150 and uses the index that text got on sheet 1.
    EXPECT_NE(second.find("<c r=\"A1\" t=\"s\"><v>150</v></c>"), std::string::npos);
    // A51 is i = 50, holding t200, the first text new to sheet 2, and so index 200.
    EXPECT_NE(second.find("<c r=\"A51\" t=\"s\"><v>200</v></c>"), std::string::npos);
    EXPECT_NE(second.find("<c r=\"A100\" t=\"s\"><v>249</v></c>"), std::string::npos);
}

// Sheets and shared strings large enough to go into the container while
// they are written read back cell for cell, from a new book and from one
// read from a file, and saving a book read gives the same parts again.
TEST(Package, LargeSheetsReadBackCellForCell) {
    using platform::xlsx::CellKind;
    auto book = platform::xlsx::NewBook("b");
    platform::xlsx::CellStore& cells = book->sheets[0]->cells;
    // 2000 rows by 20 columns, 40000 cells, enough to make the sheet part larger than a megabyte.
    for (int32_t r = 1; r <= 2000; ++r)
        for (int32_t c = 1; c <= 20; ++c) {
            platform::xlsx::Cell& cell = cells.Get(r, c);
            // Every third column holds the number r * 0.25 + c; row 3, column 6 gives 6.75, exact
            // in binary, so it must read back equal.
            if (c % 3 == 0) {
                cell.kind = CellKind::Number, cell.number = r * 0.25 + c;
            } else {
                cell.kind = CellKind::Text;
                // Columns 1, 4, 7 and so on get a text unique to each cell, with markup characters
                // and a non-ASCII letter. Columns 2, 5, 8 and so on repeat "same c" in every row,
                // so the table holds both many texts and many repeats.
                cell.text = c % 3 == 1 ? "a<&>ж " + std::to_string(r * 100 + c) : "same " + std::to_string(c);
            }
        }
    // A Bool cell on the second sheet keeps that sheet from being empty and checks that this kind
    // reads back too.
    book->sheets[1]->cells.Get(3, 3).kind = CellKind::Bool;
    const std::string first = platform::xlsx::WorkbookBytes(*book);
    auto again = platform::xlsx::ReadWorkbookBytes(first, "b.xlsx");
    ASSERT_EQ(again->sheets.size(), book->sheets.size());
    for (size_t i = 0; i < book->sheets.size(); ++i) {
        const auto& want = book->sheets[i]->cells.rows;
        const auto& got = again->sheets[i]->cells.rows;
        // Row counts must match before the cell loop, because that loop walks only the rows of the
        // book that was written.
        ASSERT_EQ(got.size(), want.size()) << i;
        for (const auto& [r, row] : want)
            for (const auto& [c, cell] : row.cells) {
                // Find returns null for a cell the book read back does not have, and the ASSERT
                // reports that cell's row and column.
                const platform::xlsx::Cell* back = again->sheets[i]->cells.Find(r, c);
                ASSERT_NE(back, nullptr) << r << "," << c;
                EXPECT_EQ(back->kind, cell.kind) << r << "," << c;
                EXPECT_EQ(back->number, cell.number) << r << "," << c;
                EXPECT_EQ(back->text, cell.text) << r << "," << c;
            }
    }
    const auto parts = platform::xlsx::ReadZip(first);
    // These floors make sure the sheet and strings parts are as large as the test needs; if the
    // data above is made smaller they fail, rather than the test passing on small parts.
    ASSERT_GT(parts.at("xl/worksheets/sheet1.xml").size(), size_t(1) << 20);
    ASSERT_GT(parts.at("xl/sharedStrings.xml").size(), size_t(512) << 10);
    // A book read keeps its sheets' own elements (attributes may move), so
    // the fixed point is the second save.
    const std::string second = platform::xlsx::WorkbookBytes(*again);
    // If the third save lacks a part the second has, thirdParts.at throws and gtest reports a
    // failure; the sizes are compared first, so extra parts in the third save are caught too.
    const auto secondParts = platform::xlsx::ReadZip(second);
    const auto thirdParts =
        platform::xlsx::ReadZip(platform::xlsx::WorkbookBytes(*platform::xlsx::ReadWorkbookBytes(second, "b.xlsx")));
    ASSERT_EQ(thirdParts.size(), secondParts.size());
    for (const auto& [name, data] : secondParts) EXPECT_TRUE(thirdParts.at(name) == data) << name;
}

// Most pairs come back as set; (-4115, 4), (-4119, 2) and (13, 2) are the pairs whose weight
// changes after the save.
TEST(Package, LineStyleAndWeightPairsThroughTheFile) {
    // The file holds one border style per side; the pairs map to it and back.
    struct Case {
        // A LineStyle and Weight set together, and the pair expected after saving and reopening.
        int32_t style, weight, backStyle, backWeight;
    } cases[] = {
        {1, 1, 1, 1},          {1, 2, 1, 2},          {1, -4138, 1, -4138},   {1, 4, 1, 4},
        {-4115, 2, -4115, 2},  {-4115, -4138, -4115, -4138}, {-4115, 4, -4115, -4138},
        {-4118, 2, -4118, 2},  {4, 2, 4, 2},          {4, -4138, 4, -4138},   {5, 2, 5, 2},
        {5, -4138, 5, -4138},  {-4119, 2, -4119, 4},  {13, 2, 13, -4138},
    };
    TempFolder dir;
    std::string path = dir.File("borders.xlsx");
    {
        Ref book = NewApp().Get("Workbooks").Call("Add");
        Ref sheet = book.Get("Sheets", {I(1)});
        int row = 1;
        for (const Case& c : cases) {
            // One row per case, all in column A with the same border 8, so each row's border
            // records a single pair.
            Ref b = sheet.Get("Cells", {I(row++), I(1)}).Get("Borders", {I(8)});
            b.Put("LineStyle", I(c.style));
            b.Put("Weight", I(c.weight));
            EXPECT_EQ(b.Get("LineStyle").Int(), c.style);  // held apart in memory
            EXPECT_EQ(b.Get("Weight").Int(), c.weight);
        }
        book.Call("SaveAs", {S(path)});
    }
    // Rows are read back in the same order, so a case's position gives its row, starting again at
    // 1.
    Ref sheet = Open(path).Get("Sheets", {I(1)});
    int row = 1;
    for (const Case& c : cases) {
        Ref b = sheet.Get("Cells", {I(row++), I(1)}).Get("Borders", {I(8)});
        EXPECT_EQ(b.Get("LineStyle").Int(), c.backStyle) << c.style << "/" << c.weight;
        EXPECT_EQ(b.Get("Weight").Int(), c.backWeight) << c.style << "/" << c.weight;
    }
}

TEST(Package, TextsThatXmlCannotHoldAsTheyAre) {
    // A NUL inside the text (built with an explicit length of 3 so it is not taken as the end),
    // control characters, CR LF, text that looks like an _xHHHH_ escape, leading and trailing
    // blanks, the five markup characters, and cp1251 Cyrillic.
    const std::string texts[] = {std::string("a\0b", 3), "\x01\x1F", "line\r\nnext", "_x0041_", "  blanks  ",
                                 "<&>\"'", std::string("АяЁё"_cp1251)};
    TempFolder dir;
    std::string path = dir.File("texts.xlsx");
    {
        Ref book = NewApp().Get("Workbooks").Call("Add");
        Ref sheet = book.Get("Sheets", {I(1)});
        int row = 1;
        // One text per row of column A, rows 1 to 7.
        for (const std::string& t : texts) sheet.Get("Cells", {I(row++), I(1)}).Put("Value", S(t));
        book.Call("SaveAs", {S(path)});
    }
    Ref sheet = Open(path).Get("Sheets", {I(1)});
    int row = 1;
    // Read in the same order, each cell's text must equal the original byte for byte, the embedded
    // NUL included.
    for (const std::string& t : texts) EXPECT_EQ(sheet.Get("Cells", {I(row++), I(1)}).Get("Value").Text(), t);
}

TEST(Package, OtherProgramsFormsAreRead) {
    // Prefixed elements, cells and rows without references, inline and
    // shared strings, shared formulas, ISO dates, the 1904 calendar.
    const std::string sheet =
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:sheetData>"
        "<x:row><x:c t=\"inlineStr\"><x:is><x:t>inline</x:t></x:is></x:c><x:c t=\"s\"><x:v>0</x:v></x:c>"
        "<x:c t=\"s\"><x:v>1</x:v></x:c></x:row>"
        "<x:row r=\"3\"><x:c r=\"A3\"><x:v>2</x:v></x:c><x:c r=\"B3\"><x:f t=\"shared\" ref=\"B3:B5\" si=\"0\">A3*2</x:f>"
        "<x:v>4</x:v></x:c></x:row>"
        "<x:row r=\"4\"><x:c r=\"B4\"><x:f t=\"shared\" si=\"0\"/><x:v>0</x:v></x:c><x:c r=\"C4\" t=\"d\">"
        "<x:v>2024-02-29T12:00:00</x:v></x:c></x:row>"
        "<x:row r=\"6\"><x:c r=\"A6\" t=\"e\"><x:v>#DIV/0!</x:v></x:c><x:c r=\"B6\" t=\"b\"><x:v>1</x:v></x:c>"
        "<x:c r=\"C6\" t=\"s\"><x:v/></x:c></x:row>"
        "</x:sheetData></x:worksheet>";
    // Index 0 is the plain text "shared"; index 1 is rich text in two runs, the first bold, which
    // read together as "rich".
    const std::string strings =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>shared</t></si>"
        "<si><r><rPr><b/></rPr><t>ri</t></r><r><t>ch</t></r></si></sst>";
    std::string workbook = kWorkbookXml;
    // The 1904 calendar flag goes in just before <sheets>.
    workbook.insert(workbook.find("<sheets>"), "<workbookPr date1904=\"1\"/>");
    TempFolder dir;
    std::string path = dir.File("other.xlsx");
    // Because strings is passed, Package adds the shared-strings relationship and part.
    WriteAll(path, Package(workbook, sheet, strings));
    Ref book = Open(path);
    // The sheet is named "One"; asking for "one" expects the name lookup to ignore case.
    Ref s = book.Get("Sheets", {S("one")});
    EXPECT_EQ(At(s, "A1").Get("Value").Text(), "inline");
    EXPECT_EQ(At(s, "B1").Get("Value").Text(), "shared");
    EXPECT_EQ(At(s, "C1").Get("Value").Text(), "rich");
    // B3 reads 4, which is its cached value and also A3*2 with A3 = 2.
    EXPECT_TRUE(At(s, "B3").Get("Value").V() == D(4));
    EXPECT_EQ(At(s, "A6").Get("Value").Text(), "#DIV/0!");  // a cached error reads as its text
    EXPECT_TRUE(At(s, "B6").Get("Value").V() == B(true));
    EXPECT_TRUE(At(s, "C6").Get("Value").V().IsEmpty());  // a text cell without its index
    // Saved and read again: the shared formula has become one per cell,
    // the dependent one moved; the rich text and the unknown part stay.
    std::string saved = dir.File("saved.xlsx");
    book.Call("SaveAs", {S(saved)});
    auto parts = platform::xlsx::ReadZip(ReadAll(saved));
    // The part named only by a relationship of unknown type comes through the save unchanged, and
    // so does its content-type override.
    EXPECT_EQ(parts.at("custom/note.xml"), "<note>kept as it was</note>");
    EXPECT_NE(parts.at("[Content_Types].xml").find("/custom/note.xml"), std::string::npos);
    const std::string& ws = parts.at("xl/worksheets/sheet1.xml");
    // B4 depended on the shared formula A3*2 in B3; one row down it becomes A4*2, written as a
    // formula of its own, with the sheet's x: prefix kept.
    EXPECT_NE(ws.find("<x:f>A4*2</x:f>"), std::string::npos) << ws;
    // The bold run of the rich string is kept in the saved table.
    EXPECT_NE(parts.at("xl/sharedStrings.xml").find("<rPr><b/></rPr>"), std::string::npos);
    // The 1904 flag is written back, so the dates keep their meaning.
    EXPECT_NE(parts.at("xl/workbook.xml").find("date1904=\"1\""), std::string::npos);
    Ref again = Open(saved).Get("Sheets", {I(1)});
    EXPECT_EQ(At(again, "C1").Get("Value").Text(), "rich");
    Variant date = At(again, "C4").Get("Value").V();
    EXPECT_EQ(date.Kind(), VarKind::Double);  // no date format in this file: a number
    // EncodeDate gives the serial of 2024-02-29; + 0.5 is the 12:00 in the ISO text, and - 1462
    // moves the value to the 1904 calendar the file declares.
    EXPECT_DOUBLE_EQ(date.DoubleValue(), *platform::EncodeDate(2024, 2, 29) + 0.5 - 1462);
}

// Writers save the largest double rounded to 16 digits, which lies just
// beyond it: such a cell reads as the nearest double, and the book opens.
TEST(Package, NumbersBeyondTheDoubleRangeReadAsTheNearest) {
    const double max = std::numeric_limits<double>::max();
    // Each case is the text in A1's <v> and the double it must read as: ±1.797693134862316E+308
    // and 1e400 overflow to ±max, and 1e-400 underflows to 0.
    struct Case {
        const char* text;
        double reads;
    } cases[] = {
        {"1.797693134862316E+308", max},
        {"-1.797693134862316E+308", -max},
        {"1e400", max},
        {"1e-400", 0},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        // Every case reuses one path, and WriteAll replaces the file each time.
        const std::string path = dir.File("big.xlsx");
        WriteAll(path, Package(kWorkbookXml, std::string("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>") +
                                                 c.text + "</v></c><c r=\"B1\"><v>2</v></c></row></sheetData>"
                                                          "</worksheet>"));
        Ref sheet = Open(path).Get("Sheets", {I(1)});
        EXPECT_TRUE(At(sheet, "A1").Get("Value").V() == D(c.reads)) << c.text;
        // B1, after the out-of-range number, must still read, so the row was read to its end.
        EXPECT_TRUE(At(sheet, "B1").Get("Value").V() == D(2)) << c.text;
    }
}

TEST(Package, DamagedAndForeignFilesFailCleanly) {
    TempFolder dir;
    // Each case is a file name, its bytes, and a word the error must contain. The first gives an
    // 8-byte header plus 512 zero bytes and expects "old binary". The rest expect "damaged":
    // non-zip text, an empty file, a zip without a workbook, unclosed XML, cell A2 inside row 1,
    // "nan" as a number, and shared-string index 5 with no table.
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"legacy.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0'), "old binary"},
        {"text.xlsx", "just some text", "damaged"},
        {"empty.xlsx", "", "damaged"},
        {"nobook.xlsx", platform::xlsx::BuildZip({{"a.txt", "x"}}), "damaged"},
        {"badxml.xlsx", Package(kWorkbookXml, "<worksheet><sheetData><row><c>"), "damaged"},
        {"badcell.xlsx",
         Package(kWorkbookXml, "<worksheet><sheetData><row r=\"1\"><c r=\"A2\"><v>1</v></c></row></sheetData>"
                               "</worksheet>"),
         "damaged"},
        {"badnumber.xlsx",
         Package(kWorkbookXml, "<worksheet><sheetData><row><c><v>nan</v></c></row></sheetData></worksheet>"),
         "damaged"},
        {"badstring.xlsx",
         Package(kWorkbookXml, "<worksheet><sheetData><row><c t=\"s\"><v>5</v></c></row></sheetData></worksheet>"),
         "damaged"},
    };
    for (const Case& c : cases) {
        std::string path = dir.File(c.name);
        WriteAll(path, c.bytes);
        // A new application for each case, so a Workbooks count of 0 shows that this failed Open
        // added no book.
        Ref app = NewApp();
        std::string error = ErrorOf([&] { app.Get("Workbooks").Call("Open", {S(path)}); });
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        // The message must also name the file, c.name being the name of the path that was opened.
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_EQ(app.Get("Workbooks").Get("Count").Int(), 0);
        // Opening must not change the file: its bytes are still the ones written.
        EXPECT_EQ(ReadAll(path), c.bytes);
    }
    Ref app = NewApp();
    // A missing file gets the not-found message rather than "damaged".
    EXPECT_NE(ErrorOf([&] { app.Get("Workbooks").Call("Open", {S(dir.File("missing.xlsx"))}); }).find("not be found"),
              std::string::npos);
    // A folder given as the book's path must raise some error; its wording is not checked.
    EXPECT_NE(ErrorOf([&] { app.Get("Workbooks").Call("Open", {S(dir.Path())}); }), "<no error>");
}

// A part that nothing refers to never stands in for a part the writer
// makes: the book opens again with its cells as they were, and the stray
// part is kept (moved aside from the usual name unless something may name
// it there).
TEST(Package, StrayPartsAtTheUsualNamesAreKeptApart) {
    // Each stray book has one stray part: strayBytes holds its bytes, strayPart the name it was
    // stored at, and named says whether it should still be at that name after a save.
    for (const StrayPartBook& b : StrayPartBooks()) {
        SCOPED_TRACE(b.name);
        TempFolder dir;
        const std::string path = dir.File("other.xlsx"), saved = dir.File("saved.xlsx");
        WriteAll(path, StrayPartPackage(b));
        Open(path).Call("SaveAs", {S(saved)});
        // Every stray book has a sheet "Data" holding the same five cells.
        Ref again = Open(saved).Get("Sheets", {S("Data")});
        EXPECT_EQ(At(again, "A1").Get("Value").Text(), "name");
        EXPECT_TRUE(At(again, "B1").Get("Value").V() == D(12.5));
        EXPECT_TRUE(At(again, "C1").Get("Value").V() == B(true));
        EXPECT_EQ(At(again, "A2").Get("Value").Text(), " padded ");
        EXPECT_EQ(At(again, "B2").Get("Value").Text(), "#N/A");

        auto parts = platform::xlsx::ReadZip(ReadAll(saved));
        int strays = 0;
        // Parts are found by their content, so a stray part that was moved is still seen; exactly
        // one part may carry its bytes.
        for (const auto& [name, bytes] : parts)
            if (bytes == b.strayBytes) {
                ++strays;
                // The stray part is at its old name if and only if named is true.
                EXPECT_EQ(name == b.strayPart, b.named) << name;
            }
        EXPECT_EQ(strays, 1);
        // Saving the book read back changes no part name again.
        const std::string twice = dir.File("twice.xlsx");
        Open(saved).Call("SaveAs", {S(twice)});
        auto again2 = platform::xlsx::ReadZip(ReadAll(twice));
        // The part counts must match first, so the walk in step below stays in range.
        ASSERT_EQ(again2.size(), parts.size());
        // Both collections are walked in step and their names compared pair by pair, so every part
        // name after the second save matches the one after the first.
        for (auto a = parts.begin(), c = again2.begin(); a != parts.end(); ++a, ++c) EXPECT_EQ(a->first, c->first);
    }
}

// Packages of the shapes outside programs leave, as PARTS beside the
// content types and the package relationships: sheets named S1, S2, ...
// with their number in A1, and the workbook part's relationships and its
// sheets' relationships given as SHEET_RELS.
std::string OutsidePackage(const std::string& sheetRels, const std::string& workbookBody,
                           std::vector<std::pair<std::string, std::string>> parts, int sheets) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // The content types name only the workbook; the sheets and any other .xml parts fall back to
    // the Default.
    parts.emplace_back("[Content_Types].xml",
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" "
                       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                       "</Types>");
    parts.emplace_back("_rels/.rels",
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"R1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                       "</Relationships>");
    // The caller's relationship lines go in as given, so duplicate Ids or untyped entries reach
    // the reader unchanged.
    parts.emplace_back("xl/_rels/workbook.xml.rels",
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                           sheetRels + "</Relationships>");
    // workbookBody goes between the root tags, so a test can add a second <sheets> or an
    // <externalReferences>.
    parts.emplace_back("xl/workbook.xml",
                       "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\">" + workbookBody + "</workbook>");
    // Sheet i is sheet<i>.xml holding the number i in A1, so a test can tell which part a sheet
    // was read from.
    for (int i = 1; i <= sheets; ++i)
        parts.emplace_back("xl/worksheets/sheet" + std::to_string(i) + ".xml",
                           "<worksheet xmlns=\"" + main + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>" +
                               std::to_string(i) + "</v></c></row></sheetData></worksheet>");
    // The caller's parts come first in the list, followed by the package's own parts.
    return platform::xlsx::BuildZip(parts);
}

// typed = false leaves out the Type attribute, so the reader cannot tell the relationship is a
// worksheet; the Id rId<i> and target worksheets/sheet<i>.xml match SheetEntry(i).
std::string SheetRel(int i, bool typed = true) {
    return "<Relationship Id=\"rId" + std::to_string(i) + "\"" +
           (typed ? " Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\"" : "") +
           " Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
}

// Sheet S<i> with sheetId i, pointing at rId<i>.
std::string SheetEntry(int i) {
    return "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId" +
           std::to_string(i) + "\"/>";
}

// Counts occurrences of part in text. The search resumes one character after each match, so
// overlapping matches count: "aa" in "aaa" gives 2.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// What was read is what is written back: one list of sheets, one id per
// relationship, and no part under a name that is not a part name.
TEST(Package, OutsideShapesAreWrittenBackAsRead) {
    // There are three cases: an extra empty <sheets/> list; a sheet relationship without a Type,
    // where S2 still appears but its A1 is not checked; and extra parts under relative, absolute,
    // dotted, backslashed and ordinary names.
    struct Case {
        const char* what;
        std::string package;
        std::vector<std::pair<std::string, int>> sheets;  // read back, with their A1 (0: no worksheet)
    } cases[] = {
        {"a second, empty list of sheets",
         OutsidePackage(SheetRel(1) + SheetRel(2) + SheetRel(3),
                        "<sheets>" + SheetEntry(1) + SheetEntry(2) + SheetEntry(3) + "</sheets><sheets/>", {}, 3),
         {{"S1", 1}, {"S2", 2}, {"S3", 3}}},
        {"a sheet relationship without a type",
         OutsidePackage(SheetRel(1) + SheetRel(2, false), "<sheets>" + SheetEntry(1) + SheetEntry(2) + "</sheets>",
                        {}, 2),
         {{"S1", 1}, {"S2", 0}}},
        {"parts no relationship names, some under names that leave the package",
         OutsidePackage(SheetRel(1), "<sheets>" + SheetEntry(1) + "</sheets>",
                        {{"../../../outside.xml", "<x/>"},
                         {"//abs/part.xml", "<x/>"},
                         {"/lead/part.xml", "<x/>"},
                         {"xl/./dot.xml", "<x/>"},
                         {"xl\\back\\part.xml", "<x/>"},
                         {"xl/trailing./x.xml", "<x/>"},
                         {"docProps/kept.xml", "<kept/>"}},
                        1),
         {{"S1", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string path = dir.File("outside.xlsx"), saved = dir.File("saved.xlsx");
        WriteAll(path, c.package);
        Open(path).Call("SaveAs", {S(saved)});
        // The list is fixed before the loop, but twice.xlsx does not exist until the first pass
        // saves it at the bottom, so the second pass checks a book saved twice.
        for (const std::string& file : {saved, dir.File("twice.xlsx")}) {
            Ref sheets = Open(file).Get("Sheets");
            // ASSERT, because the per-sheet checks index Item up to the expected count.
            ASSERT_EQ(sheets.Get("Count").Int(), static_cast<int64_t>(c.sheets.size()));
            for (size_t i = 0; i < c.sheets.size(); ++i) {
                Ref sheet = sheets.Get("Item", {I(static_cast<int64_t>(i + 1))});
                EXPECT_EQ(sheet.Get("Name").Text(), c.sheets[i].first);
                // A1 is checked only for sheets backed by a worksheet part; 0 marks a sheet that
                // is not.
                if (c.sheets[i].second) {
                    EXPECT_TRUE(At(sheet, "A1").Get("Value").V() == D(c.sheets[i].second));
                }
            }
            if (file == saved) Open(saved).Call("SaveAs", {S(dir.File("twice.xlsx"))});
        }
        const auto parts = platform::xlsx::ReadZip(ReadAll(saved));
        // Counts "sheets>", which matches both <sheets> and </sheets> but not <sheets/>, so 2
        // means one list, opened and closed.
        EXPECT_EQ(Count(parts.at("xl/workbook.xml"), "sheets>"), 2u);  // one list, opened and closed
        const std::string& rels = parts.at("xl/_rels/workbook.xml.rels");
        // From rId1 up to two beyond the sheet count, no Id may appear more than once.
        for (size_t i = 1; i <= c.sheets.size() + 2; ++i)
            EXPECT_LE(Count(rels, "Id=\"rId" + std::to_string(i) + "\""), 1u) << rels;
        // One "/" at the start and "\\" for "/" are read as other programs
        // mean them; what still is no part name is left out.
        std::vector<std::string> names;
        // Worksheet parts and relationship parts are left out, so only the other names are
        // compared, in the order parts yields them.
        for (const auto& [name, bytes] : parts)
            if (name.find("xl/worksheets/") != 0 && name.find("_rels/") == std::string::npos) names.push_back(name);
        // Only the third case has one sheet. Its "/lead/part.xml" and backslashed name come back
        // as "lead/part.xml" and "xl/back/part.xml", while "../../../outside.xml",
        // "//abs/part.xml", "xl/./dot.xml" and "xl/trailing./x.xml" are dropped. docProps/kept.xml
        // stays, and the save adds sharedStrings and styles.
        const std::vector<std::string> expected =
            c.sheets.size() == 1 ? std::vector<std::string>{"[Content_Types].xml", "docProps/kept.xml", "lead/part.xml",
                                                            "xl/back/part.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                                            "xl/workbook.xml"}
                                 : std::vector<std::string>{"[Content_Types].xml", "xl/sharedStrings.xml",
                                                            "xl/styles.xml", "xl/workbook.xml"};
        EXPECT_EQ(names, expected);
    }
}

// A damaged list of the workbook's relationships that gives Ids twice: an
// external link shares the first sheet's, the theme the formats'. Saved,
// each relationship has an Id of its own, the workbook's reference to the
// link follows the link, and each sheet keeps its part.
TEST(Package, RelationshipsSharingAnIdAreSavedApart) {
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // Builds one relationship line whose Type is the officeDocument relationship of the given
    // name.
    auto relation = [](const char* id, const char* type, const char* target) {
        return std::string("<Relationship Id=\"") + id +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type +
               "\" Target=\"" + target + "\"/>";
    };
    // The workbook's external reference points at rId1, the Id the first sheet also has.
    const std::string link = "<externalReferences><externalReference r:id=\"rId1\"/></externalReferences>";
    TempFolder dir;
    const std::string path = dir.File("twice.xlsx"), saved = dir.File("saved.xlsx");
    // rId1 is given to both sheet 1 and the external link, rId2 to sheet 2, and rId3 to both
    // styles and theme.
    WriteAll(path, OutsidePackage(SheetRel(1) + relation("rId1", "externalLink", "externalLinks/externalLink1.xml") +
                                      SheetRel(2) + relation("rId3", "styles", "styles.xml") +
                                      relation("rId3", "theme", "theme/theme1.xml"),
                                  "<sheets>" + SheetEntry(1) + SheetEntry(2) + "</sheets>" + link,
                                  {{"xl/externalLinks/externalLink1.xml", "<externalLink xmlns=\"" + main + "\"/>"},
                                   {"xl/styles.xml", "<styleSheet xmlns=\"" + main + "\"/>"},
                                   {"xl/theme/theme1.xml",
                                    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>"}},
                                  2));
    Open(path).Call("SaveAs", {S(saved)});

    const auto parts = platform::xlsx::ReadZip(ReadAll(saved));
    pugi::xml_document rels, book;
    // ASSERT, because the checks below walk the elements of both documents.
    ASSERT_TRUE(rels.load_string(parts.at("xl/_rels/workbook.xml.rels").c_str()));
    ASSERT_TRUE(book.load_string(parts.at("xl/workbook.xml").c_str()));
    std::map<std::string, std::string> targets;  // Id -> the end of its type and its target
    for (pugi::xml_node r : rels.document_element().children("Relationship")) {
        const std::string type = r.attribute("Type").value();
        // emplace returns .second false when an Id is seen again, the failure this test looks for.
        // The value is the last segment of Type plus the target, for example "worksheet
        // worksheets/sheet1.xml".
        EXPECT_TRUE(targets.emplace(r.attribute("Id").value(), type.substr(type.rfind('/') + 1) + " " +
                                                                   r.attribute("Target").value())
                        .second)
            << "Id " << r.attribute("Id").value() << " twice";
    }
    std::vector<std::string> named;  // what the workbook's references name
    // targets[] inserts an empty entry for an Id with no relationship, so a dangling reference
    // shows up as "" in named and adds an empty kind below.
    for (pugi::xml_node s : book.document_element().child("sheets").children("sheet"))
        named.push_back(targets[s.attribute("r:id").value()]);
    // The external reference must now name a relationship of its own, the link's, rather than the
    // first sheet's.
    named.push_back(targets[book.document_element()
                                .child("externalReferences")
                                .child("externalReference")
                                .attribute("r:id")
                                .value()]);
    EXPECT_EQ(named, (std::vector<std::string>{"worksheet worksheets/sheet1.xml", "worksheet worksheets/sheet2.xml",
                                               "externalLink externalLinks/externalLink1.xml"}));
    std::vector<std::string> kinds;
    // The kind is the text before the space; after sorting there must be six: the link,
    // sharedStrings added by the save, styles, theme and two worksheets.
    for (const auto& [id, what] : targets) kinds.push_back(what.substr(0, what.find(' ')));
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"externalLink", "sharedStrings", "styles", "theme", "worksheet",
                                               "worksheet"}));
    // Each sheet still reads its own A1, 1 or 2, so neither sheet took the other's part.
    Ref sheets = Open(saved).Get("Sheets");
    ASSERT_EQ(sheets.Get("Count").Int(), 2);
    for (int64_t i = 1; i <= 2; ++i)
        EXPECT_TRUE(At(sheets.Get("Item", {I(i)}), "A1").Get("Value").V() == D(static_cast<double>(i))) << i;
}

TEST(Package, SavingReplacesTheFileWholeOrNotAtAll) {
    TempFolder dir;
    std::string path = dir.File("report.xlsx");
    Ref app = NewApp();
    Ref book = app.Get("Workbooks").Call("Add");
    // An Int32 1 is stored here; after the later Save, A1 reads as the double 2.
    book.Get("Sheets", {I(1)}).Get("Range", {S("A1")}).Put("Value", I(1));
    book.Call("SaveAs", {S(path)});
    // A zip container starts with the bytes "PK".
    EXPECT_EQ(ReadAll(path).substr(0, 2), "PK");
    // The permissions are changed between the two saves, and the check below expects Save to leave
    // 0640 in place.
    chmod(path.c_str(), 0640);
    book.Get("Sheets", {I(1)}).Get("Range", {S("A1")}).Put("Value", I(2));
    // Save writes to the path of the last SaveAs.
    book.Call("Save");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int files = 0;
    // Counts every entry in the folder; e is only counted, not used.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) (void)e, ++files;
    EXPECT_EQ(files, 1);  // no temporary left beside it
    EXPECT_TRUE(Open(path).Get("Sheets", {I(1)}).Get("Range", {S("A1")}).Get("Value").V() == D(2));
    // A folder that is not there: the save fails and says so.
    EXPECT_NE(ErrorOf([&] { book.Call("SaveAs", {S(dir.File("no/such/folder.xlsx"))}); }), "<no error>");
    // A book never saved has no file to save to.
    EXPECT_NE(ErrorOf([&] { app.Get("Workbooks").Call("Add").Call("Save"); }), "<no error>");
    // Another open book's name is refused.
    Ref other = app.Get("Workbooks").Call("Add");
    // The open book's file is report.xlsx, and the same name in other letter case must be refused.
    EXPECT_NE(ErrorOf([&] { other.Call("SaveAs", {S(dir.Path() + "/REPORT.XLSX")}); }), "<no error>");
    // Only packages are written: the old binary format's name is refused.
    for (const char* name : {"old.xls", "OLD.XLS"}) {
        // Both cases of the .xls extension must be refused with this message, and neither may
        // leave a file behind.
        EXPECT_NE(ErrorOf([&] { other.Call("SaveAs", {S(dir.File(name))}); }).find(".xls workbooks are not supported"),
                  std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(dir.File(name)));
    }
}

TEST(Package, PathsTakeBackslashesAndCyrillicNames) {
    TempFolder dir;
    // The working folder changes for the rest of the process, so the relative paths below resolve
    // inside dir.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    std::filesystem::create_directory(dir.File("sub"));
    Ref app = NewApp();
    Ref book = app.Get("Workbooks").Call("Add");
    // A cp1251 file name, which on disk must appear under its UTF-8 form.
    const std::string name{"Отчёт.xlsx"_cp1251};
    // A relative path in which a backslash separates the folder from the file.
    book.Call("SaveAs", {S("sub\\" + name)});
    EXPECT_TRUE(std::filesystem::exists(dir.File("sub/" + platform::Cp1251ToUtf8(name))));
    // Name reports the cp1251 text that was given, not the UTF-8 name on disk.
    EXPECT_EQ(book.Get("Name").Text(), name);
    book.Call("Close");
    // "SUB" in capitals with a backslash must still find the sub folder and the book, and the name
    // must come back in cp1251.
    EXPECT_EQ(app.Get("Workbooks").Call("Open", {S("SUB\\" + name)}).Get("Name").Text(), name);
}
