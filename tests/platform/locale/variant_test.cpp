/*
 * Checks Variant's text for each kind, its kind tests and its equality. Numbers use the comma form
 * of FloatToText, and currency is scaled by 10000, so 125000 reads 12,5. Booleans read True and
 * False, and null, empty, error and object values give empty text.
 */
#include "platform/variant/variant.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/locale/number_text.h"

using namespace platform;

TEST(Variant, TextOfEveryKind) {
    struct Case {
        Variant v;
        const char* text;
    } cases[] = {
        {Variant(), ""},
        {Variant::Null(), ""},
        {Variant::FromInt(-42), "-42"},
        {Variant::FromInt(7, VarKind::Int16), "7"},
        {Variant::FromUInt(18446744073709551615ull), "18446744073709551615"},
        {Variant::FromDouble(2.5), "2,5"},
        {Variant::FromSingle(0.5f), "0,5"},
        {Variant::FromCurrency(125000), "12,5"},
        {Variant::FromBool(true), "True"},
        {Variant::FromBool(false), "False"},
        {Variant::FromDate(*EncodeDate(2001, 12, 31) + 0.75), "31.12.2001 18:00:00"},
        {Variant::FromString(std::string("a\0b", 3)), "a\0b"},
        {Variant::FromError(-2147352572), ""},
        {Variant::FromObject(nullptr), ""},
    };
    for (const auto& c : cases) {
        // String rows compare three bytes so the zero inside "a\0b" counts; the other rows use the
        // C string length.
        std::string expected(c.text, c.v.Kind() == VarKind::String ? 3 : std::strlen(c.text));
        EXPECT_EQ(c.v.ToText(), expected);
    }
}

TEST(Variant, KindsAndEquality) {
    EXPECT_TRUE(Variant::FromInt(1, VarKind::Int8).IsInteger());
    EXPECT_TRUE(Variant::FromCurrency(1).IsFloat());
    EXPECT_FALSE(Variant::FromDate(1).IsNumeric());
    EXPECT_EQ(Variant::FromString("x"), Variant::FromString("x"));
    // Equality also compares kinds, so integer 1 and double 1 differ; true read as a double is -1.
    EXPECT_FALSE(Variant::FromInt(1) == Variant::FromDouble(1));
    EXPECT_EQ(Variant::FromBool(true).AsDouble(), -1);
}
