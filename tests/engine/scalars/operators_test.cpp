// Operators across String, Int, Float, Bool and Nil: (left, op, right) ->
// type name and text of the result.
#include <limits>

#include "scalars_fixture.h"
#include "engine/errors/script_error.h"
#include "engine/values/scalar_math.h"

namespace scalars {
namespace {

// One table row: type is the expected TypeName of the result and text its AsStr. text is a
// std::string so that rows can hold std::to_string of kMin and kMax.
struct OpRow {
    Val left;
    const char* op;
    Val right;
    const char* type;
    std::string text;
};

class Operators : public ScalarTest {
protected:
    void Run(const std::vector<OpRow>& rows) {
        for (const OpRow& row : rows) {
            // The label is built from the row data before any value exists, and it names the row
            // both in failures and in ExpectRestored.
            const std::string label = Show(row.left) + " " + row.op + " " + Show(row.right);
            {
                // The operands and the result live in the inner scope, so all of them are released
                // before ExpectRestored runs.
                VarPtr l(Make(row.left));
                VarPtr r(Make(row.right));
                // Apply works on a clone of l, or makes a new Boolean for comparisons, so l itself
                // is never changed by a row.
                VarPtr result = Apply(l.get(), row.op, r.get());
                EXPECT_EQ(result->TypeName, row.type) << label;
                EXPECT_EQ(result->AsStr(), row.text) << label;
            }
            ExpectRestored(label);
        }
    }
};

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// With an Int right operand the number is a 1-based position or a count. "-" deletes one
// character. A negative position has L + 1 added until it is not negative: on "hello", -7 becomes
// 5 and -2147483648 becomes 4, hence "helo". 0 or a position past the end deletes nothing. "/"
// drops the first n characters, "/:" drops the last n, "%" keeps the first n and "&" keeps the
// last n. "*" repeats the text, and "<<" and ">>" add n spaces on the left or right. "|" tests
// whether the length equals n and "^" whether it differs.
TEST_F(Operators, StringWithIntegerOperand) {
    Run({
        {S("hello"), "+", I(5), "String", "hello5"},
        {S("hello"), "-", I(1), "String", "ello"},
        {S("hello"), "-", I(-1), "String", "hell"},
        {S("hello"), "-", I(0), "String", "hello"},
        {S("hello"), "-", I(9), "String", "hello"},
        {S("hello"), "-", I(5), "String", "hell"},   // the last character
        {S("hello"), "-", I(6), "String", "hello"},  // one past it
        {S("hello"), "-", I(-5), "String", "ello"},  // -L is the first
        {S("hello"), "-", I(-6), "String", "hello"},  // -(L + 1) is position 0
        {S("hello"), "-", I(-7), "String", "hell"},  // -(L + 2) is L again
        // far negative positions wrap around as often as needed
        {S("hello"), "-", I(-2147483648LL), "String", "helo"},
        // only the low 32 bits count
        {S("hello"), "-", I(4294967297LL), "String", "ello"},
        {S("hello"), "/", I(2), "String", "llo"},
        {S("hello"), "/", I(9), "String", ""},
        {S("hello"), "/:", I(2), "String", "hel"},
        {S("hello"), "/:", I(-1), "String", ""},
        {S("hello"), "%", I(2), "String", "he"},
        {S("hello"), "%", I(0), "String", ""},
        {S("hello"), "&", I(2), "String", "lo"},
        {S("hello"), "&", I(9), "String", "hello"},
        {S("ab"), "*", I(3), "String", "ababab"},
        {S("ab"), "*", I(0), "String", ""},
        {S("ab"), "*", I(65537), "String", "ab"},  // the count modulo 65536
        {S("ab"), "<<", I(2), "String", "  ab"},
        {S("ab"), ">>", I(2), "String", "ab  "},
        {S("abc"), "|", I(3), "Boolean", "True"},
        {S("abc"), "|", I(2), "Boolean", "False"},
        {S("abc"), "^", I(3), "Boolean", "False"},
        {S("abc"), "^", I(4), "Boolean", "True"},
    });
}

// "-" removes the first match and "%" the first match ignoring case. "/" removes every match
// ignoring case and "/:" every match with case, in one left-to-right pass, so "aaa" /: "aa" is
// "a". "*" counts matches, and "<<" and ">>" give the 1-based position of the first and last
// match; all three return an Int, 0 when nothing is found.
TEST_F(Operators, StringWithTextOperand) {
    // For the bitwise operators the rows show this: "&" keeps the left text and appends the
    // right's characters past its length. "|" gives the right text only when it is longer. "^"
    // gives the shorter text.
    Run({
        {S("hello"), "+", S(" you"), "String", "hello you"},
        {S("hello"), "-", S("l"), "String", "helo"},
        {S("hello"), "/", S("L"), "String", "heo"},
        {S("hello"), "/:", S("L"), "String", "hello"},
        {S("hello"), "/:", S("l"), "String", "heo"},
        {S("Hello"), "%", S("h"), "String", "ello"},
        {S("Hello"), "-", S("h"), "String", "Hello"},
        // Cyrillic letters ignore case too: "Аба" / "А"
        {S("\xC0\xE1\xE0"), "/", S("\xE0"), "String", "\xE1"},
        {S("aaa"), "/:", S("aa"), "String", "a"},  // one pass, left to right
        {S("hello"), "*", S("l"), "Int", "3"},
        {S("hello"), "*", S("z"), "Int", "0"},
        {S("hello"), "<<", S("l"), "Int", "3"},
        {S("hello"), ">>", S("l"), "Int", "4"},
        {S("ab"), "&", S("wxyz"), "String", "abyz"},
        {S("abcd"), "&", S("wx"), "String", "abcd"},
        {S("ab"), "|", S("wxyz"), "String", "wxyz"},
        {S("abcd"), "|", S("wxyz"), "String", "abcd"},
        {S("ab"), "^", S("wxyz"), "String", "ab"},
        {S("wxyz"), "^", S("ab"), "String", "ab"},
        // empty patterns change nothing and find nothing
        {S("abc"), "-", S(""), "String", "abc"},
        {S("abc"), "/", S(""), "String", "abc"},
        {S("abc"), "/:", S(""), "String", "abc"},
        {S("abc"), "%", S(""), "String", "abc"},
        {S("abc"), "*", S(""), "Int", "0"},
        {S("abc"), ">>", S(""), "Int", "0"},
    });
}

// The left type decides the operation, and the right operand is used as its text. So "5" + 3
// concatenates to "53". "-" with a Float removes the text "1,5" rather than a position, because
// only an Int operand is read as a position.
TEST_F(Operators, StringWithOtherOperandsUsesTheirText) {
    Run({
        {S("a"), "+", F(1.5), "String", "a1,5"},
        {S("x1,5y"), "-", F(1.5), "String", "xy"},  // a Float is text here
        {S("a"), "+", B(true), "String", "aTrue"},
        {S("a"), "+", N(), "String", "aNull"},
        {S("5"), "+", I(3), "String", "53"},
    });
}

// Ordering against a number compares the text's length with it, Floats included (3 < 3,5). Against
// text it compares bytes unsigned, with a prefix ranking lower. Equality is case-sensitive and
// compares with the other operand's text, so "Null" equals Nil. The logical operators use truth,
// and an empty text is false.
TEST_F(Operators, StringComparisons) {
    Run({
        {S("abc"), ">", I(2), "Boolean", "True"},    // length against the number
        {S("abc"), "<=", I(3), "Boolean", "True"},
        {S("abc"), ">=", I(4), "Boolean", "False"},
        {S("abc"), "<", F(3.5), "Boolean", "True"},
        {S("abc"), ">", F(2.9), "Boolean", "True"},
        {S("b"), ">", S("abc"), "Boolean", "True"},
        {S("ab"), "<", S("abc"), "Boolean", "True"},
        {S("\xFF"), ">", S("a"), "Boolean", "True"},  // bytes compare unsigned
        {S("abc"), "==", S("ABC"), "Boolean", "False"},
        {S("abc"), "==", S("abc"), "Boolean", "True"},
        {S("abc"), "!=", S("abd"), "Boolean", "True"},
        {S("5"), "==", I(5), "Boolean", "True"},        // equality uses the text
        {S("1,5"), "==", F(1.5), "Boolean", "True"},
        {S("Null"), "==", N(), "Boolean", "True"},
        {S("a"), "&&", S(""), "Boolean", "False"},
        {S(""), "||", S("x"), "Boolean", "True"},
        {S("a"), "^^", S("b"), "Boolean", "False"},
    });
}

// "neg" reverses the text, "!" swaps case in the ranges whose edges the rows try, and "~" does
// both. "Inc" and "Dec" treat the bytes as one big-endian number. "a\xFF" carries into "b\0" and
// "\xFF" grows by a byte. "b\0" borrows back, a lone "\0" shrinks to empty, and the empty text
// stays as it is.
TEST_F(Operators, StringUnaryAndSteps) {
    Run({
        {S("abc"), "neg", N(), "String", "cba"},
        {S("aB\xE2"), "!", N(), "String", "Ab\xC2"},      // a B в -> A b В
        {S("\xB8\xA8" "1"), "!", N(), "String", "\xB8\xA8" "1"},  // Ё, ё unchanged
        // the edges of the four ranges: @ A Z [ ` a z { stay or swap
        {S("@AZ[`az{"), "!", N(), "String", "@az[`AZ{"},
        {S("\xBF\xC0\xDF\xE0\xFF"), "!", N(), "String", "\xBF\xE0\xFF\xC0\xDF"},
        {S("\xBF\xC0\xDF\xE0\xFF"), "~", N(), "String", "\xDF\xC0\xFF\xE0\xBF"},
        {S("ab"), "~", N(), "String", "BA"},
        {S("ab"), "Inc", N(), "String", "ac"},
        {S("a\xFF"), "Inc", N(), "String", "b\0"s},
        {S("\xFF"), "Inc", N(), "String", "\x01\0"s},
        {S(""), "Inc", N(), "String", ""},
        {S("b\0"s), "Dec", N(), "String", "a\xFF"},
        {S("\0"s), "Dec", N(), "String", ""},
        {S(""), "Dec", N(), "String", ""},
    });
}

// The right operand becomes an Int first: text is read as a number, a Float is rounded halves to
// even (5 + 2.5 is 7, 5 + 3.5 is 9), Nil gives 0 and true gives 1. Arithmetic wraps in two's
// complement, "/" truncates toward zero, "%" follows the dividend's sign, and kMin / -1 gives
// kMin.
TEST_F(Operators, Integers) {
    // A shift count uses its low byte. Counts up to 63 shift directly and 64 to 127 give 0. Counts
    // from 128 to 255 shift by the byte mod 32, so 200 becomes 8 and gives 256. "neg", "Inc" and
    // "Dec" wrap at the ends, while "!" returns a Boolean.
    Run({
        {I(3), "+", S("5"), "Int", "8"},
        {I(5), "+", F(2.5), "Int", "7"},  // 2.5 rounds to 2
        {I(5), "+", F(3.5), "Int", "9"},
        {I(5), "+", N(), "Int", "5"},
        {I(5), "*", B(true), "Int", "5"},
        {I(kMax), "+", I(1), "Int", std::to_string(kMin)},
        {I(kMin), "-", I(1), "Int", std::to_string(kMax)},
        {I(kMax), "*", I(2), "Int", "-2"},
        {I(7), "/", I(2), "Int", "3"},
        {I(7), "/:", I(2), "Int", "3"},
        {I(-7), "/", I(2), "Int", "-3"},
        {I(-7), "%", I(2), "Int", "-1"},
        {I(7), "%", I(-2), "Int", "1"},
        {I(kMin), "/", I(-1), "Int", std::to_string(kMin)},
        {I(kMin), "/:", I(-1), "Int", std::to_string(kMin)},
        {I(kMin), "%", I(-1), "Int", "0"},
        {I(5), "&", I(3), "Int", "1"},
        {I(5), "|", I(3), "Int", "7"},
        {I(5), "^", I(3), "Int", "6"},
        {I(1), "<<", I(63), "Int", std::to_string(kMin)},
        {I(1), "<<", I(64), "Int", "0"},
        {I(1), "<<", I(127), "Int", "0"},
        {I(1), "<<", I(-1), "Int", "2147483648"},  // count 255: by 255 mod 32
        {I(1), "<<", I(200), "Int", "256"},
        {I(1), "<<", I(256), "Int", "1"},          // low byte 0
        {I(-1), ">>", I(60), "Int", "15"},         // logical
        {I(-1), ">>", I(0), "Int", "-1"},
        {I(5), "neg", N(), "Int", "-5"},
        {I(kMin), "neg", N(), "Int", std::to_string(kMin)},
        {I(5), "~", N(), "Int", "-6"},
        {I(5), "!", N(), "Boolean", "False"},
        {I(0), "!", N(), "Boolean", "True"},
        {I(kMax), "Inc", N(), "Int", std::to_string(kMin)},
        {I(kMin), "Dec", N(), "Int", std::to_string(kMax)},
        {I(1), "&&", I(0), "Boolean", "False"},
        {I(0), "||", I(1), "Boolean", "True"},
        {I(2), "^^", I(3), "Boolean", "False"},
    });
}

// An Int against a Float compares as numbers, so 5 is below 5,4 and equal to 5,0. Text and Nil
// convert as in arithmetic, and true counts as 1.
TEST_F(Operators, IntegerComparisons) {
    Run({
        {I(5), "==", F(5.4), "Boolean", "False"},
        {I(5), "<", F(5.4), "Boolean", "True"},
        {I(5), "==", F(5.0), "Boolean", "True"},
        {I(5), "==", S("5"), "Boolean", "True"},
        {I(5), ">", S("4"), "Boolean", "True"},
        {I(5), "!=", I(5), "Boolean", "False"},
        {I(-1), "<", I(0), "Boolean", "True"},
        {I(kMax), ">", I(kMax - 1), "Boolean", "True"},  // exact, not through doubles
        {I(0), "==", N(), "Boolean", "True"},
        {I(1), "==", B(true), "Boolean", "True"},
        {I(3), "<=", I(3), "Boolean", "True"},
        {I(3), ">=", I(4), "Boolean", "False"},
    });
}

// Text operands are read with "," only, so "2.5" adds 0. "/:" and "%" round both sides halves to
// even and keep the Float type. The bitwise operators and shifts return an Int of the rounded
// value. "~" rounds 2.5 to 2 and gives ~2 = -3 as a Float.
TEST_F(Operators, FloatingPoint) {
    Run({
        {F(2.5), "+", I(5), "Float", "7,5"},
        {F(1.5), "+", S("2,5"), "Float", "4"},
        {F(1.5), "+", S("2.5"), "Float", "1,5"},  // plain text reads only ","
        {F(0.1), "+", F(0.2), "Float", "0,3"},
        {F(1.5), "-", F(2), "Float", "-0,5"},
        {F(1.5), "*", B(true), "Float", "1,5"},
        {F(7), "/", I(2), "Float", "3,5"},
        {F(7.9), "/:", I(2), "Float", "4"},  // 8 div 2
        {F(7.5), "%", I(2), "Float", "0"},    // 8 mod 2
        {F(-7.5), "%", I(3), "Float", "-2"},  // -8 mod 3
        {F(2.5), "&", I(3), "Int", "2"},      // the rounded 2
        {F(3.5), "|", I(0), "Int", "4"},
        {F(3.5), "^", I(1), "Int", "5"},
        {F(2.5), "<<", I(1), "Int", "4"},
        {F(-1), ">>", I(60), "Int", "15"},
        {F(2.5), "~", N(), "Float", "-3"},
        {F(1.5), "neg", N(), "Float", "-1,5"},
        {F(0), "!", N(), "Boolean", "True"},
        {F(0.5), "!", N(), "Boolean", "False"},
        {F(1.5), "Inc", N(), "Float", "2,5"},
        {F(1.5), "Dec", N(), "Float", "0,5"},
        {F(0.5), "&&", F(0), "Boolean", "False"},
        {F(5), "==", I(5), "Boolean", "True"},
        {F(5.4), "!=", I(5), "Boolean", "True"},
        {F(1.5), "<", S("2,5"), "Boolean", "True"},
        {F(1.5), ">=", F(1.5), "Boolean", "True"},
        {F(1.5), "<=", F(1), "Boolean", "False"},
        {F(1.5), ">", F(1), "Boolean", "True"},
    });
}

// A Bool left gives a Boolean and takes the right operand's truth: the text "false" is true, while
// 0 and the empty text are false. In these rows "+", "|", "<<", ">>" and "||" act as or, and "*",
// "&" and "&&" as and. "^" and "^^" act as exclusive or. The unary operators flip the value, and
// False orders below True.
TEST_F(Operators, Booleans) {
    Run({
        {B(true), "+", B(false), "Boolean", "True"},
        {B(false), "|", B(false), "Boolean", "False"},
        {B(false), "<<", I(1), "Boolean", "True"},
        {B(false), ">>", S(""), "Boolean", "False"},
        {B(false), "||", S("x"), "Boolean", "True"},
        {B(true), "*", B(false), "Boolean", "False"},
        {B(true), "&", I(2), "Boolean", "True"},
        {B(true), "&&", S("false"), "Boolean", "True"},  // a non-empty text is true
        {B(true), "-", B(true), "Boolean", "False"},
        {B(true), "^", B(false), "Boolean", "True"},
        {B(true), "^^", I(0), "Boolean", "True"},
        {B(true), "/", B(false), "Boolean", "True"},
        {B(false), "/", B(true), "Boolean", "False"},
        {B(false), "%", B(true), "Boolean", "True"},
        {B(true), "%", B(false), "Boolean", "False"},
        {B(true), "/:", B(true), "Boolean", "True"},
        {B(false), "/:", B(true), "Boolean", "False"},
        {B(true), "neg", N(), "Boolean", "False"},
        {B(true), "!", N(), "Boolean", "False"},
        {B(false), "~", N(), "Boolean", "True"},
        {B(false), "Inc", N(), "Boolean", "True"},
        {B(true), "Dec", N(), "Boolean", "False"},
        {B(true), "==", S("false"), "Boolean", "True"},
        {B(false), "==", I(0), "Boolean", "True"},
        {B(true), "!=", F(0.5), "Boolean", "False"},
        {B(true), ">", B(false), "Boolean", "True"},
        {B(true), ">", B(true), "Boolean", "False"},
        {B(false), "<", B(true), "Boolean", "True"},
        {B(false), ">=", B(true), "Boolean", "False"},
        {B(true), "<=", B(true), "Boolean", "True"},
        {B(true), "<=", B(false), "Boolean", "False"},
    });
}

// Arithmetic on a Nil left gives Null. Nil equals only Nil, and in ordering it ranks above the
// values tried, so Nil > 5 and Nil >= "x" hold while Nil < 5 does not.
TEST_F(Operators, NilLeftOperand) {
    Run({
        {N(), "+", I(5), "Null", "Null"},
        {N(), "*", S("x"), "Null", "Null"},
        {N(), "==", N(), "Boolean", "True"},
        {N(), "!=", N(), "Boolean", "False"},
        {N(), "==", I(5), "Boolean", "False"},
        {N(), ">", I(5), "Boolean", "True"},
        {N(), ">=", S("x"), "Boolean", "True"},
        {N(), "<", I(5), "Boolean", "False"},
        {N(), "||", I(5), "Boolean", "True"},
    });
}

// Division by zero raises the run time's errors, with their fixed texts;
// the operands are released and the current values restored on the way.
TEST_F(Operators, DivisionByZeroRaises) {
    struct Row {
        Val left;
        const char* op;
        Val right;
        const char* message;
    };
    // Nil and "abc" become the Int 0 as divisors. Float "/:" and "%" round the divisor first and
    // so raise the integer error. Float "/" raises the float error, or the invalid-operation error
    // for 0 / 0.
    const Row rows[] = {
        {I(5), "/", I(0), kDivisionByZeroText},
        {I(5), "/:", I(0), kDivisionByZeroText},
        {I(5), "%", N(), kDivisionByZeroText},
        {I(5), "/", S("abc"), kDivisionByZeroText},
        {F(7.9), "/:", F(0.4), kDivisionByZeroText},  // the divisor rounds to 0
        {F(7.9), "%", I(0), kDivisionByZeroText},
        {F(1.5), "/", I(0), kFloatDivisionByZeroText},
        {F(-1.5), "/", F(0), kFloatDivisionByZeroText},
        {F(0), "/", F(0), kInvalidFloatOperationText},
    };
    for (const Row& row : rows) {
        const std::string label = Show(row.left) + " " + row.op + " " + Show(row.right);
        // The operands sit outside try, so they outlive the throw. The clone made by Apply is held
        // by its VarPtr and is released during unwinding.
        VarPtr l(Make(row.left));
        VarPtr r(Make(row.right));
        try {
            Apply(l.get(), row.op, r.get());
            ADD_FAILURE() << label << " did not raise";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.Message(), row.message) << label;
        }
        ExpectRestored(label);
    }
}

// An operation whose right operand is the value itself, or whose result
// retypes the value, leaves every type's current value as it found it.
TEST_F(Operators, NestedOperationsOnTheSameValue) {
    {
        // Each call passes the value as its own right operand. "ab" + itself gives "abab", "abab"
        // * itself counts one match and becomes Int 1, and 1 + itself gives 2.
        VarPtr s(NewStrVar("ab"));
        s->Add(s.get());
        EXPECT_EQ(Described(s.get()), "String:abab");
        s->Mul(s.get());  // retyped to Int inside the slot
        EXPECT_EQ(Described(s.get()), "Int:1");
        s->Add(s.get());
        EXPECT_EQ(Described(s.get()), "Int:2");
    }
    ExpectRestored("s += s");
    {
        // An outer text current while an inner one retypes itself.
        VarPtr outer(NewStrVar("outer"));
        VarPtr inner(NewStrVar("abc"));
        VarPtr three(NewIntVar(3));
        // With outer guarded as the String current, the check below expects it to survive the
        // inner value's retyping.
        CurrentGuard g(outer.get(), true);
        // "abc" | 3 tests length equality, so inner retypes from String to Boolean True.
        inner->BitOr(three.get());
        EXPECT_EQ(_String_::Instance()->Current, outer.get());
        EXPECT_EQ(Described(inner.get()), "Boolean:True");
    }
    ExpectRestored("retype inside another value's operation");
}

// x = x op y through the compound path changes the value itself.
TEST_F(Operators, CompoundAssignmentsWorkInPlace) {
    VarPtr x(NewStrVar("ab"));
    VarPtr three(NewIntVar(3));
    x->Mul(three.get());
    EXPECT_EQ(Described(x.get()), "String:ababab");
    VarPtr pattern(NewStrVar("ba"));
    // "ababab" >> "ba" gives the position of the last "ba", which is 4, and retypes x to Int. 4 <<
    // 3 then gives 32.
    x->Shr(pattern.get());
    EXPECT_EQ(Described(x.get()), "Int:4");
    x->Shl(three.get());
    EXPECT_EQ(Described(x.get()), "Int:32");
}

}  // namespace
}  // namespace scalars
