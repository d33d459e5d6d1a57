// Workbooks as another program may write them: inline strings, no formats
// part and no shared strings in the relationships, and a stray part that
// nothing refers to at the name a generated part usually takes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/zip/package_zip.h"

namespace wbtest {

// One case for StrayPartPackage: every case builds the same one-sheet book, and the cases differ
// only in the added part, its bytes and whether the package relationships point at it.
struct StrayPartBook {
    const char* name;
    std::string strayPart;  // the part nothing refers to
    // Stored unchanged as the stray part: either a well-formed shared string table or styles cut
    // off mid-element.
    std::string strayBytes;
    // When true, _rels/.rels gains relationship R2 of type "urn:archive" targeting the stray part;
    // xl/_rels/workbook.xml.rels lists only the sheet in every case.
    bool named;             // a kept relationship of the package names the stray part
};

// A valid table of two entries; no cell of the sheet has t="s", so no cell refers to an index in
// it.
inline const std::string kStrayStrings =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"2\" uniqueCount=\"2\">"
    "<si><t>other</t></si><si><t>texts</t></si></sst>";
// Cut off inside an element.
inline const std::string kDamagedStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><cellXfs count=\"1\">"
    "<xf numFmtId=\"0\"";

// Built once, on the first call, as a function-local static, so the returned reference stays valid
// for the rest of the test program; the third case repeats the first with named set.
inline const std::vector<StrayPartBook>& StrayPartBooks() {
    static const std::vector<StrayPartBook> books = {
        {"stray shared strings", "xl/sharedStrings.xml", kStrayStrings, false},
        {"stray damaged formats", "xl/styles.xml", kDamagedStyles, false},
        {"named stray shared strings", "xl/sharedStrings.xml", kStrayStrings, true},
    };
    return books;
}

// One sheet "Data": A1 "name", B1 12.5, C1 true, A2 " padded ", B2 "#N/A".
inline std::string StrayPartPackage(const StrayPartBook& b) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string types = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    // Only the styles path is told apart: "xl/styles.xml" gives "styles+xml", and any other path
    // gives "sharedStrings+xml", which is appended to types.
    const std::string strayType = b.strayPart == "xl/styles.xml" ? "styles+xml" : "sharedStrings+xml";
    // The content types list an override for the stray part just as for the workbook and sheet, so
    // only the relationships leave it unreferenced; the stray part goes last.
    std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + types + "sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + types + "worksheet+xml\"/>"
         "<Override PartName=\"/" + b.strayPart + "\" ContentType=\"" + types + strayType + "\"/>"
         "</Types>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"R1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/>" +
             (b.named ? "<Relationship Id=\"R2\" Type=\"urn:archive\" Target=\"" + b.strayPart + "\"/>" : "") +
             "</Relationships>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"S1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "</Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rel +
             "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"S1\"/></sheets></workbook>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>name</t></is></c><c r=\"B1\"><v>12.5</v></c>"
         "<c r=\"C1\" t=\"b\"><v>1</v></c></row>"
         "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> padded </t></is></c>"
         "<c r=\"B2\" t=\"e\"><v>#N/A</v></c></row>"
         "</sheetData></worksheet>"},
        {b.strayPart, b.strayBytes},
    };
    return platform::xlsx::BuildZip(parts);
}

}  // namespace wbtest
