// Number texts both ways, rounding, the other conversions of the scalar
// types, and retyping a value with ConvertTo.
#include <cmath>
#include <limits>

#include "scalars_fixture.h"
#include "engine/values/scalar_math.h"

namespace scalars {
namespace {

// Adds nothing to ScalarTest; it only gives these tests their own group name.
class Numbers : public ScalarTest {};

// Each row pins a Float's text. The decimal separator is ",". Magnitudes from 1E15 up and below
// 0,0001 switch to exponent form, so 999999999999999 stays plain and 0.00001 gives "1E-5". 0.1 +
// 0.2 prints as "0,3", so the binary rounding error never shows in the text.
TEST_F(Numbers, FloatText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x;
        const char* text;
    } rows[] = {
        {1.5, "1,5"},       {100.0, "100"},          {0.1 + 0.2, "0,3"},   {1e15, "1E15"},
        {999999999999999.0, "999999999999999"},      {0.00001, "1E-5"},    {0.0001, "0,0001"},
        {1e20, "1E20"},     {1.5e-7, "1,5E-7"},      {-2.5, "-2,5"},       {0.0, "0"},
        {nan, "NAN"},       {inf, "INF"},            {-inf, "-INF"},
    };
    for (const auto& row : rows) {
        VarPtr v(NewFloatVar(row.x));
        // Streaming row.x into the failure message names the failing row; every EXPECT in these
        // tables does the same.
        EXPECT_EQ(v->AsStr(), row.text) << row.x;
        ExpectRestored(row.text);
    }
}

// SetStr on a Float accepts "." or "," as separator, trims surrounding spaces and reads an
// exponent in either case. A second separator, letters or an empty text give 0 rather than an
// error.
TEST_F(Numbers, FloatFromText) {
    const struct {
        const char* text;
        double x;
    } rows[] = {
        {"1.5", 1.5},    {"1,5", 1.5},   {" 2,5 ", 2.5}, {"-1.5E3", -1500}, {"1e-2", 0.01},
        {"1.5.5", 0},    {"1,5,5", 0},   {"abc", 0},     {"", 0},          {"12", 12},
    };
    for (const auto& row : rows) {
        // Starting from 7 makes the rows that expect 0 prove that SetStr overwrote the value
        // rather than leaving it.
        VarPtr v(NewFloatVar(7));
        v->SetStr(row.text);
        EXPECT_EQ(v->AsFloat(), row.x) << row.text;
        ExpectRestored(row.text);
    }
}

// Integer text may have leading spaces, a sign, and decimal digits or a hex prefix ("$", "x",
// "0X"), over the whole int64 range. A decimal one past kMax gives 0. Sixteen hex F's wrap to -1
// as a bit pattern, while a seventeenth digit gives 0. Any trailing character, a space included,
// gives 0, unlike the Float reader.
TEST_F(Numbers, IntegerFromText) {
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    const struct {
        const char* text;
        int64_t i;
    } rows[] = {
        {"42", 42},
        {"  -7", -7},
        {"+5", 5},
        {"$FF", 255},
        {"x1f", 31},
        {"0X10", 16},
        {"-$10", -16},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", 0},
        {"$FFFFFFFFFFFFFFFF", -1},
        {"$1FFFFFFFFFFFFFFFF", 0},
        {"12a", 0},
        {"12 ", 0},
        {"1.5", 0},
        {"", 0},
        {"-", 0},
        {"$", 0},
    };
    for (const auto& row : rows) {
        VarPtr v(NewIntVar(9));
        v->SetStr(row.text);
        EXPECT_EQ(v->AsInt(), row.i) << row.text;
        ExpectRestored(row.text);
    }
}

// A text read as a number: integers in the 32-bit range only, and "," as
// the only decimal separator.
TEST_F(Numbers, TextAsNumber) {
    // i and f are what AsInt and AsFloat make of the same String. "2147483648" shows the split:
    // AsInt gives 0 because it leaves the 32-bit range, while AsFloat reads it. "$FFFFFFFF" is the
    // 32-bit pattern -1 for AsInt but 0 for AsFloat.
    const struct {
        const char* text;
        int64_t i;
        double f;
    } rows[] = {
        {"12", 12, 12},
        {" -12", -12, -12},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483648LL, -2147483648.0},
        {"2147483648", 0, 2147483648.0},
        {"$FFFFFFFF", -1, 0},
        {"$100000000", 0, 0},
        {"1,5", 0, 1.5},
        {"1.5", 0, 0},
        {"abc", 0, 0},
    };
    for (const auto& row : rows) {
        VarPtr v(NewStrVar(row.text));
        EXPECT_EQ(v->AsInt(), row.i) << row.text;
        EXPECT_EQ(v->AsFloat(), row.f) << row.text;
        ExpectRestored(row.text);
    }
}

