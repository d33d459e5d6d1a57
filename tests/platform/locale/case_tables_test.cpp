/*
 * Checks the code page 1251 case mapping of single bytes and of whole strings: each letter maps to
 * its partner and back, and every other byte stays itself.
 */
#include "platform/locale/case_tables.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace std::string_literals;

TEST(CaseTables1251, LetterPairs) {
    struct Pair {
        unsigned char upper, lower;
    } pairs[] = {
        {'A', 'a'},   {'Z', 'z'},   {0xC0, 0xE0}, {0xDF, 0xFF}, {0xC9, 0xE9}, {0xA8, 0xB8},
        {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E},
        {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4}, {0xAA, 0xBA}, {0xAF, 0xBF},
        {0xB2, 0xB3}, {0xBD, 0xBE},
    };
    // Each pair is checked both ways, and each letter is also checked to map to itself in its own
    // case.
    for (const auto& p : pairs) {
        EXPECT_EQ(UpperCase1251(p.lower), p.upper) << int(p.lower);
        EXPECT_EQ(LowerCase1251(p.upper), p.lower) << int(p.upper);
        EXPECT_EQ(UpperCase1251(p.upper), p.upper) << int(p.upper);
        EXPECT_EQ(LowerCase1251(p.lower), p.lower) << int(p.lower);
    }
}

TEST(CaseTables1251, OnlyLettersChange) {
    int upperChanges = 0, lowerChanges = 0;
    // Walks all 256 bytes; any byte that a mapping changes must come back through the other
    // mapping, so no two bytes can share a partner.
    for (int b = 0; b < 256; ++b) {
        unsigned char c = static_cast<unsigned char>(b);
        if (UpperCase1251(c) != c) {
            ++upperChanges;
            EXPECT_EQ(LowerCase1251(UpperCase1251(c)), c) << b;
        }
        if (LowerCase1251(c) != c) {
            ++lowerChanges;
            EXPECT_EQ(UpperCase1251(LowerCase1251(c)), c) << b;
        }
    }
    // 26 Latin letters, the 32 letters from 0xC0 to 0xDF, and the 15 pairs listed above that lie
    // outside those two runs.
    EXPECT_EQ(upperChanges, 26 + 32 + 15);
    EXPECT_EQ(lowerChanges, 26 + 32 + 15);
    // No case: digits, the micro sign, the numero sign, the unused byte 98.
    for (unsigned char c : {'0', '_', '\xB5', '\xB9', '\x98', '\0'}) {
        EXPECT_EQ(UpperCase1251(c), c) << int(c);
        EXPECT_EQ(LowerCase1251(c), c) << int(c);
    }
}

TEST(CaseTables1251, WholeStrings) {
    // "Ёлка Abc 1" with an embedded zero byte
    const std::string mixed = "\xA8\xEB\xEA\xE0 Abc\0" "1"s;
    // The zero byte, the space and the digit pass through unchanged; only the letters change.
    EXPECT_EQ(Upper1251(mixed), "\xA8\xCB\xCA\xC0 ABC\0" "1"s);
    EXPECT_EQ(Lower1251(mixed), "\xB8\xEB\xEA\xE0 abc\0" "1"s);
    EXPECT_EQ(Upper1251(""), "");
}
