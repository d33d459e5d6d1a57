// Damaged packages, made by bounded random changes to good ones: the
// reader either takes them or refuses them with an automation error, and
// whatever it takes can be written and read again.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "platform/locale/cp1251_literal.h"
#include "platform/xlsx/xlsx_reader.h"
#include "platform/xlsx/xlsx_writer.h"
#include "platform/zip/package_zip.h"
#include "tests/platform/workbook/stand_in.h"

using namespace platform::literals;
using namespace wbtest;

namespace {

// Builds a seed through the automation objects: numbers and cp1251 text in columns A and B, a date
// in C1, bold, a fill, a border and a merge. It then saves under the temp folder and returns the
// saved file's raw bytes, so the seed carries style and merge records for the damage to hit.
std::string MadeHere(const TempFolder& dir) {
    Ref app = NewApp();
    Ref book = app.Get("Workbooks").Call("Add");
    Ref sheet = book.Get("Sheets", {I(1)});
    sheet.Put("Name", S(kData));
    for (int r = 1; r <= 6; ++r) {
        sheet.Get("Cells", {I(r), I(1)}).Put("Value", D(r * 1.5));
        sheet.Get("Cells", {I(r), I(2)}).Put("Value", S(std::string("Текст "_cp1251) + std::to_string(r)));
    }
    sheet.Get("Range", {S("C1")}).Put("Value", Variant::FromDate(45000.25));
    sheet.Get("Range", {S("A1:B2")}).Get("Font").Put("Bold", B(true));
    sheet.Get("Range", {S("A3")}).Get("Interior").Put("ColorIndex", I(6));
    sheet.Get("Range", {S("B4")}).Get("Borders", {I(9)}).Put("Weight", I(4));
    sheet.Get("Range", {S("D1:E2")}).Call("Merge");
    std::string path = dir.File("seed.xlsx");
    book.Call("SaveAs", {S(path)});
    // Binary mode keeps the zip bytes exactly as saved, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Packs literal XML parts straight into a zip. It carries shared formulas (a master on B1 with ref
// B1:B3 and a bare follower in B2 using si 0), an inline string, a two-run rich shared string, a
// sheet-local defined name, custom widths and heights, a row style, a gradient fill, a tinted
// theme colour and a custom number format 164.
std::string MadeElsewhere() {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    return platform::xlsx::BuildZip({
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"a\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                        "</Relationships>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"s\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"t\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>"
         "<Relationship Id=\"u\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><bookViews><workbookView "
                            "activeTab=\"0\"/></bookViews><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"s\"/>"
                            "</sheets><definedNames><definedName name=\"n\" localSheetId=\"0\">S!$A$1"
                            "</definedName></definedNames></workbook>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"" + main + "\"><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
         "<cols><col min=\"1\" max=\"2\" width=\"20\" customWidth=\"1\"/><col min=\"4\" max=\"4\" style=\"1\"/></cols>"
         "<sheetData><row r=\"1\" ht=\"30\" customHeight=\"1\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c>"
         "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1&amp;\"x\"</f><v>1</v></c></row>"
         "<row r=\"2\" s=\"1\" customFormat=\"1\"><c r=\"B2\"><f t=\"shared\" si=\"0\"/></c>"
         "<c r=\"C2\" t=\"inlineStr\"><is><t>i</t></is></c></row></sheetData>"
         "<mergeCells count=\"1\"><mergeCell ref=\"C3:D4\"/></mergeCells><pageMargins left=\"1\" right=\"1\" "
         "top=\"1\" bottom=\"1\" header=\"0\" footer=\"0\"/></worksheet>"},
        {"xl/styles.xml",
         "<styleSheet xmlns=\"" + main + "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm\"/>"
         "</numFmts><fonts><font><sz val=\"11\"/><name val=\"A\"/></font><font><b/><u val=\"double\"/><color "
         "theme=\"1\" tint=\"0.5\"/></font></fonts><fills><fill><patternFill/></fill><fill><gradientFill/></fill>"
         "</fills><borders><border><left style=\"thin\"><color indexed=\"10\"/></left></border></borders>"
         "<cellXfs><xf/><xf numFmtId=\"164\" fontId=\"1\" fillId=\"1\" borderId=\"0\"><alignment "
         "horizontal=\"center\" wrapText=\"1\"/></xf></cellXfs><colors><indexedColors><rgbColor rgb=\"FF000000\"/>"
         "</indexedColors></colors></styleSheet>"},
        {"xl/sharedStrings.xml", "<sst xmlns=\"" + main + "\"><si><r><t>a</t></r><r><t>b</t></r></si></sst>"},
    });
}

// A few random changes of one of a few kinds: bytes changed, a piece cut
// out or doubled, the end cut off, characters XML gives meaning inserted.
std::string Damage(std::string s, std::mt19937& rng) {
    // An empty input becomes a lone "<", which is still malformed. The lambda below needs a
    // non-empty string, since size() - 1 would wrap on empty.
    if (s.empty()) return "<";
    // Draws a position in [0, size-1] against the current size on each call, because the string
    // grows and shrinks inside the loop.
    auto pos = [&] { return std::uniform_int_distribution<size_t>(0, s.size() - 1)(rng); };
    static const char kMeaningful[] = "<>&\"'=/ :#0123456789.-eE_x";
    // One kind per call, applied 1 to 8 times, so damage stays bounded.
    int kind = std::uniform_int_distribution<int>(0, 4)(rng);
    int count = std::uniform_int_distribution<int>(1, 8)(rng);
    // Cuts can empty the string; stopping then keeps pos() in range.
    for (int i = 0; i < count && !s.empty(); ++i) {
        switch (kind) {
            case 0: s[pos()] = static_cast<char>(rng()); break;
            case 1: {
                // The piece is up to 63 bytes, clamped to what remains after a. For example, with
                // size 10, a = 7 and a draw of 40, n is 3.
                size_t a = pos(), n = std::min<size_t>(s.size() - a, rng() % 64);
                s.erase(a, n);
                break;
            }
            case 2: {
                size_t a = pos(), n = std::min<size_t>(s.size() - a, rng() % 64);
                // The copy is taken before the insert, at a separately drawn position, so a piece
                // can land anywhere, including inside itself.
                s.insert(pos(), s.substr(a, n));
                break;
            }
            // The cut keeps [0, pos), and pos is at most size-1, so at least one byte goes. With
            // pos 0 the string empties and the loop ends.
            case 3: s.resize(pos()); break;
            // sizeof - 1 leaves out the terminating NUL, so only the listed characters are chosen.
            default: s.insert(pos(), 1, kMeaningful[rng() % (sizeof kMeaningful - 1)]); break;
        }
    }
    return s;
}

}  // namespace

