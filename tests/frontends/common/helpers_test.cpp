/*
 * Checks two front-end helpers: SplitStringOneChar, which finds each whole delimiter but cuts away
 * only its first character, and GetFieldByNameTrimmed, which reads a field of an open DBF table
 * and trims text values only.
 */
#include <gtest/gtest.h>

#include "foundation/dbf/dbf_tables.h"
#include "frontends/common/split_one_char.h"
#include "frontends/common/trimmed_field.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/support/temp_folder.h"

using namespace platform::literals;
using platform::Variant;

// A cut is made at every match, overlapping ones too: "x---y" has "--" at 1 and 2, giving "x", ""
// and "-y". An empty text still yields one piece, and an empty delimiter leaves the text whole.
TEST(SplitStringOneChar, KeepsTheRestOfALongDelimiter) {
    struct Case {
        std::string text, delim;
        Ars pieces;
    } cases[] = {
        {"a,b", ",", {"a", "b"}},
        {"a\r\nb\r\n", "\r\n", {"a", "\nb", "\n"}},
        {"Programm Run\r\n\r\n", "\r\n", {"Programm Run", "\n", "\n"}},
        {"x--y", "--", {"x", "-y"}},
        {"x---y", "--", {"x", "", "-y"}},
        {"", "\r\n", {""}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitStringOneChar(c.text, c.delim), c.pieces) << c.text;
}

// The name is written with spaces and a tab around it, and the lowercase "name" still finds NAME.
// An unknown field gives an empty string rather than a failure.
TEST(GetFieldByNameTrimmed, TextsTrimmedOtherValuesAsRead) {
    testsupport::TempFolder dir;
    const std::string base = dir.Path() + "/t";
    DBFLogFlag = false;
    TDBF_Fields f;
    AddField(f, "NAME", 'C', 12, 0, false);
    AddField(f, "N", 'N', 6, 2, false);
    CreateBase(base, f, false);
    TDBF_Data d;
    ASSERT_TRUE(d.Open(base, "rw", okOnce, true, true));
    d.Append(true);
    d.SetFieldByName("NAME", Variant::FromString(std::string("  Завод\t "_cp1251)));
    d.SetFieldByName("N", Variant::FromDouble(12.5));
    ASSERT_TRUE(d.WriteCurrent(true, false));
    d.First(true);
    EXPECT_EQ(GetFieldByNameTrimmed(d, "name"), Variant::FromString(std::string("Завод"_cp1251)));
    EXPECT_EQ(GetFieldByNameTrimmed(d, "N"), d.GetFieldByName("N"));
    EXPECT_EQ(GetFieldByNameTrimmed(d, "N").Kind(), platform::VarKind::Double);
    EXPECT_EQ(GetFieldByNameTrimmed(d, "NOFIELD"), Variant::FromString(""));
    d.Close();
}
