// Members of texts, integers and floating-point numbers, the cursors, and
// calling an integer for one of its bytes.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "scalars_fixture.h"
#include "engine/errors/script_error.h"

namespace scalars {
namespace {

// One member read: the value, the member name, and the expected result as Described prints it.
struct MemberRow {
    Val x;
    const char* name;
    std::string result;  // "Type:text"
};

class Members : public ScalarTest {
protected:
    // Each row also checks that reading a member leaves x as it was, then checks after the inner
    // block that the stack and cursors are restored.
    void Run(const std::vector<MemberRow>& rows) {
        for (const MemberRow& row : rows) {
            const std::string label = Show(row.x) + "." + row.name;
            {
                VarPtr x(Make(row.x));
                const std::string before = Described(x.get());
                VarPtr r(x->Member(row.name, nullptr, false));
                EXPECT_EQ(Described(r.get()), row.result) << label;
                EXPECT_EQ(Described(x.get()), before) << label << " leaves the value alone";
            }
            ExpectRestored(label);
        }
    }
};

// Value turns a text into a number, a truth or a text: "1.5" becomes the Float printed as "1,5",
// "TRUE" and "false" become Booleans in either case, and a text wrapped in matching quotes loses
// them, while "'q\"" does not match and stays whole. For ExCol, "AB" is column 1 * 26 + 2 = 28.
// The path rows use backslash separators and drive prefixes, including "\\\\server\\share" roots.
TEST_F(Members, Text) {
    Run({
        {S("aB\xE2\xB8"), "Upper", "String:AB\xC2\xA8"},  // в ё -> В Ё
        {S("aB\xC2\xA8"), "Lower", "String:ab\xE2\xB8"},
        {S(" \t x y\r\n\x01"), "Trim", "String:x y"},
        {S("12"), "Value", "Int:12"},
        {S("1.5"), "Value", "Float:1,5"},
        {S("1e3"), "Value", "Float:1000"},
        {S("TRUE"), "Value", "Boolean:True"},
        {S("false"), "Value", "Boolean:False"},
        {S("yes"), "Value", "String:yes"},  // boolean words are off
        {S("\"q r\""), "Value", "String:q r"},
        {S("'q\""), "Value", "String:'q\""},
        {S(""), "Value", "String:"},
        {S("abc"), "Low", "Int:1"},
        {S("abc"), "High", "Int:3"},
        {S("AB"), "ExCol", "Int:28"},
        {S("A1"), "ExCol", "Int:26"},
        {S("C:\\dir.x\\file.txt"), "ExtractFileExt", "String:.txt"},
        {S("C:\\dir.x\\file"), "ExtractFileExt", "String:"},
        {S("C:\\a\\b.txt"), "ExtractFilePath", "String:C:\\a\\"},
        {S("b.txt"), "ExtractFilePath", "String:"},
        {S("C:\\a"), "ExtractFileDrive", "String:C:"},
        {S("\\\\srv\\share\\x\\y"), "ExtractFileDrive", "String:\\\\srv\\share"},
        {S("\\\\srv\\share"), "ExtractFileDrive", "String:\\\\srv\\share"},
        {S("a\\b"), "ExtractFileDrive", "String:"},
        {S("C:\\a\\b.txt"), "ExtractFileName", "String:b.txt"},
        {S("C:b.txt"), "ExtractFileName", "String:b.txt"},
        {S("b.txt"), "ExtractFileName", "String:b.txt"},
        {S("C:\\a\\b.txt"), "ExtractFileDir", "String:C:\\a"},
        {S("C:\\b.txt"), "ExtractFileDir", "String:C:\\"},
        {S("\\\\b.txt"), "ExtractFileDir", "String:\\\\"},
        {S("C:b"), "ExtractFileDir", "String:C:"},
        // the defaults answer the rest; names are case-sensitive
        {S("abc"), "upper", "Null:Null"},
        {S("abc"), "Size", "Int:3"},
        {S("abc"), "Type", "String:String"},
        {S("abc"), "Inc", "String:abd"},
        {S(" -12"), "to_i", "Int:-12"},
        {S("\0"s), "IsNull", "Boolean:True"},
        {S(" \t"), "Empty", "Boolean:True"},
        {S(" a"), "Empty", "Boolean:False"},
    });
}

// High is the highest bit number within the significant bytes, and Size is the count of those
// bytes: 300 needs two bytes, so High is 15 and Size 2; -1 needs all eight, so High is 63; 0 has
// none, so High is -1. ExCol turns a number back into letters: 28 is "AB" and 702 = 26 * 26 + 26
// is "ZZ". A Float is rounded first, half to even, so 2.5 gives 2, "B", and 2.7 gives 3, "C".
TEST_F(Members, Numbers) {
    Run({
        {I(300), "High", "Int:15"},
        {I(0), "High", "Int:-1"},
        {I(-1), "High", "Int:63"},
        {I(5), "Low", "Int:0"},
        {I(28), "ExCol", "String:AB"},
        {I(702), "ExCol", "String:ZZ"},
        {I(4294967297LL), "ExCol", "String:A"},  // the low 32 bits
        {I(300), "Size", "Int:2"},
        {I(-1), "Size", "Int:8"},
        {F(2.7), "ExCol", "String:C"},
        {F(2.5), "ExCol", "String:B"},  // rounds to even
        {F(2.5), "Low", "Int:0"},
        {F(2.5), "High", "Int:63"},
        {F(2.5), "Size", "Int:8"},
        {B(true), "Size", "Int:1"},
        {B(true), "Type", "String:Boolean"},
        {B(false), "Empty", "Boolean:True"},
        {B(false), "IsNull", "Boolean:False"},
        {B(true), "High", "Null:Null"},  // no members of its own
    });
}

// Column letters exist for 1..702 only: other numbers raise a clear error.
TEST_F(Members, ColumnLettersOutOfRangeRaise) {
    // 0.4 rounds to 0, so it fails like 0; VarPtr takes the result so nothing is left on the stack
    // if a value does come back.
    for (const Val& v : {I(0), I(703), I(-1), F(0.4)}) {
        VarPtr x(Make(v));
        EXPECT_THROW(VarPtr(x->Member("ExCol", nullptr, false)), ScriptError) << Show(v);
        ExpectRestored(Show(v) + ".ExCol");
    }
}

// HasMember answers only for a type's own members and not for the defaults, so a lower-case
// "upper" is false for a text and a Boolean has Size but not High.
TEST_F(Members, HasMemberNamesTheTypesOwnMembers) {
    struct Row {
        Val x;
        const char* name;
        bool has;
    };
    const Row rows[] = {
        {S("a"), "ExtractFileDir", true}, {S("a"), "Exists", true},   {S("a"), "Split", true},
        {S("a"), "Round", false},         {S("a"), "upper", false},   {S("a"), "to_s", true},
        {I(1), "ExCol", true},            {I(1), "Round", false},     {I(1), "Trim", false},
        {F(1), "Round", true},            {F(1), "High", true},       {B(true), "High", false},
        {B(true), "Size", true},
    };
    for (const Row& row : rows) {
        VarPtr x(Make(row.x));
        EXPECT_EQ(x->HasMember(row.name), row.has) << Show(row.x) << "." << row.name;
        ExpectRestored(row.name);
    }
}

// Writing a member goes to the defaults: an attribute, which a member of
// the type's own hides when read back.
TEST_F(Members, WritingGoesToTheDefaults) {
    VarPtr x(NewStrVar("abc"));
    VarPtr five(NewIntVar(5));
    // The written "Upper" goes to an attribute, but reading "Upper" still reaches the type's own
    // member, which gives "ABC".
    VarPtr(x->Member("Upper", five.get(), true));
    VarPtr(x->Member("colour", five.get(), true));
    EXPECT_EQ(Described(VarPtr(x->Member("Upper", nullptr, false)).get()), "String:ABC");
    EXPECT_EQ(Described(x->Member("colour", nullptr, false)), "Int:5");
    VarPtr two(NewIntVar(2));
    // Writing Position moves the text cursor to 2, so Element reads "b".
    VarPtr(x->Member("Position", two.get(), true));
    EXPECT_EQ(Described(VarPtr(x->Element()).get()), "String:b");
}

TEST_F(Members, ExistsLooksAtTheFileSystem) {
    char tmpl[] = "/tmp/scalars_exists_XXXXXX";
    // mkdtemp replaces the Xs in tmpl and creates the directory, so each run gets a folder of its
    // own.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    { std::ofstream(dir + "/file.txt") << "x"; }
    // Files inside the folder are named with a backslash, so these rows expect Exists to accept
    // that separator on a POSIX file system.
    const std::vector<MemberRow> rows = {
        {S(dir), "Exists", "Boolean:True"},
        {S(dir + "\\file.txt"), "Exists", "Boolean:True"},
        {S(dir + "\\missing.txt"), "Exists", "Boolean:False"},
        {S(""), "Exists", "Boolean:False"},
    };
    Run(rows);
    // Run uses only EXPECT checks, so this clean-up is reached even when rows fail.
    std::filesystem::remove_all(dir);
}

// ---- cursors ----

// The texts of Element along a walk First, EOF, Element, Next.
std::string Walk(_VAR_* x) {
    std::string out;
    int guard = 0;
    for (x->First(); !x->Eof() && guard < 300; x->Next(), ++guard) {
        VarPtr e(x->Element());
        out += e->AsStr() + " ";
    }
    return out;
}

// 5 has one significant byte, so the walk gives eight bits, lowest first: 1, 0, 1, then zeros.
TEST_F(Members, IntegerBitWalk) {
    VarPtr five(NewIntVar(5));
    EXPECT_EQ(Walk(five.get()), "True False True False False False False False ");
    VarPtr zero(NewIntVar(0));
    EXPECT_EQ(Walk(zero.get()), "");
    // The cursor lives in the Int type, so walking 0 also leaves five's position at 0.
    VarPtr pos(five->Position());
    EXPECT_EQ(Described(pos.get()), "Int:0");  // the walk over 0 reset it

    VarPtr big(NewIntVar(300));
    big->Last();
    EXPECT_EQ(Described(VarPtr(big->Position()).get()), "Int:15");
    EXPECT_EQ(Described(VarPtr(big->Element()).get()), "Boolean:False");
    // Last on 300 goes to bit 15 of its two bytes. The cursor is one byte wide, so on 0, with no
    // bits, Last gives 255, Next wraps to 0 and Prev back to 255.
    zero->Last();  // no significant bits: the byte-wide cursor wraps to 255
    EXPECT_EQ(Described(VarPtr(zero->Position()).get()), "Int:255");
    zero->Next();
    EXPECT_EQ(Described(VarPtr(zero->Position()).get()), "Int:0");
    zero->Prev();
    EXPECT_EQ(Described(VarPtr(zero->Position()).get()), "Int:255");
    VarPtr to(NewIntVar(300));
    // 300 is 256 + 44, so the cursor is set to 44; seen through five, which has only eight bits,
    // that is past the end, so Eof holds and Element is false.
    big->SetPosition(to.get());  // its low byte
    EXPECT_EQ(Described(VarPtr(five->Position()).get()), "Int:44");
    EXPECT_TRUE(five->Eof());
    EXPECT_EQ(Described(VarPtr(five->Element()).get()), "Boolean:False");
}

// All texts share one cursor: after walking "abc" it stands at 4, which in "xyz!" is the "!".
// First on abc then Next on xyz leaves it at 2, "b" in abc. Last on xyz sets 4, past the end of
// abc, where Element gives a zero byte. Four Prev steps from 4 reach 0, which is Eof again.
TEST_F(Members, TextCursorIsSharedByAllTexts) {
    VarPtr abc(NewStrVar("abc"));
    VarPtr xyz(NewStrVar("xyz!"));
    EXPECT_TRUE(abc->Eof());  // 0 until First
    EXPECT_EQ(Walk(abc.get()), "a b c ");
    EXPECT_EQ(Described(VarPtr(xyz->Position()).get()), "Int:4");
    EXPECT_FALSE(xyz->Eof());
    EXPECT_EQ(Described(VarPtr(xyz->Element()).get()), "String:!");
    abc->First();
    xyz->Next();
    EXPECT_EQ(Described(VarPtr(abc->Element()).get()), "String:b");
    xyz->Last();
    EXPECT_EQ(Described(VarPtr(abc->Position()).get()), "Int:4");
    EXPECT_TRUE(abc->Eof());
    EXPECT_EQ(Described(VarPtr(abc->Element()).get()), "String:\0"s);  // never outside the text
    abc->Prev();
    abc->Prev();
    abc->Prev();
    abc->Prev();
    EXPECT_TRUE(abc->Eof());
}

TEST_F(Members, BooleanAndFloatCursors) {
    VarPtr b(NewBoolVar(true));
    VarPtr e(b->Element());
    // Element of a Boolean is a new Boolean with the same truth, while a Float's Element and
    // Position are the Float itself.
    EXPECT_NE(e.get(), b.get());
    EXPECT_EQ(Described(e.get()), "Boolean:True");
    EXPECT_TRUE(b->Eof());
    VarPtr f(NewFloatVar(1.5));
    EXPECT_TRUE(f->Eof());
    EXPECT_EQ(f->Element(), f.get());
    EXPECT_EQ(f->Position(), f.get());
}

// x(i) on an integer: byte i, 0 beyond its bytes.
TEST_F(Members, CallingAnIntegerReadsAByte) {
    // 4660 is 0x1234, so byte 0 is 0x34 = 52 and byte 1 is 0x12 = 18; with no argument byte 0 is
    // read. For -1, bytes 0..7 are all 255 and byte 8 is 0. The rows expect 256 to read byte 0,
    // like the low-byte rule seen in IntegerBits.
    struct Row {
        int64_t x;
        std::vector<int64_t> args;
        int64_t byte;
    };
    const Row rows[] = {
        {4660, {0}, 52}, {4660, {1}, 18}, {4660, {2}, 0},  {4660, {3}, 0},
        {4660, {}, 52},  {-1, {7}, 255},  {-1, {8}, 0},    {-1, {256}, 255},
        {-1, {-1}, 0},   {0, {0}, 0},
    };
    for (const Row& row : rows) {
        const std::string label = std::to_string(row.x) + "(" +
                                  (row.args.empty() ? "" : std::to_string(row.args[0])) + ")";
        {
            VarPtr x(NewIntVar(row.x));
            vv_ar values;
            for (int64_t a : row.args) values.push_back(NewIntVar(a));
            auto args = VarsToArgList(values, static_cast<int32_t>(values.size()) - 1, false, false);
            auto record = GetCallTarget(x.get());
            VarPtr r(record->Code(record->Data, args.get()));
            EXPECT_EQ(Described(r.get()), "Int:" + std::to_string(row.byte)) << label;
            // CallMethodName records which method the call went through, so the row also checks
            // that it reached Int.Byte.
            EXPECT_EQ(CallMethodName, "Int.Byte");
        }
        ExpectRestored(label);
    }
}

// Booleans and floating-point numbers called give themselves.
TEST_F(Members, CallingOtherScalarsGivesTheValue) {
    for (const Val& v : {B(true), F(1.5)}) {
        VarPtr x(Make(v));
        GrafVarArray args;
        auto record = GetCallTarget(x.get());
        // The same pointer comes back, so a Boolean or a Float called with no arguments gives
        // itself.
        EXPECT_EQ(record->Code(record->Data, &args), x.get()) << Show(v);
        ExpectRestored(Show(v));
    }
}

}  // namespace
}  // namespace scalars
