// Index and slice, get and set, of texts (by position or by search) and of
// integers and floating-point numbers (by bit number).
#include "scalars_fixture.h"
#include "engine/errors/script_error.h"

namespace scalars {
namespace {

// One row for reading an index or slice: x[from] or x[from..to], with the expected value as
// Described prints it.
struct GetRow {
    Val x;
    Val from;
    Val to;         // Nil in an index row
    bool exclusive; // x[a...b]
    std::string result;  // "Type:text"
};

// One row for writing: x[from] = v or x[from..to] = v, compared through Described of x itself
// after the write.
struct SetRow {
    Val x;
    Val from;
    Val to;  // Nil in an index row
    bool exclusive;
    Val v;
    std::string result;  // "Type:text" of x afterwards
};

// Each Run helper builds fresh values per row inside an inner block, so every VarPtr is released
// before ExpectRestored checks the stack and the type cursors.
class Indexing : public ScalarTest {
protected:
    void RunIndex(const std::vector<GetRow>& rows) {
        for (const GetRow& row : rows) {
            const std::string label = Show(row.x) + "[" + Show(row.from) + "]";
            {
                VarPtr x(Make(row.x));
                VarPtr k(Make(row.from));
                // Index returns a new reference that r takes over; the row passes only if the type
                // name and text both match.
                VarPtr r(x->Index(k.get()));
                EXPECT_EQ(Described(r.get()), row.result) << label;
            }
            ExpectRestored(label);
        }
    }

    void RunSlice(const std::vector<GetRow>& rows) {
        for (const GetRow& row : rows) {
            const std::string label = Show(row.x) + "[" + Show(row.from) +
                                      (row.exclusive ? "..." : "..") + Show(row.to) + "]";
            {
                VarPtr x(Make(row.x));
                VarPtr a(Make(row.from));
                VarPtr b(Make(row.to));
                // The range kind travels as a flag on x, not as an argument, so it must be set
                // before Slice; the check after the call expects Slice to clear it again.
                x->ExclusiveRange = row.exclusive;
                VarPtr r(x->Slice(a.get(), b.get()));
                EXPECT_EQ(Described(r.get()), row.result) << label;
                EXPECT_FALSE(x->ExclusiveRange) << label << ": the flag is cleared";
            }
            ExpectRestored(label);
        }
    }

    void RunSetIndex(const std::vector<SetRow>& rows) {
        for (const SetRow& row : rows) {
            const std::string label = Show(row.x) + "[" + Show(row.from) + "] = " + Show(row.v);
            {
                VarPtr x(Make(row.x));
                VarPtr k(Make(row.from));
                VarPtr v(Make(row.v));
                // SetIndex changes x in place, so the row checks x itself rather than a result.
                x->SetIndex(k.get(), v.get());
                EXPECT_EQ(Described(x.get()), row.result) << label;
            }
            ExpectRestored(label);
        }
    }

