/*
 * Checks the Diap helpers on their own. DiapText fits a number into a pattern, DiapCount counts a
 * range in either direction as a 64-bit value, and CheckDiapSize raises a ScriptError for counts
 * one array cannot hold.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/builtins/diap.h"
#include "engine/errors/script_error.h"

namespace {

struct TextCase {
    int64_t i;
    const char* pattern;
    bool right;
    const char* expected;
};

// A negative number keeps its sign inside the text, so -5 in '000' gives '0-5'.
TEST(DiapText, PadsFromThePattern) {
    const TextCase cases[] = {
        {1, "000", false, "001"},   {8, "00", false, "08"},     {11, "00", false, "11"},
        {1, "abc", true, "1bc"},    {2, "abc", false, "ab2"},   {123, "0", false, "123"},
        {5, "", false, "5"},        {-5, "000", false, "0-5"},  {12, "abcd", true, "12cd"},
        {2147483647, "", false, "2147483647"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(DiapText(c.i, c.pattern, c.right), c.expected) << c.i << " " << c.pattern;
}

TEST(DiapCount, CountsBothWaysWithoutOverflow) {
    EXPECT_EQ(DiapCount(1, 3), 3);
    EXPECT_EQ(DiapCount(3, 1), 3);
    EXPECT_EQ(DiapCount(7, 7), 1);
    EXPECT_EQ(DiapCount(0, INT32_MAX), int64_t{INT32_MAX} + 1);
    // INT32_MIN to INT32_MAX is 2^32 values, which the 64-bit result holds without wrapping.
    EXPECT_EQ(DiapCount(INT32_MIN, INT32_MAX), int64_t{1} << 32);
}

TEST(DiapSize, RefusesWhatCannotBeHeld) {
    EXPECT_NO_THROW(CheckDiapSize(1000));
    // INT32_MAX + 1 is already refused, one past the largest count Diap can ask for.
    EXPECT_THROW(CheckDiapSize(int64_t{INT32_MAX} + 1), ScriptError);
    EXPECT_THROW(CheckDiapSize(int64_t{1} << 32), ScriptError);
}

}  // namespace