// A Float becomes an integer rounded halves to even; the member Round
// rounds halves away from zero, on the number as its text shows it.
TEST_F(Numbers, Rounding) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    // asInt is what AsInt gives; round is what the Round member gives. -0.5 gives 0 by halves to
    // even but -1 by Round. 1e15 + 0.5 is held exactly, so AsInt keeps the even 1e15 while Round
    // goes to 1e15 + 1. 1e20 saturates AsInt to kMax but Round yields 0, and NaN gives 0 both
    // ways.
    const struct {
        double x;
        int64_t asInt;
        int64_t round;
    } rows[] = {
        {2.5, 2, 3},
        {3.5, 4, 4},
        {-2.5, -2, -3},
        {2.49, 2, 2},
        {-2.7, -3, -3},
        {-2.3, -2, -2},
        {-0.5, 0, -1},
        {0.00001, 0, 0},
        {1.5e-7, 0, 0},
        {1e15, 1000000000000000, 1000000000000000},
        {4503599627370497.0, 4503599627370497, 4503599627370497},
        {1e15 + 0.5, 1000000000000000, 1000000000000001},
        {2.4999999999999996, 2, 3},  // its text is "2,5"
        {1e20, kMax, 0},
        {nan, 0, 0},
    };
    for (const auto& row : rows) {
        VarPtr v(NewFloatVar(row.x));
        EXPECT_EQ(v->AsInt(), row.asInt) << row.x;
        // Round comes back as a new value owned by r; Described checks through the "Int:" prefix
        // that its type is Int.
        VarPtr r(v->Member("Round", nullptr, false));
        EXPECT_EQ(Described(r.get()), "Int:" + std::to_string(row.round)) << row.x;
        ExpectRestored(std::to_string(row.x));
    }
}

// In these rows a text makes a Bool false only when it matches a false word exactly, ignoring
// case: "no", "OFF", "0", "False", "F" or the empty text. " no" with its leading space, "00" and
// the other texts are true.
TEST_F(Numbers, BooleanFromText) {
    const struct {
        const char* text;
        bool b;
    } rows[] = {
        {"YES", true}, {" no", true}, {"no", false},  {"OFF", false}, {"0", false},
        {"", false},   {"False", false}, {"F", false}, {"x", true},    {"00", true},
    };
    for (const auto& row : rows) {
        // Each row starts from the opposite truth, so the row proves SetStr set it.
        VarPtr v(NewBoolVar(!row.b));
        v->SetStr(row.text);
        EXPECT_EQ(v->AsStr(), row.b ? "True" : "False") << row.text;
        ExpectRestored(row.text);
    }
}

// The other conversions of each type: truth, null and empty tests, the
// setters, variants.
TEST_F(Numbers, ConversionsOfEachType) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    {
        VarPtr f(NewFloatVar(nan));
        EXPECT_FALSE(f->AsBool());
        EXPECT_TRUE(VarPtr(f->Member("IsNull", nullptr, false))->AsBool());
        VarPtr b(NewBoolVar(true));
        // A Bool keeps only a truth. NaN sets it false, and -3 sets it true and then reads back as
        // 1 and 1.0. 0.5 is true because a nonzero Float counts as it is, with no rounding to 0
        // first.
        b->SetFloat(nan);
        EXPECT_FALSE(b->AsBool());
        b->SetInt(-3);
        EXPECT_TRUE(b->AsBool());
        EXPECT_EQ(b->AsInt(), 1);
        EXPECT_EQ(b->AsFloat(), 1.0);
        b->SetFloat(0.5);
        EXPECT_TRUE(b->AsBool());
    }
    {
        // SetBool(true) keeps a number or text; SetBool(false) clears it.
        VarPtr i(NewIntVar(7));
        i->SetBool(true);
        EXPECT_EQ(i->AsInt(), 7);
        i->SetBool(false);
        EXPECT_EQ(i->AsInt(), 0);
        VarPtr f(NewFloatVar(7.5));
        f->SetBool(true);
        EXPECT_EQ(f->AsFloat(), 7.5);
        f->SetBool(false);
        EXPECT_EQ(f->AsFloat(), 0.0);
        VarPtr s(NewStrVar("abc"));
        s->SetBool(true);
        EXPECT_EQ(s->AsStr(), "abc");
        s->SetBool(false);
        EXPECT_EQ(s->AsStr(), "");
        // The text setters use the number text forms, so 0.25 becomes "0,25" with the comma.
        s->SetInt(-42);
        EXPECT_EQ(s->AsStr(), "-42");
        s->SetFloat(0.25);
        EXPECT_EQ(s->AsStr(), "0,25");
        // An Int set from a Float rounds halves to even: 2.5 gives 2 and -3.5 gives -4.
        i->SetFloat(2.5);
        EXPECT_EQ(i->AsInt(), 2);
        i->SetFloat(-3.5);
        EXPECT_EQ(i->AsInt(), -4);
    }
    {
        using platform::VarKind;
        VarPtr s(NewStrVar("x"));
        VarPtr i(NewIntVar(5));
        VarPtr f(NewFloatVar(1.5));
        VarPtr b(NewBoolVar(true));
        EXPECT_EQ(s->AsVariant(), platform::Variant::FromString("x"));
        EXPECT_EQ(i->AsVariant(), platform::Variant::FromInt(5));
        EXPECT_EQ(f->AsVariant(), platform::Variant::FromDouble(1.5));
        EXPECT_EQ(b->AsVariant(), platform::Variant::FromBool(true));
        // Setting from a variant goes by its kind.
        i->SetVariant(platform::Variant::FromDouble(2.5));
        // 2.5 lands in the Int as 2, by the same halves-to-even rule as SetFloat.
        EXPECT_EQ(i->AsInt(), 2);
        s->SetVariant(platform::Variant::FromDouble(2.5));
        EXPECT_EQ(s->AsStr(), "2,5");
        b->SetVariant(platform::Variant::FromString("off"));
        EXPECT_FALSE(b->AsBool());
        f->SetVariant(platform::Variant::FromBool(false));
        EXPECT_EQ(f->AsFloat(), 0.0);
    }
}