TEST(ReaderFuzz, DamagedPackagesFailCleanly) {
    TempFolder dir;
    std::vector<std::string> seeds = {MadeHere(dir), MadeElsewhere()};
    // The undamaged seeds must read. Otherwise a refusal below would say nothing about damage.
    for (const std::string& seed : seeds) ASSERT_NO_THROW(platform::xlsx::ReadWorkbookBytes(seed, "seed"));
    // A fixed seed makes the same 600 cases repeat on every run.
    std::mt19937 rng(20240229);
    int taken = 0, refused = 0;
    for (int i = 0; i < 600; ++i) {
        // Even cases use the seed made here and odd cases the one made elsewhere.
        const std::string& seed = seeds[static_cast<size_t>(i) % seeds.size()];
        std::string bytes;
        // Cases 0, 5, 10 and so on damage the zip bytes themselves. The rest damage one part and
        // re-zip it, so the container stays sound and the damage reaches the XML parsing.
        if (i % 5 == 0) {
            bytes = Damage(seed, rng);  // the container itself
        } else {
            auto parts = platform::xlsx::ReadZip(seed);
            auto it = parts.begin();
            // Picks one entry at random. The rng value is taken modulo the part count, so the
            // iterator stays before end.
            std::advance(it, static_cast<long>(rng() % parts.size()));
            it->second = Damage(it->second, rng);
            bytes = platform::xlsx::BuildZip({parts.begin(), parts.end()});
        }
        try {
            auto book = platform::xlsx::ReadWorkbookBytes(bytes, "fuzz");
            ++taken;
            // Whatever is taken must write and read back. An AutomationError from either step
            // lands in the catch. Any other exception escapes and fails the test.
            std::string again = platform::xlsx::WorkbookBytes(*book);
            platform::xlsx::ReadWorkbookBytes(again, "again");
        } catch (const platform::AutomationError&) {
            ++refused;
        }
    }
    // Both counts above zero show the damage is neither always harmless nor always fatal.
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0);
}
