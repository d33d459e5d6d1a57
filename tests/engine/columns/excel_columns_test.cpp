/*
 * Checks conversion between column numbers 1 to 702 and their letters A to ZZ in both directions.
 * Numbers outside that range raise std::out_of_range.
 */
#include "engine/columns/excel_columns.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

using namespace std::string_literals;

TEST(ExcelColumns, NumberToLetters) {
    struct Case {
        int32_t n;
        const char* letters;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}};
    for (const auto& c : cases) EXPECT_EQ(ExcelColName(c.n), c.letters) << c.n;
}

TEST(ExcelColumns, LettersToNumber) {
    struct Case {
        std::string letters;
        int32_t n;
    } cases[] = {{"", 0},    {"A", 1},   {"z", 26},  {"AA", 27},     {"ab", 28},  {"ZZ", 702},
                 {"AB7", 28}, {"A1", 26}, {"1A", 0},  {"\xC0", 0},    {"A\xC0", 26}, {"A\0B"s, 26}};
    for (const auto& c : cases) EXPECT_EQ(ExcelColNumber(c.letters), c.n) << c.letters;
}

TEST(ExcelColumns, InverseOnTheWholeRange) {
    // Every number from 1 to 702 must survive the round trip from number to letters and back.
    for (int32_t n = 1; n <= 702; ++n) ASSERT_EQ(ExcelColNumber(ExcelColName(n)), n);
}

TEST(ExcelColumns, NumbersWithoutLettersAreRefused) {
    for (int32_t n : {0, -1, -26, 703, 100000, INT_MIN, INT_MAX})
        EXPECT_THROW(ExcelColName(n), std::out_of_range) << n;
}