// ConvertTo keeps what the old type made of the value.
TEST_F(Numbers, ConvertTo) {
    // Worked cases: F(2.5) to Int gives 2 by halves to even. S("no") to Bool gives True, although
    // SetStr on a Bool reads "no" as false.
    const struct {
        Val from;
        BuiltinType to;
        const char* result;
    } rows[] = {
        {I(5), BuiltinType::String, "String:5"},
        {F(1.5), BuiltinType::String, "String:1,5"},
        {B(true), BuiltinType::String, "String:True"},
        {N(), BuiltinType::String, "String:Null"},
        {S("12"), BuiltinType::Int, "Int:12"},
        {F(2.5), BuiltinType::Int, "Int:2"},
        {B(true), BuiltinType::Int, "Int:1"},
        {S("1,5"), BuiltinType::Float, "Float:1,5"},
        {I(-3), BuiltinType::Float, "Float:-3"},
        {S(""), BuiltinType::Bool, "Boolean:False"},
        {S("no"), BuiltinType::Bool, "Boolean:True"},  // a non-empty text is true
        {F(0.5), BuiltinType::Bool, "Boolean:True"},
    };
    for (const auto& row : rows) {
        // Comparing the depth of CurrentStack before and after shows that ConvertTo pops
        // everything it pushes.
        const std::size_t depth = CurrentStack.size();
        VarPtr v(Make(row.from));
        v->ConvertTo(BuiltinTypeObject(row.to));
        EXPECT_EQ(Described(v.get()), row.result) << Show(row.from);
        EXPECT_EQ(CurrentStack.size(), depth) << Show(row.from);
        // The new type keeps the converted value as its current one.
        BuiltinTypeObject(row.to)->Current = nullptr;
    }
}

// An Int's Size is the bytes its value needs: 0 for 0, 1 for 255, 2 for 256 and 8 for -1. Float
// gives 8 and Bool 1 here, and a String gives its byte count. IsNull holds for zero numbers, the
// empty text and a lone NUL byte. Empty holds for false and for " \x01", a text of only a space
// and a control byte.
TEST_F(Numbers, SizesAndEmptiness) {
    const struct {
        Val x;
        int64_t size;
        bool isNull;
        bool empty;
    } rows[] = {
        {I(0), 0, true, false},         {I(255), 1, false, false},     {I(256), 2, false, false},
        {I(-1), 8, false, false},       {F(0), 8, true, false},        {F(2), 8, false, false},
        {B(false), 1, false, true},     {B(true), 1, false, false},    {S(""), 0, true, true},
        {S("\0"s), 1, true, true},      {S(" \x01"), 2, false, true},  {S("a"), 1, false, false},
    };
    for (const auto& row : rows) {
        VarPtr x(Make(row.x));
        EXPECT_EQ(VarPtr(x->Member("Size", nullptr, false))->AsInt(), row.size) << Show(row.x);
        EXPECT_EQ(VarPtr(x->Member("IsNull", nullptr, false))->AsBool(), row.isNull) << Show(row.x);
        EXPECT_EQ(VarPtr(x->Member("Empty", nullptr, false))->AsBool(), row.empty) << Show(row.x);
        ExpectRestored(Show(row.x));
    }
}

}  // namespace
}  // namespace scalars
