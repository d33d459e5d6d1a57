/*
 * Checks the number and date text of the platform locale. FloatToText writes the general format
 * with a comma as decimal separator and at most 15 significant digits, and TextToFloat reads that
 * form back and refuses whatever does not fit. EncodeDate, DecodeDate and DateTimeToText count
 * days from 30.12.1899.
 */
#include "platform/locale/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace platform;

TEST(FloatToText, GeneralFormatWithComma) {
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {0, "0"},          {12.5, "12,5"},          {-3, "-3"},
        {1e20, "1E20"},    {1.5e-7, "1,5E-7"},      {0.0001, "0,0001"},
        {0.00001, "1E-5"}, {1e15, "1E15"},          {123456789012345.0, "123456789012345"},
        {0.1, "0,1"},      {1.0 / 3, "0,333333333333333"},
        {3.141592653589793, "3,14159265358979"},    {2.718281828459045, "2,71828182845905"},
        {-1.25e-10, "-1,25E-10"}, {100, "100"},     {1e14, "100000000000000"},
    };
    // Fifteen significant digits are kept with rounding, as pi shows. Exponent form takes over
    // below 0,0001 and once the integer part needs more than 15 digits, so 1e14 prints in full but
    // 1e15 does not.
    for (const auto& c : cases) EXPECT_EQ(FloatToText(c.x), c.text) << c.x;
}

TEST(TextToFloat, ReadsCommaSeparatedNumbers) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"12,5", true, 12.5},  {" 12,5 ", true, 12.5}, {"-3", true, -3},     {"+4", true, 4},
        {"1,5E3", true, 1500}, {"1e-2", true, 0.01},   {",5", true, 0.5},    {"5,", true, 5},
        {"12.5", false, 0},    {"", false, 0},         {"abc", false, 0},    {"1,5E", false, 0},
        {"1 2", false, 0},     {"-", false, 0},        {"1e400", false, 0},  {"1,2,3", false, 0},
    };
    // A dot is refused while blanks around the number are allowed; a lone sign, a dangling
    // exponent or a second comma fail, and so does a value past the double range rather than
    // giving infinity.
    for (const auto& c : cases) {
        auto v = TextToFloat(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        // The value is compared only where success is expected, so a wrong acceptance is reported
        // once, on has_value.
        if (v && c.ok) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        }
    }
}

// The text written for the largest numbers rounds above them: it reads
// back as the largest number; anything further out stays no number.
TEST(TextToFloat, WrittenLargestNumbersReadBack) {
    const double largest = std::numeric_limits<double>::max();
    for (double x : {largest, -largest, std::nextafter(largest, 0.0), 1.7976931348623e308}) {
        const std::string text = FloatToText(x);
        auto v = TextToFloat(text);
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_EQ(FloatToText(*v), text);
    }
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"1,79769313486232E308", true},  {"-1,79769313486232E+308", true}, {"17976931348623200E292", true},
        {"1,79769313486233E308", false}, {"1,8E308", false},               {"1E309", false},
        {"1E99999999999999999999", false},
    };
    // 1,79769313486232E308 reads as the largest double while 1,79769313486233E308 is refused, so
    // the allowance above the range covers only the written form; a twenty-digit exponent is
    // refused too.
    for (const auto& c : cases) EXPECT_EQ(TextToFloat(c.text).has_value(), c.ok) << c.text;
}

TEST(DateText, ShortDateAndTime) {
    auto d = EncodeDate(2024, 3, 7);
    ASSERT_TRUE(d);
    EXPECT_EQ(DateTimeToText(*d), "07.03.2024");
    // A fraction of a day is a time, so 0,5 is noon. The hour has no leading zero while minutes
    // and seconds do, and a whole date prints with no time.
    EXPECT_EQ(DateTimeToText(*d + 0.5), "07.03.2024 12:00:00");
    EXPECT_EQ(DateTimeToText(*d + (9 * 3600 + 5 * 60 + 7) / 86400.0), "07.03.2024 9:05:07");
    EXPECT_EQ(DateTimeToText(0), "30.12.1899");
    // Day 0 is 30.12.1899, so 1 January 1900 is day 2.
    EXPECT_EQ(*EncodeDate(1900, 1, 1), 2);
    // Impossible dates come back empty rather than rolling over: 29 February only in a leap year,
    // and month 13 and day 0 are refused.
    EXPECT_FALSE(EncodeDate(2023, 2, 29));
    EXPECT_TRUE(EncodeDate(2024, 2, 29));
    EXPECT_FALSE(EncodeDate(2024, 13, 1));
    EXPECT_FALSE(EncodeDate(2024, 1, 0));
    int y, m, dd;
    DecodeDate(*d, y, m, dd);
    EXPECT_EQ(y * 10000 + m * 100 + dd, 20240307);
}
