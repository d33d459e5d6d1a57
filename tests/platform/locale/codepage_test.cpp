/*
 * Checks conversions between code pages 1251 and 866 and UTF-8 and UTF-16: every byte value
 * round-trips, invalid input is refused, and a character with no byte in the code page becomes a
 * question mark.
 */
#include "platform/locale/codepage.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, Cp1251AndUtf8RoundTrip) {
    std::string all;
    // All 256 byte values, so every entry of each table has to survive the trip to UTF-8 and back.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::string back;
    ASSERT_TRUE(Utf8ToCp1251(Cp1251ToUtf8(all), back));
    EXPECT_EQ(back, all);
    ASSERT_TRUE(Utf8ToCp866(Cp866ToUtf8(all), back));
    EXPECT_EQ(back, all);
}

TEST(CodePage, RussianLetters) {
    EXPECT_EQ(Cp1251ToUtf8("\xC0\xFF\xA8\xB8"), "АяЁё");
    EXPECT_EQ(Cp866ToUtf8("\x80\xEF\xF0\xF1"), "АяЁё");
    std::string out;
    ASSERT_TRUE(Utf8ToCp1251("Привет", out));
    EXPECT_EQ(out, "\xCF\xF0\xE8\xE2\xE5\xF2");
}

TEST(CodePage, InvalidUtf8IsRefused) {
    std::string out = "kept";
    // Each bad sequence, including an overlong zero and an encoded surrogate, is refused and
    // leaves OUT with its earlier content.
    for (const char* bad : {"\xC0", "\xE2\x82", "\xFF", "\xC0\x80", "\xED\xA0\x80"}) {
        EXPECT_FALSE(Utf8ToCp1251(bad, out)) << bad;
        EXPECT_EQ(out, "kept");
    }
    // Valid UTF-8 that has no 1251 byte is accepted and written as "?".
    ASSERT_TRUE(Utf8ToCp1251("日", out));
    EXPECT_EQ(out, "?");
}

TEST(CodePage, Utf16) {
    EXPECT_EQ(Utf16ToCp1251(u"Да!"), "\xC4\xE0!");
    EXPECT_EQ(Utf16ToCp1251(std::u16string(u"\xD83D\xDE00x")), "?x");
    // Each unpaired surrogate, alone or at the end, becomes one "?", and a whole surrogate pair
    // likewise gives a single "?".
    EXPECT_EQ(Utf16ToCp1251(std::u16string(u"a\xDC00" u"b\xD800")), "a?b?");
    EXPECT_EQ(Cp1251ToUtf16("\xC4\xE0\xB9!"), u"Да№!");
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::u16string wide = Cp1251ToUtf16(all);
    EXPECT_EQ(Utf16ToCp1251(wide), all);
    EXPECT_EQ(Utf16BytesToCp1251(wide.data(), wide.size()), all);
}
