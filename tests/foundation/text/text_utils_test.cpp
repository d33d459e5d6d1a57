/*
 * Tests a set of text helpers through tables of inputs and expected results: splitting and joining
 * on a delimiter, raising a decimal number held as text in place, fixed-point formatting with a
 * width and rounding, last-match search, zero padding, repetition and integer powers, and
 * conversion between the 1251 and 866 Cyrillic code pages. Each table row runs on its own and
 * prints its input on failure. Strings built with the s suffix keep embedded NUL bytes, so each
 * helper is checked not to stop at them.
 */
#include "foundation/text/text_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace std::string_literals;

// Parts always number one more than the matches: an empty input gives one empty part, and an empty
// delimiter gives the whole input back. In "a---b" the "--" match is taken leftmost, and the
// search resumes after it, leaving "-b".
TEST(TextSplitJoin, SplitTable) {
    struct Case {
        std::string s, delim;
        Ars parts;
    } cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"", ",", {""}},
        {"abc", "", {"abc"}},
        {"abc", ";", {"abc"}},
        {"x--y--", "--", {"x", "y", ""}},
        {",a", ",", {"", "a"}},
        {"a---b", "--", {"a", "-b"}},
        {"a\0b\0c"s, "\0"s, {"a", "b", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitString(c.s, c.delim), c.parts) << c.s << " / " << c.delim;
}

// Joining the split of "x--y--" restores it, trailing empty part included. IndexOfString returns
// the first matching index, compares case by case ("a" misses "A"), and gives -1 for no match or
// an empty list.
TEST(TextSplitJoin, JoinAppendIndex) {
    EXPECT_EQ(JoinStrings({}, ","), "");
    EXPECT_EQ(JoinStrings({"a"}, ","), "a");
    EXPECT_EQ(JoinStrings({"a", "", "b"}, ", "), "a, , b");
    EXPECT_EQ(JoinStrings(SplitString("x--y--", "--"), "--"), "x--y--");

    Ars parts;
    AppendString(parts, "b");
    AppendString(parts, "A");
    AppendString(parts, "b");
    EXPECT_EQ(parts, (Ars{"b", "A", "b"}));
    EXPECT_EQ(IndexOfString(parts, "b"), 0);
    EXPECT_EQ(IndexOfString(parts, "A"), 1);
    EXPECT_EQ(IndexOfString(parts, "a"), -1);
    EXPECT_EQ(IndexOfString({}, ""), -1);
}

// The position counts characters from the start and names the digit just before it, so 0 means
// before the text. In "  9.99" at 6, each 9 becomes 0 and carries left past the point, and the
// blank takes the final 1, giving " 10.00". A carry reaching a minus sign or the start inserts a 1
// there, as in "-9" giving "-10".
TEST(TextNumber, IncDecimalAtTable) {
    struct Case {
        std::string s;
        uint8_t pos;
        std::string want;
    } cases[] = {
        {"  9.99", 6, " 10.00"},
        {"-9", 2, "-10"},
        {" -9", 3, "-10"},
        {"12", 0, "112"},
        {"12", 1, "22"},
        {"1.5", 3, "1.6"},
        {"0.9", 3, "1.0"},
        {"9", 1, "10"},
        {"  ", 2, " 1"},
        {"12", 5, "12"},  // past the end: nothing to add to
    };
    for (const auto& c : cases) {
        std::string s = c.s;
        IncDecimalAt(s, c.pos);
        EXPECT_EQ(s, c.want) << "'" << c.s << "' at " << int(c.pos);
    }
}

