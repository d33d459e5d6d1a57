// The cell addresses, formula shifts and name texts of the workbook model.
#include <gtest/gtest.h>

#include <string>

#include "platform/locale/codepage.h"
#include "platform/xlsx/cell_address.h"
#include "platform/xlsx/formula_shift.h"
#include "platform/xlsx/names.h"

// Each case pairs an address text with whether ParseAddress accepts it and, if it does, the
// rectangle as {r1, c1, r2, c2}. "B2:A1" shows the corners are put in order, and "A:C" and "1:3"
// show that whole columns and rows run to kMaxRows and kMaxCols.
TEST(CellAddress, AcceptedAndRefusedForms) {
    using platform::xlsx::CellRect;
    using platform::xlsx::kMaxCols;
    using platform::xlsx::kMaxRows;
    struct Case {
        const char* text;
        bool ok;
        CellRect rect;
    } cases[] = {
        {"A1", true, {1, 1, 1, 1}},
        {"b5", true, {5, 2, 5, 2}},
        {"$C$7", true, {7, 3, 7, 3}},
        {"C$7", true, {7, 3, 7, 3}},
        {"B2:A1", true, {1, 1, 2, 2}},
        {"XFD1048576", true, {kMaxRows, kMaxCols, kMaxRows, kMaxCols}},
        {"A:C", true, {1, 1, kMaxRows, 3}},
        {"$B:$B", true, {1, 2, kMaxRows, 2}},
        {"1:3", true, {1, 1, 3, kMaxCols}},
        {"A0", false, {}},
        {"C0", false, {}},
        {"XFE1", false, {}},
        {"A1048577", false, {}},
        {"A1,B2", false, {}},
        {"A1 B2", false, {}},
        {"A1:C", false, {}},
        {"Sheet1!A1", false, {}},
        {"Total", false, {}},
        {"", false, {}},
        {"A$", false, {}},
        {"0:1", false, {}},
    };
    for (const Case& c : cases) {
        auto r = platform::xlsx::ParseAddress(c.text);
        EXPECT_EQ(r.has_value(), c.ok) << c.text;
        // The rectangle is compared only when a value was both expected and returned, so a wrong
        // acceptance fails once, on has_value.
        if (r && c.ok) {
            EXPECT_EQ(*r, c.rect) << c.text;
        }
    }
}

// Each case gives a formula, a row and column shift, and the expected text. Parts marked with "$",
// text in quotes, quoted sheet names, function names like LOG10, number exponents and table
// brackets stay as they are, and a shift above row 1 gives #REF!.
TEST(FormulaShift, MovesRelativeReferencesOnly) {
    struct Case {
        const char* in;
        int dr, dc;
        const char* out;
    } cases[] = {
        {"A1+1", 1, 0, "A2+1"},
        {"SUM(B2:B4)*$C$1", 2, 1, "SUM(C4:C6)*$C$1"},
        {"$A1+A$1", 1, 1, "$A2+B$1"},
        {"\"A1\"&A1", 0, 1, "\"A1\"&B1"},
        {"'Sheet A1'!A1", 1, 0, "'Sheet A1'!A2"},
        {"LOG10(A1)", 0, 2, "LOG10(C1)"},
        {"A1-1", -1, 0, "#REF!-1"},
        {"SUM(A:A)", 0, 1, "SUM(B:B)"},
        {"SUM(1:2)", 3, 0, "SUM(4:5)"},
        {"1.5E3*A1", 1, 0, "1.5E3*A2"},
        {"Table1[Col A1]+A1", 1, 0, "Table1[Col A1]+A2"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::xlsx::ShiftFormula(c.in, c.dr, c.dc), c.out) << c.in;
}

TEST(Names, CodePageTextsBecomeTheUtf8OfTheCodePage) {
    std::string every;
    // Every byte value from 1 to 255, so the whole code page is compared; byte 0 is left out.
    for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
    // Empty text, plain ASCII, every byte and a longer mix of repeated bytes must all give what
    // Cp1251ToUtf8 gives.
    for (const std::string& text : {std::string(), std::string("plain"), every, "x" + every + every})
        EXPECT_EQ(platform::xlsx::ToUtf8(text), platform::Cp1251ToUtf8(text));
}
