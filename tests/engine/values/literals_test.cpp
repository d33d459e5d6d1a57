#include "engine/values/literals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stand_in_types.h"

namespace {

using platform::Variant;
using platform::VarKind;
using standin::EngineTest;

// Type name and text in one string, so one expectation checks both.
std::string Described(_VAR_* v) { return v->TypeName + ":" + v->AsStr(); }

TEST(ClassifyLiteral, Table) {
    struct Case {
        const char* text;
        bool lower, words;
        int expected;
    };
    // Results: 0 empty, 1 integer, 2 float, 3 boolean word, 4 other text. A sign alone counts as
    // an integer, a bare point before the exponent as in .e5 still makes a float, and the exponent
    // letter may be either case. lower lets true and false match in any case, and words adds yes,
    // no, on, off, t and f; without lower only lowercase matches.
    const Case cases[] = {
        {"", false, false, 0},      {"12", false, false, 1},     {"-5", false, false, 1},
        {"+", false, false, 1},     {"-", false, false, 1},      {"007", false, false, 1},
        {"1.5", false, false, 2},   {".5", false, false, 2},     {"5.", false, false, 2},
        {"1e5", false, false, 2},   {"1E+5", false, false, 2},   {"1.5e-3", false, false, 2},
        {".e5", false, false, 2},   {"1,5", false, false, 4},    {"1.2.3", false, false, 4},
        {"1+2", false, false, 4},   {"e5", false, false, 4},     {"-e", false, false, 4},
        {"12a", false, false, 4},   {"Null", false, false, 4},   {" 1", false, false, 4},
        {"true", false, false, 3},  {"false", false, false, 3},  {"True", false, false, 4},
        {"True", true, false, 3},   {"TRUE", true, true, 3},     {"yes", false, false, 4},
        {"yes", false, true, 3},    {"no", false, true, 3},      {"on", false, true, 3},
        {"off", false, true, 3},    {"t", false, true, 3},       {"f", false, true, 3},
        {"Yes", false, true, 4},    {"YES", true, true, 3},      {"y", false, true, 4},
        {"1E5", true, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyLiteral(c.text, c.lower, c.words), c.expected)
            << '"' << c.text << "\" lower " << c.lower << " words " << c.words;
    EXPECT_EQ(ClassifyLiteral(std::string("1\0", 2), false, false), 4);  // a zero byte is text
}

class Literals : public EngineTest {};

TEST_F(Literals, SetAutoTyped) {
    struct Case {
        const char* text;
        bool words;
        const char* result;  // type name ":" text
    };
    // SetAutoTyped matches boolean words in any case, as TRUE shows with words off; words only
    // adds yes, no, on and off. Quotes are stripped only when both ends hold the same quote. Text
    // that fits no class, Null included, stays a String.
    const Case cases[] = {
        {"42", false, "Int:42"},         {"-5", true, "Int:-5"},
        {"4.5", false, "Float:4,5"},     {"1e3", false, "Float:1000"},
        {"TRUE", false, "Boolean:True"}, {"False", true, "Boolean:False"},
        {"yes", true, "Boolean:True"},   {"OFF", true, "Boolean:False"},
        {"yes", false, "String:yes"},    {"\"abc\"", false, "String:abc"},
        {"'a b'", true, "String:a b"},   {"\"a'", false, "String:\"a'"},
        {"\"", false, "String:\""},      {"''", false, "String:"},
        {"Null", false, "String:Null"},  {"1,5", false, "String:1,5"},
        {"", false, "String:"},          {"", true, "String:"},
    };
    for (const Case& c : cases) {
        VarPtr v(NewIntVar(9));
        // SetAutoTyped retypes the value in place and returns it, leaving the current stack
        // balanced. NewVarFromText gives the same result as a new temporary.
        EXPECT_EQ(v->SetAutoTyped(c.text, c.words), v.get());
        EXPECT_EQ(Described(v.get()), c.result) << '"' << c.text << "\" words " << c.words;
        EXPECT_TRUE(CurrentStack.empty());
        VarPtr n(NewVarFromText(c.text, c.words));
        EXPECT_EQ(Described(n.get()), c.result);
        EXPECT_TRUE(n->IsTemp());
    }
}

// An empty text retypes a String by its own text.
TEST_F(Literals, SetAutoTypedFromOwnText) {
    VarPtr v(NewStrVar("12"));
    v->SetAutoTyped("", false);
    EXPECT_EQ(Described(v.get()), "Int:12");
    VarPtr q(NewStrVar("'x'"));
    q->SetAutoTyped("", false);
    EXPECT_EQ(Described(q.get()), "String:x");
}

TEST(UnescapeString, WithoutHooks) {
    struct Case {
        std::string text, expected;
    };
    // \n gives CR and \r gives LF, either letter in any case. A backslash and up to three decimal
    // digits give one byte: 300 wraps to 44, a comma, and \1234 takes 123 and leaves a plain 4. \x
    // takes up to two hex digits, and with none it gives a zero byte. Any other escaped character
    // stands for itself, and a trailing backslash is dropped. Without hooks a # removes itself and
    // any following braced code, even unclosed. A % directive vanishes up to its kind letter, or
    // to the end when none follows.
    const std::vector<Case> cases = {
        {"", ""},
        {"\"\"", ""},
        {"''", ""},
        {"\"abc\"", "abc"},
        {"'abc'", "abc"},
        {"\"abc'", "\"abc'"},
        {"abc", "abc"},
        {"'", ""},
        {"a\\nb", "a\rb"},
        {"a\\Nb", "a\rb"},
        {"a\\rb", "a\nb"},
        {"a\\tb\\T", "a\tb\t"},
        {"\\65", "A"},
        {"\\300", ","},
        {"\\1234", "{4"},
        {"\\0x", std::string("\0x", 2)},
        {"\\x4G", "\x04G"},
        {"\\x41", "A"},
        {"\\xffz", "\xFFz"},
        {"\\x414", "A4"},
        {"\\xG", std::string("\0G", 2)},
        {"\\\\", "\\"},
        {"\\%", "%"},
        {"\\#{x}", "#{x}"},
        {"\\'", "'"},
        {"\\q", "q"},
        {"abc\\", "abc"},
        {"a#b", "ab"},
        {"a#", "a"},
        {"a#{code}b", "ab"},
        {"a#{code", "a"},
        {"50% off", "50f"},
        {"100% done", "100"},
        {"%", ""},
        {"5\\% off", "5% off"},
        {std::string("\xC0\xE1\x00\xE2", 4), std::string("\xC0\xE1\x00\xE2", 4)},
        {std::string("'a\0b'", 5), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(UnescapeString(c.text), c.expected) << c.text;
}

TEST(UnescapeString, EmbeddedCode) {
    std::vector<std::string> seen;
    EmbeddedCodeHook = [&](const std::string& type, const std::string& code) {
        seen.push_back(type + "|" + code);
        return "<" + code + ">";
    };
    // The hook gets the type String and the code between the braces, and its result replaces the
    // whole #{...}.
    EXPECT_EQ(UnescapeString("'a#{x}b#{y + 1}'"), "a<x>b<y + 1>");
    EXPECT_EQ(UnescapeString("#{a{b}c}"), "<a{b>c}");  // no nesting
    // An unclosed brace passes the rest of the text as code.
    EXPECT_EQ(UnescapeString("x#{open"), "x<open>");
    EXPECT_EQ(UnescapeString("#{}"), "<>");
    EXPECT_EQ(seen, (std::vector<std::string>{"String|x", "String|y + 1", "String|a{b",
                                               "String|open", "String|"}));
    EmbeddedCodeHook = [](const std::string&, const std::string&) -> std::string {
        throw std::runtime_error("inner");
    };
    // A throw from the hook passes out of UnescapeString unchanged.
    EXPECT_THROW(UnescapeString("#{x}"), std::runtime_error);
    EmbeddedCodeHook = nullptr;
}

// Each directive as the hook receives it: kind, left-align, argument
// number, width, precision.
TEST(UnescapeString, FormatDirectives) {
    FormatHook = [](const FormatDirective& f) {
        return "[" + std::to_string(f.Kind) + (f.LeftAlign ? "L" : "") + " " +
               std::to_string(f.ArgNo) + " " + std::to_string(f.Width) + "." +
               std::to_string(f.Precision) + "]";
    };
    struct Case {
        const char* text;
        const char* expected;
    };
    // Kinds seen: i 1, f 2, b 3, s 4, and 0 when no kind letter follows. Unnumbered directives
    // count on from the last number, so %2:s %s gives 2 then 3, and a non-number before the colon
    // gives 0. Width wraps to a byte, so 300 gives 44, and an argument number written -3 comes
    // through as 65533. Characters that are neither digits nor kind letters are skipped, so 50%
    // off consumes the space and the o up to the f.
    const Case cases[] = {
        {"%s and %s", "[4 1 0.0] and [4 2 0.0]"},
        {"%2:s %1:s", "[4 2 0.0] [4 1 0.0]"},
        {"%2:s %s", "[4 2 0.0] [4 3 0.0]"},
        {"%x:s", "[4 0 0.0]"},
        {"%5s", "[4 1 5.0]"},
        {"%-5s", "[4L 1 5.0]"},
        {"%.2f", "[2 1 0.2]"},
        {"%3.1f", "[2 1 3.1]"},
        {"%i%b", "[1 1 0.0][3 2 0.0]"},
        {"%300i", "[1 1 44.0]"},
        {"%xy.zzi", "[1 1 0.0]"},
        {"%-3:-7.3f", "[2L 65533 7.3]"},
        {"%12", "[0 1 12.0]"},
        {"50% off", "50[2 1 0.0]f"},
        {"\\%s", "%s"},
    };
    for (const Case& c : cases) EXPECT_EQ(UnescapeString(c.text), c.expected) << c.text;
    FormatHook = nullptr;
    // With no hook, a directive yields nothing.
    EXPECT_EQ(UnescapeString("%s"), "");
}

TEST_F(Literals, UnescapeAValue) {
    VarPtr v(NewStrVar("'a\\tb%s'"));
    // Unescape rewrites the value's own text and returns the value; the %s vanishes because no
    // format hook is set.
    EXPECT_EQ(v->Unescape(), v.get());
    EXPECT_EQ(v->AsStr(), "a\tb");
    EXPECT_TRUE(CurrentStack.empty());
}

TEST(NumericRoutines, WrapIndex) {
    struct Case {
        int64_t index, length;
        bool plusOne;
        int64_t expected;
    };
    // A negative index ends where adding the step until it is no longer negative would leave it.
    // The step is the length, or the length plus one with plusOne: -7 in 5 gives -2 then 3, and
    // with plusOne -1 then 5. A step that is not positive leaves the index as it is, and positive
    // indexes pass unchanged even past the end. The minimum int64 in 3 lands on the remainder, 1.
    const Case cases[] = {
        {-1, 5, false, 4},  {-1, 5, true, 5},   {-7, 5, false, 3}, {-5, 5, false, 0},
        {-10, 5, false, 0}, {-6, 5, true, 0},   {-7, 5, true, 5},  {3, 5, false, 3},
        {9, 5, false, 9},   {0, 0, false, 0},   {-1, 0, false, -1},  // empty: no step, no loop
        {-1, 0, true, 0},   {-1, -3, true, -1}, {INT64_MIN, 3, false, 1},
        {-4000000000LL, 3, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapIndex(c.index, c.length, c.plusOne), c.expected)
            << c.index << " " << c.length << " " << c.plusOne;
}

TEST(NumericRoutines, SignificantByteCount) {
    // The count of low-order bytes needed to hold the value; any negative value needs all 8.
    const std::pair<int64_t, int> cases[] = {
        {0, 0}, {1, 1}, {255, 1}, {256, 2}, {65535, 2}, {65536, 3}, {INT64_MAX, 8}, {-1, 8},
        {INT64_MIN, 8}};
    for (const auto& [i, n] : cases) EXPECT_EQ(SignificantByteCount(i), n) << i;
}

TEST_F(Literals, ValuesFromVariants) {
    struct Case {
        Variant v;
        const char* result;
    };
    // A currency holds ten-thousandths, so 25000 gives 2,5. An empty Variant, Null and a null
    // object all give a Nil value. Kinds with no engine type stay wrapped as Variant, and the
    // error shows as empty text.
    const Case cases[] = {
        {Variant::FromString("abc"), "String:abc"},
        {Variant::FromString(""), "String:"},
        {Variant::FromDouble(1.5), "Float:1,5"},
        {Variant::FromSingle(0.25f), "Float:0,25"},
        {Variant::FromCurrency(25000), "Float:2,5"},
        {Variant::FromBool(true), "Boolean:True"},
        {Variant::FromBool(false), "Boolean:False"},
        {Variant::FromInt(-3, VarKind::Int8), "Int:-3"},
        {Variant::FromInt(70000, VarKind::Int32), "Int:70000"},
        {Variant::FromUInt(200, VarKind::UInt8), "Int:200"},
        {Variant::FromInt(INT64_MIN), "Int:-9223372036854775808"},
        {Variant(), "Null:Null"},
        {Variant::Null(), "Null:Null"},
        {Variant::FromObject(nullptr), "Null:Null"},
        {Variant::FromDate(2.5), "Variant:01.01.1900 12:00:00"},
        {Variant::FromError(5), "Variant:"},
    };
    for (const Case& c : cases) {
        VarPtr v(NewVarFromVariant(c.v));
        EXPECT_EQ(Described(v.get()), c.result);
        EXPECT_TRUE(v->IsTemp());
    }
}

TEST_F(Literals, TypedConstructors) {
    struct Case {
        _VAR_* v;
        const char* result;
    };
    const Case cases[] = {
        {NewStrVar(std::string("a\0b", 3)), "String:a"},  // checked below byte for byte
        {NewIntVar(-12), "Int:-12"},
        {NewFloatVar(0.5), "Float:0,5"},
        {NewBoolVar(true), "Boolean:True"},
        {NewNilVar(), "Null:Null"},
    };
    for (const Case& c : cases) {
        VarPtr v(c.v);
        EXPECT_TRUE(v->IsTemp());
        // Each typed constructor returns a temporary, and the String keeps its embedded zero byte.
        if (v->TypeName == "String")
            EXPECT_EQ(v->AsStr(), std::string("a\0b", 3));
        else
            EXPECT_EQ(Described(v.get()), c.result);
    }
}

}  // namespace