// The width pads only the part before the point: "     3" in the 3.14159 row is six characters. A
// rounding carry may make that part longer than the width. With no decimals, the value is cut
// toward zero (2.7 gives "2"). A negative value keeps its minus sign even when it shows as zero.
TEST(TextNumber, FormatFixedTable) {
    struct Case {
        uint8_t width, decimals;
        long double x;
        std::string want;
    } cases[] = {
        {0, 2, 2.345, "2.35"},  // 2.345 is 2.34499.. in binary: the first rounding absorbs it
        {0, 1, -0.25, "-0.3"},
        {0, 2, 1.05, "1.05"},
        {1, 2, 9.999, "10.00"},
        {0, 2, 1.99999, "2.00"},
        {0, 2, -1.99999, "-2.00"},
        {6, 3, 3.14159, "     3.142"},
        {0, 2, 0.001, "0.00"},
        {0, 2, -0.004, "-0.00"},
        {5, 0, 12.9, "   12"},
        {0, 0, 2.7, "2"},
        {0, 0, -2.7, "-2"},
        {0, 0, -0.4, "-0"},
        {0, 3, 1.0005, "1.001"},
        {2, 2, 99.995, "100.00"},
        {6, 2, 9.999, "    10.00"},
        {4, 1, -9.96, " -10.0"},
        {2, 1, -9.96, "-10.0"},
        {0, 2, 0, "0.00"},
        {3, 4, 42, " 42.0000"},
        {0, 16, 0.5, "0.5000000000000000"},
        {0, 0, 9223372036854775807.0L, "9223372036854775807"},
        {0, 0, -9223372036854775808.0L, "-9223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.width, c.decimals, c.x), c.want)
            << "(" << int(c.width) << ", " << int(c.decimals) << ", " << double(c.x) << ")";
}

// The width of 250 still fits a uint8_t, yet the digit being rounded sits past 255, so positions
// must not wrap at eight bits.
TEST(TextNumber, FormatFixedCarryBeyondAnEightBitPosition) {
    // 249 blanks + "0" + "." + 11 digits: the rounding carry lands at 261.
    EXPECT_EQ(FormatFixed(250, 10, 0.123456789056L), std::string(249, ' ') + "0.1234567891");
}

// Each row must throw std::range_error: more than 16 decimals, a magnitude at 2^63 or beyond what
// an int64 holds, infinity, or NaN.
TEST(TextNumber, FormatFixedRefusesWhatItCannotWrite) {
    const long double inf = std::numeric_limits<long double>::infinity();
    struct Case {
        uint8_t decimals;
        long double x;
    } cases[] = {
        {17, 1.0},
        {255, 0.0},
        {2, 9223372036854775808.0L},
        {2, -9223372036854777856.0L},
        {0, 1e30L},
        {2, inf},
        {2, -inf},
        {2, std::numeric_limits<long double>::quiet_NaN()},
    };
    for (const auto& c : cases)
        EXPECT_THROW(FormatFixed(0, c.decimals, c.x), std::range_error)
            << int(c.decimals) << " " << double(c.x);
}

// A comma counts as a decimal point, surrounding blanks are ignored, and exponents are read. Any
// text that is not one whole number, such as "1.2.3" or "1 000", yields 0.
TEST(TextNumber, StrToFloatDotTable) {
    struct Case {
        std::string s;
        double want;
    } cases[] = {
        {"12.5", 12.5}, {" 12,5 ", 12.5}, {"-3", -3},  {"1.5E3", 1500}, {"1,5e-1", 0.15},
        {"abc", 0},     {"", 0},          {"1.2.3", 0}, {"1 000", 0},   {".5", 0.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(StrToFloatDot(c.s), c.want) << "'" << c.s << "'";
}

// Positions are 1-based, and 0 means not found. "aa" in "aaa" ends at 2, showing that overlapping
// matches count. An empty pattern in an empty text gives 1.
TEST(TextSearch, LastPosAndLastCharPos) {
    struct Case {
        std::string sub, s;
        int want;
    } cases[] = {
        {"ab", "abcab", 4}, {"abc", "abc", 1}, {"abcd", "abc", 0}, {"x", "abc", 0},
        {"c", "abc", 3},    {"aa", "aaa", 2},  {"", "", 1},        {"\0"s, "a\0b"s, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(LastPos(c.sub, c.s), c.want) << c.sub << " in " << c.s;

    EXPECT_EQ(LastCharPos("abcabc", 'b'), 5);
    EXPECT_EQ(LastCharPos("abc", 'a'), 1);
    EXPECT_EQ(LastCharPos("abc", 'x'), 0);
    EXPECT_EQ(LastCharPos("", 'x'), 0);
    EXPECT_EQ(LastCharPos("a\xFF"s "b", '\xFF'), 2);
}

// Zeros go before the sign ("00-5"), and a number longer than the width is not cut. IntPower64
// takes the exponent first, so 2^63 wraps to INT64_MIN.
TEST(TextNumber, ZeroPadRepeatPower) {
    EXPECT_EQ(IntToStrZeroPad(2, 7), "07");
    EXPECT_EQ(IntToStrZeroPad(2, 123), "123");
    EXPECT_EQ(IntToStrZeroPad(4, -5), "00-5");
    EXPECT_EQ(IntToStrZeroPad(0, 0), "0");
    EXPECT_EQ(IntToStrZeroPad(20, INT64_MIN), "-9223372036854775808");

    EXPECT_EQ(RepeatString(" ", 0), "");
    EXPECT_EQ(RepeatString("ab", 3), "ababab");
    EXPECT_EQ(RepeatString("", 5), "");

    EXPECT_EQ(IntPower64(0, 10), 1);
    EXPECT_EQ(IntPower64(18, 10), 1000000000000000000);
    EXPECT_EQ(IntPower64(3, -2), -8);
    EXPECT_EQ(IntPower64(63, 2), INT64_MIN);  // wraps
    EXPECT_EQ(IntPower64(64, 2), 0);
}

// 1251 letters C0..FF map to 866 80..AF and then E0..EF, and the two letters at A8 and B8 map to
// F0 and F1.
TEST(TextCodePage, RussianLettersBothWays) {
    EXPECT_EQ(WinToDos("\xA8\xE6"), "\xF0\xA6");  // Ёж
    EXPECT_EQ(DosToWin("\xF0\xA6"), "\xA8\xE6");

    std::string win, dos;
    for (int b = 0xC0; b <= 0xFF; ++b) win += char(b);
    for (int b = 0x80; b <= 0xAF; ++b) dos += char(b);
    for (int b = 0xE0; b <= 0xEF; ++b) dos += char(b);
    win += "\xA8\xB8";
    dos += "\xF0\xF1";
    EXPECT_EQ(WinToDos(win), dos);
    EXPECT_EQ(DosToWin(dos), win);
}

TEST(TextCodePage, NumeroSign) {
    // 866 holds it at FC; its 1251 byte B9, which tables written before it
    // was converted hold, still reads as itself.
    EXPECT_EQ(WinToDos("\xB9" "1"), "\xFC" "1");
    EXPECT_EQ(DosToWin("\xFC" "1"), "\xB9" "1");
    EXPECT_EQ(DosToWin("\xB9"), "\xB9");
    EXPECT_EQ(DosToWin("\xEC"), "\xFC");  // the letter that 1251 keeps at FC
}

// Every byte outside each direction's letter set is fed through in one string and must come back
// unchanged.
TEST(TextCodePage, OtherBytesUnchanged) {
    std::string others;
    for (int b = 0; b < 256; ++b) {
        bool russian1251 = b >= 0xC0 || b == 0xA8 || b == 0xB8 || b == 0xB9;
        if (!russian1251) others += char(b);
    }
    EXPECT_EQ(WinToDos(others), others);

    others.clear();
    for (int b = 0; b < 256; ++b) {
        bool russian866 = (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1) || b == 0xFC;
        if (!russian866) others += char(b);
    }
    EXPECT_EQ(DosToWin(others), others);
    // Only the letters convert, so other bytes need not survive a round trip:
    // 1251 byte 80 stays 80, which 866 reads as the letter A (1251 C0).
    EXPECT_EQ(DosToWin(WinToDos("\x80")), "\xC0");
}