    void RunSetSlice(const std::vector<SetRow>& rows) {
        for (const SetRow& row : rows) {
            const std::string label = Show(row.x) + "[" + Show(row.from) +
                                      (row.exclusive ? "..." : "..") + Show(row.to) +
                                      "] = " + Show(row.v);
            {
                VarPtr x(Make(row.x));
                VarPtr a(Make(row.from));
                VarPtr b(Make(row.to));
                VarPtr v(Make(row.v));
                // As in RunSlice, the flag is set on x before SetSlice and must be cleared by it.
                x->ExclusiveRange = row.exclusive;
                x->SetSlice(a.get(), b.get(), v.get());
                EXPECT_EQ(Described(x.get()), row.result) << label;
                EXPECT_FALSE(x->ExclusiveRange) << label << ": the flag is cleared";
            }
            ExpectRestored(label);
        }
    }
};

// The rows expect key 0 to give the length, positive keys a one-character text, and keys past the
// end a text holding one zero byte. A Float key is rounded (1.6 gives position 2, "b"), true acts
// as 1, Null as 0, and a text key gives the position of its first match ("bc" in "abcabc" is 2) or
// 0 when there is none or the key is empty.
TEST_F(Indexing, TextIndex) {
    RunIndex({
        {S("abc"), I(0), N(), false, "Int:3"},
        {S("abc"), I(1), N(), false, "String:a"},
        {S("abc"), I(3), N(), false, "String:c"},
        {S("abc"), I(-3), N(), false, "String:a"},
        {S("abc"), I(-1), N(), false, "String:c"},
        {S("abc"), I(-4), N(), false, "Int:3"},
        {S("abc"), I(-5), N(), false, "String:c"},
        {S("abc"), I(-2147483648LL), N(), false, "Int:3"},  // wraps in one step
        {S("abc"), I(4), N(), false, "String:\0"s},
        {S(""), I(1), N(), false, "String:\0"s},
        {S("abc"), F(1.6), N(), false, "String:b"},  // a Float key is a position
        {S("abc"), B(true), N(), false, "String:a"},
        {S("abc"), N(), N(), false, "Int:3"},
        {S("abcabc"), S("bc"), N(), false, "Int:2"},
        {S("abc"), S("x"), N(), false, "Int:0"},
        {S("abc"), S(""), N(), false, "Int:0"},
    });
}

// Inclusive [2..4] of "abcdef" is "bcd"; exclusive [2...4] drops the end, giving "bc", so [3...3]
// is empty. A start of 0, an end past the length in an inclusive range, a start before -6, or an
// end below the start all give an empty text. Text bounds are found by search: "b" is position 3
// of "a-b-c-d", so [b..-1] is "b-c-d".
TEST_F(Indexing, TextSlice) {
    RunSlice({
        {S("abcdef"), I(2), I(4), false, "String:bcd"},
        {S("abcdef"), I(2), I(4), true, "String:bc"},
        {S("abcdef"), I(4), I(2), false, "String:"},
        {S("abcdef"), I(0), I(2), false, "String:"},
        {S("abcdef"), I(2), I(7), false, "String:"},
        {S("abcdef"), I(-3), I(-1), false, "String:def"},
        {S("abcdef"), I(3), I(3), false, "String:c"},
        {S("abcdef"), I(3), I(3), true, "String:"},
        {S("abcdef"), I(1), I(1), false, "String:a"},
        {S("abcdef"), I(6), I(6), false, "String:f"},
        {S("abcdef"), I(7), I(7), false, "String:"},
        {S("abcdef"), I(1), I(6), false, "String:abcdef"},
        {S("abcdef"), I(1), I(7), true, "String:abcdef"},
        {S("abcdef"), I(-6), I(-1), false, "String:abcdef"},
        {S("abcdef"), I(-7), I(-1), false, "String:"},
        {S("a-b-c-d"), S("-"), S("-"), false, "String:-b-c-"},  // first to start of last
        {S("a-b-c-d"), S("b"), I(-1), false, "String:b-c-d"},
        {S("abc"), S("x"), I(2), false, "String:"},
    });
}

// A text value replaces the character at the key, so 2 = "XY" turns "abc" into "aXYbc"; key 0
// prepends and a key past the end appends. An integer value is a character code taken modulo 256:
// 322 - 256 = 66, "B". With key 0 an integer sets the length instead: 1 cuts to "a", 0 or less
// empties, and 5 pads with two blanks. A text key replaces every match, case-sensitively.
TEST_F(Indexing, TextSetIndex) {
    RunSetIndex({
        {S("abc"), I(2), N(), false, S("X"), "String:aXc"},
        {S("abc"), I(2), N(), false, S("XY"), "String:aXYbc"},
        {S("abc"), I(2), N(), false, S(""), "String:abc"},
        {S("abc"), I(0), N(), false, S("X"), "String:Xabc"},
        {S("abc"), I(9), N(), false, S("X"), "String:abcX"},
        {S("abc"), I(1), N(), false, S("X"), "String:Xbc"},
        {S("abc"), I(3), N(), false, S("X"), "String:abX"},
        {S("abc"), I(4), N(), false, S("X"), "String:abcX"},
        {S("abc"), I(3), N(), false, S("XY"), "String:abXYc"},
        {S("abc"), I(4), N(), false, S("XY"), "String:abcXY"},
        {S("abc"), I(-1), N(), false, S("X"), "String:abX"},
        {S("abc"), I(2), N(), false, I(66), "String:aBc"},
        {S("abc"), I(2), N(), false, I(322), "String:aBc"},  // code modulo 256
        {S("abc"), I(9), N(), false, I(66), "String:abcB"},
        {S("abc"), I(1), N(), false, I(66), "String:Bbc"},
        {S("abc"), I(3), N(), false, I(66), "String:abB"},
        {S("abc"), I(4), N(), false, I(66), "String:abcB"},
        {S("abc"), I(0), N(), false, I(1), "String:a"},
        {S("abc"), I(0), N(), false, I(0), "String:"},
        {S("abc"), I(0), N(), false, I(-3), "String:"},
        {S("abc"), I(0), N(), false, I(4294967295LL), "String:"},  // low 32 bits: -1
        {S("abc"), I(0), N(), false, I(5), "String:abc  "},
        {S("abc"), I(2), N(), false, F(1.5), "String:a1,5bc"},  // a Float value is text
        {S("abcb"), S("b"), N(), false, S(""), "String:ac"},
        {S("abcb"), S("b"), N(), false, S("XY"), "String:aXYcXY"},
        {S("abc"), S("B"), N(), false, S("X"), "String:abc"},  // case-sensitive
        {S("abc"), S(""), N(), false, S("X"), "String:abc"},
    });
}

// The rows follow one rule: the characters before position a, then the value, then the characters
// after position b. For [2..3] = "XY" that is "a" + "XY" + "def"; for [5..2] = "-" it is "abcd" +
// "-" + "cdef". An exclusive end counts one less, so [2...4] acts as [2..3].
TEST_F(Indexing, TextSetSlice) {
    RunSetSlice({
        {S("abcdef"), I(2), I(3), false, S("XY"), "String:aXYdef"},
        {S("abcdef"), I(2), I(4), true, S("XY"), "String:aXYdef"},
        {S("abcdef"), I(1), I(6), false, S("X"), "String:X"},
        {S("abcdef"), I(0), I(0), false, S("X"), "String:Xabcdef"},
        {S("abcdef"), I(1), I(1), false, S("X"), "String:Xbcdef"},
        {S("abcdef"), I(6), I(6), false, S("X"), "String:abcdeX"},
        {S("abcdef"), I(7), I(7), false, S("X"), "String:abcdefX"},
        {S("abcdef"), I(6), I(7), false, S("X"), "String:abcdeX"},
        {S("abcdef"), I(5), I(2), false, S("-"), "String:abcd-cdef"},  // b + 1 < a: repeats
        {S("abcdef"), S("c"), S("d"), false, S("_"), "String:ab_ef"},
        {S("abcdef"), I(2), I(3), false, I(7), "String:a7def"},
    });
}

// x[0] = n for an impossible length raises a script error before any
// allocation and leaves the text as it was; so do counts that would make a
// text beyond the limit.
TEST_F(Indexing, ImpossibleLengthsAreRefused) {
    VarPtr x(NewStrVar("abc"));
    VarPtr zero(NewIntVar(0));
    VarPtr huge(NewIntVar(2147483647));
    // 2147483647 as a new length must be refused before any memory is taken, and x must keep
    // "abc".
    EXPECT_THROW(x->SetIndex(zero.get(), huge.get()), ScriptError);
    EXPECT_EQ(Described(x.get()), "String:abc");
    ExpectRestored("x[0] = 2147483647");

    VarPtr big(NewStrVar(std::string(20000, 'a')));
    VarPtr count(NewIntVar(65535));
    // 20000 characters repeated 65535 times would be 1,310,700,000 characters; Mul must raise and
    // leave the text at its 20000 characters.
    EXPECT_THROW(big->Mul(count.get()), ScriptError);
    EXPECT_EQ(big->AsStr().size(), 20000u);
    ExpectRestored("20000 characters * 65535");
}

// An integer index names a bit: 6 is binary 110, so bit 1 is true and bit 0 false; bit 70 is
// beyond the 64 bits and reads false. In the slices, bits 1..2 of 6 give binary 11 = 3 and the
// exclusive 1...2 keeps only bit 1, giving 1; bits 60..200 of -1 give four set bits, 15; 300 is
// 0x12C, so bits 8..15 hold 1.
TEST_F(Indexing, IntegerBits) {
    RunIndex({
        {I(6), I(1), N(), false, "Boolean:True"},
        {I(6), I(0), N(), false, "Boolean:False"},
        {I(6), I(-1), N(), false, "Boolean:False"},  // bit 7 of one significant byte
        {I(255), I(-1), N(), false, "Boolean:True"},
        {I(6), I(-2147483648LL), N(), false, "Boolean:False"},  // wraps to bit 0
        {I(6), I(70), N(), false, "Boolean:False"},
        {I(6), I(257), N(), false, "Boolean:True"},  // the low byte: bit 1
        {I(-1), I(63), N(), false, "Boolean:True"},
        {I(0), I(-1), N(), false, "Boolean:False"},  // names no bit
        {I(0), I(-256), N(), false, "Boolean:False"},
    });
    RunSlice({
        {I(6), I(1), I(2), false, "Int:3"},
        {I(6), I(1), I(2), true, "Int:1"},
        {I(6), I(2), I(1), false, "Int:0"},
        {I(-1), I(0), I(63), false, "Int:-1"},
        {I(-1), I(60), I(200), false, "Int:15"},  // bits above 63 do not exist
        {I(-1), I(64), I(70), false, "Int:0"},
        {I(0), I(-3), I(-1), false, "Int:0"},
        {I(300), I(-8), I(-1), false, "Int:1"},   // 16 bits: 8..15
    });
}

// Setting bit 3 of 0 gives 8; clearing bit 0 of 15 gives 14; the text "x" is not taken as a truth,
// so 15 stays 15. Bit 63 is the sign bit, giving the lowest Int64. For 1, bit -1 is bit 7 of its
// one significant byte: 128 + 1 = 129; 0 has no significant byte, so a negative bit changes
// nothing.
TEST_F(Indexing, IntegerSetBits) {
    RunSetIndex({
        {I(0), I(3), N(), false, B(true), "Int:8"},
        {I(15), I(0), N(), false, B(false), "Int:14"},
        {I(15), I(0), N(), false, S("x"), "Int:15"},
        {I(0), I(63), N(), false, I(1), "Int:-9223372036854775808"},
        {I(5), I(64), N(), false, B(true), "Int:5"},
        {I(0), I(-1), N(), false, B(true), "Int:0"},
        {I(1), I(-1), N(), false, B(true), "Int:129"},
    });
    // Worked slices: 255 with bits 0..3 cleared is 240; 3 written into bits 4 and up of 1 gives 48
    // + 1 = 49; -1 written into bits 4...8, exclusive, sets bits 4..7, which is 240. Bits from 64
    // up do not exist, so 5 keeps its value.
    RunSetSlice({
        {I(255), I(0), I(3), false, I(0), "Int:240"},
        {I(1), I(4), I(200), false, I(3), "Int:49"},
        {I(0), I(60), I(3), false, I(-1), "Int:-1152921504606846976"},  // b < a: a to 63
        {I(0), I(4), I(8), true, I(-1), "Int:240"},
        {I(0), I(-2), I(-1), false, I(3), "Int:0"},
        {I(5), I(64), I(70), false, I(-1), "Int:5"},
    });
}

// A Float is indexed by the bits of its 64-bit IEEE 754 form: bit 63 is the sign, so it is false
// for 1 and true for -1. Slicing bits 0..62 of -2 drops the sign and gives 2, and the exclusive
// 0...63 does the same. Bits 52..62 are the exponent, biased by 1023: writing 1023 into them on 0
// gives 1, and writing 1025 on 3 (1.5 times 2) gives 1.5 times 4 = 6.
TEST_F(Indexing, FloatBits) {
    RunIndex({
        {F(1), I(63), N(), false, "Boolean:False"},
        {F(-1), I(63), N(), false, "Boolean:True"},
        {F(-1), I(-1), N(), false, "Boolean:True"},
        {F(1), I(52), N(), false, "Boolean:True"},  // 1.0 is 0x3FF0000000000000
        {F(1), I(70), N(), false, "Boolean:False"},
    });
    RunSlice({
        {F(1.5), I(0), I(63), false, "Float:1,5"},
        {F(-2), I(0), I(62), false, "Float:2"},
        {F(-2), I(0), I(63), true, "Float:2"},
        {F(1), I(5), I(4), false, "Float:0"},
    });
    RunSetIndex({
        {F(1), I(63), N(), false, B(true), "Float:-1"},
        {F(-1), I(-1), N(), false, B(false), "Float:1"},
    });
    RunSetSlice({
        {F(0), I(52), I(62), false, I(1023), "Float:1"},
        {F(3), I(52), I(62), false, I(1025), "Float:6"},
    });
}

// A Boolean has no bit access: indexing gives the value itself (or an
// attribute), slicing the value itself.
TEST_F(Indexing, BooleanHasNoBits) {
    VarPtr b(NewBoolVar(true));
    VarPtr k(NewIntVar(0));
    // The same object comes back, not a new value, so the pointers are compared.
    EXPECT_EQ(b->Index(k.get()), b.get());
    EXPECT_EQ(b->Slice(k.get(), k.get()), b.get());
    VarPtr v(NewIntVar(7));
    // With no bits to write, the key "0" becomes an attribute; reading it back gives that
    // attribute, while the Boolean keeps its value.
    b->SetIndex(k.get(), v.get());  // an attribute named "0"
    _VAR_* attr = b->Index(k.get());
    EXPECT_EQ(Described(attr), "Int:7");
    EXPECT_EQ(Described(b.get()), "Boolean:True");
}

}  // namespace
}  // namespace scalars
