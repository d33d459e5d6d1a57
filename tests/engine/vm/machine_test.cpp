#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/opcodes.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/engine/vm/vm_fixture.h"

using namespace platform::literals;

namespace {

using vmtest::CallLog;
using vmtest::MachineTest;

struct Program {
    const char* name;
    const char* source;
    const char* globals;    // the globals afterwards
    const char* calls = "";  // the test functions called, in order
};

class Programs : public MachineTest {
protected:
    void Check(const std::vector<Program>& table) {
        for (const Program& p : table) {
            SCOPED_TRACE(p.name);
            GlobalTable->Clear();
            CallLog().clear();
            RunText(p.source);
            EXPECT_EQ(Globals(), p.globals) << p.source;
            EXPECT_EQ(CallLog(), p.calls) << p.source;
        }
    }
};

TEST_F(Programs, ExpressionsApplyInSourceOrder) {
    Check({
        {"no precedence", "$y = 2 + 3 * 4;", "$y=20"},
        {"unary minus", "$a = 5; $b = -$a;", "$a=5 $b=-5"},
        {"an expression statement changes nothing", "$x = 1; $x + 1;", "$x=1"},
        {"compound assignments in place", "$x = 1; $x += 2; $x .= 7;", "$x=37"},
        {"concatenation", "$s = 1 .+ 2;", "$s=12"},
        {"parentheses group", "$y = (1 + 2) * 3;", "$y=9"},
        {"a group after an operator", "$y = 2 * (3 + 4);", "$y=14"},
        {"comparisons", "$e = 1 == 1; $l = 2 < 1; $t = 1 === \"1\";",
         "$e=True $l=False $t=False"},
        {"strings are unescaped", "$s = \"a\\nb\"; $n = $s.Size;", "$s=a\rb $n=3"},
        {"globals live on, constants are copies", "Ver = 5; $v = Ver;", "$v=0.3"},
        {"compound assignment to a constant's copy", "PI += 1; $p = PI;", "$p=3,14159265358979"},
        {"members of a value", "$g = 1; $g.foo = 5; $h = $g.foo;", "$g=1 $h=5"},
        {"halt stops the run", "$z = 1; halt; $z = 2;", "$z=1"},
        {"goto and labels", "$i = 0; label L; $i += 1; if $i < 3 then goto L;", "$i=3"},
    });
}

TEST_F(Programs, CallsAndTheInstructionAfterThem) {
    Check({
        {"the rest of the expression runs", "$y = Probe(1) + 2;", "$y=[1]2", "Probe(1)"},
        {"several arguments", "$y = Probe(1, \"a\", 2.5);", "$y=[1,a,2,5]", "Probe(1,a,2,5)"},
        {"no arguments", "$y = Probe();", "$y=[]", "Probe()"},
        {"an empty argument", "$y = Probe(,3);", "$y=[Null,3]", "Probe(Null,3)"},
        {"nested calls", "$y = Probe(Probe(1), 2);", "$y=[[1],2]", "Probe(1)Probe([1],2)"},
        {"a call as a statement", "Probe(1); $z = 2;", "$z=2", "Probe(1)"},
        {"array methods", "$a = [3, 1]; $a.Push(7); $n = $a.Size;",
         "$a=[0:3,1:1,2:7] $n=3"},
        {"a member of a temporary", "$s = [1, 2].Size;", "$s=2"},
    });
}

TEST_F(Programs, ShortCutsAndChoicesStayInTheirExpression) {
    Check({
        {"&& does not call when false", "$a = 0; $y = $a && Probe();", "$a=0 $y=0"},
        {"|| does not call when true", "$a = 1; $y = $a || Probe();", "$a=1 $y=1"},
        {"&& applies to what stands left of it", "$y = 1 + 0 && 1;", "$y=True"},
        {"&& in a condition keeps the statement end", "$a = 0; if $a && Probe() then $x = 1; $z = 2;",
         "$a=0 $z=2"},
        {"|| in a condition runs the branch", "$a = 1; if $a || Probe() then $x = 1; $z = 2;",
         "$a=1 $x=1 $z=2"},
        {"&& inside arguments", "$y = Probe(0 && 1, 3);", "$y=[0,3]", "Probe(0,3)"},
        {"?: inside arguments, true", "$y = Probe(1 ? 7 : 8, 3);", "$y=[7,3]", "Probe(7,3)"},
        {"?: inside arguments, false", "$y = Probe(0 ? 7 : 8, 3);", "$y=[8,3]", "Probe(8,3)"},
        {"?: evaluates the branch taken only", "$z = 0 ? Probe(1) : Probe(2);", "$z=[2]", "Probe(2)"},
    });
}

// The pending operator is applied whatever the type of its right operand,
// a Nil one included, in arguments, conditions and brackets.
TEST_F(Programs, OperatorsMeetANilRightOperand) {
    Check({
        {"in an argument", "Probe(5 == zz); Probe(zz == qq); Probe(5 != zz);", "",
         "Probe(False)Probe(True)Probe(True)"},
        {"in a condition", "if 5 == zz then $t = 1 else $t = 2;", "$t=2"},
        {"in a condition, both Nil", "if zz == qq then $t = 1 else $t = 2;", "$t=1"},
        {"in brackets", "$a = [5 == zz, zz === qq];", "$a=[0:False,1:True]"},
        {"in a key", "$a = ['False' :> 1]; $r = $a[5 == zz];", "$a=[False:1] $r=1"},
        {"other operators", "Probe(5 + zz); Probe(zz .+ 'a');", "", "Probe(5)Probe(Nulla)"},
    });
}

TEST_F(Programs, Conditions) {
    Check({
        {"then", "if 1 then $x = 1 else $y = 2;", "$x=1"},
        {"else", "if 0 then $x = 1 else $y = 2;", "$y=2"},
        {"a one-statement branch runs whole", "if 1 then $x = 1; $z = 3;", "$x=1 $z=3"},
        {"a statement end before else", "if 0 then $x = 1; else $y = 2;", "$y=2"},
        {"blocks, then", "if 1 then { $p = 1; $q = 2; } else { $r = 3; }", "$p=1 $q=2"},
        {"blocks, else", "if 0 then { $p = 1; $q = 2; } else { $r = 3; $s = 4; }", "$r=3 $s=4"},
        {"elsif taken", "if 0 then $x = 1 elsif 1 then $y = 2 else $z = 3;", "$y=2"},
        {"a taken branch skips an elsif block whole",
         "if 1 then $x = 1; elsif 1 then { $y = 2; $z = 3; } else $w = 4; $v = 5;", "$x=1 $v=5"},
        {"an elsif block after a branch not taken",
         "if 0 then $x = 1; elsif 1 then { $y = 2; $z = 3; } else $w = 4;", "$y=2 $z=3"},
        {"an elsif chain after a taken branch",
         "if 1 then $x = 1; elsif 0 then $y = 2; elsif 1 then { $z = 3; $u = 4; } $v = 5;",
         "$x=1 $v=5"},
        {"the last text without statement end", "if 0 then $x = 1", ""},
        // Conditions of two integers, or of not an array's EOF, are read
        // without a nested level; any other shape takes one.
        {"integers compared", "$i = 2; $j = 3; if $i < $j then $x = 1; if $j <= 2 then $y = 1;",
         "$i=2 $j=3 $x=1"},
        {"a variable without a value compared", "if $u < 1 then $x = 1 else $y = 2;", "$y=2"},
        {"a number compared", "$f = 2.5; if $f > 2 then $x = 1;", "$f=2,5 $x=1"},
        {"not EOF of an array with an element keyed EOF", "$a = [\"EOF\" :> 1]; if !$a.EOF then $x = 1 else $y = 2;",
         "$a=[EOF:1] $y=2"},
        {"a call without its closing parenthesis", "Probe(\"a\"", "", "Probe(a)"},
    });
}

TEST_F(Programs, Loops) {
    Check({
        {"while", "$i = 0; while $i < 3 do $i += 1;", "$i=3"},
        {"do ... while", "$i = 0; do $i += 1; while $i < 3;", "$i=3"},
        {"repeat ... until", "$i = 0; repeat $i += 1; until $i > 3;", "$i=4"},
        {"until ... repeat", "$i = 0; until $i > 2 repeat $i += 1;", "$i=3"},
        {"for counting up", "$s = \"\"; for (v = 1, 3) $s .= v;", "$s=123"},
        {"for counting down", "$s = \"\"; for (v = 5, 1) $s .= v;", "$s=54321"},
        {"for with a step", "$s = \"\"; for (v = 1, 7, 3) $s .= v;", "$s=147"},
        {"each over values and keys", "$s = \"\"; each (v, k in [\"a\" :> 1, \"b\" :> 2]) $s .= k .+ v;",
         "$s=a1b2"},
        {"for over elements", "$s = \"\"; for (v in \"abc\") $s .= v;", "$s=abc"},
        {"for over elements and positions", "$s = \"\"; for (v, k in \"xy\") $s .= k .+ v;", "$s=1x2y"},
        {"for over the elements of an array", "$s = \"\"; for (v, k in [4, 5, 6]) $s .= k .+ v;",
         "$s=041526"},
        {"a block body", "$i = 0; $s = 0; while $i < 3 do { $i += 1; $s += $i; }", "$i=3 $s=6"},
    });
}

TEST_F(Programs, ArraysIndicesAndRanges) {
    Check({
        {"a literal with a key", "$a = [1, 2, \"k\" :> 3]; $e = $a[\"k\"];",
         "$a=[0:1,1:2,k:3] $e=3"},
        {"an empty literal", "$a = []; $n = $a.Size;", "$a=[] $n=0"},
        {"an element store", "$a = [5, 6]; $a[1] = 9; $b = $a[1];",
         "$a=[0:5,1:9] $b=9"},
        {"a compound element store", "$a = [\"x\" :> 1]; $a[\"x\"] += 5;",
         "$a=[x:6]"},
        {"a compound store into a new element", "$a = [\"x\" :> 1]; $a[\"new\"] += 1; $n = $a.Size;",
         "$a=[x:1,new:Null] $n=2"},
        {"the array replaced by its own element", "$a = [5, [6]]; $a = $a[1][0];", "$a=6"},
        {"index of an index", "$a = [[1, 2], [3, 4]]; $e = $a[1][0];", "$a=[0:[0:1,1:2],1:[0:3,1:4]] $e=3"},
        {"slices", "$a = [1, 2, 3, 4]; $b = $a:[1..2].Size; $c = $a:[1...3].Size;",
         "$a=[0:1,1:2,2:3,3:4] $b=2 $c=2"},
        {"a range store", "$a = [1, 2, 3, 4]; $a:[0..2] = 9;", "$a=[0:9,1:9,2:9,3:4]"},
        {"cursor operators on the target", "$a = [1, 2, 3]; $a.>>; $l = $a.Element;",
         "$a=[0:1,1:2,2:3] $l=3"},
        // Sorting moves names and values between the nodes and keeps the
        // nodes: the text made again names each element by its new key.
        {"the text of an array sorted by key", "$a = [\"b\" :> 1, \"a\" :> 1]; $p = $a.to_s; $a.SortKey; $q = $a.to_s;",
         "$a=[a:1,b:1] $p=<1/2:True> b => Int:[ 1 ]; a => Int:[ 1 ];  $q=<1/2:True> a => Int:[ 1 ]; b => Int:[ 1 ]; "},
    });
}

// A subscript that is one variable, and the size an each loop tests, are
// read in place: the same values and the same cursor moves as through a
// nested level.
TEST_F(Programs, SubscriptsAndSizesReadInPlace) {
    Check({
        {"keys of integers and texts", "$a = [5, 6, 7]; $i = 1; $k = '2'; $x = $a[$i]; $y = $a[$k];",
         "$a=[0:5,1:6,2:7] $i=1 $k=2 $x=6 $y=7"},
        {"a key that no table holds", "$a = ['' :> 7]; $x = $a[$u];", "$a=[:7] $x=Null"},
        {"a key of another type", "$a = ['1,5' :> 7]; $f = 1.5; $x = $a[$f];", "$a=[1,5:7] $f=1,5 $x=7"},
        {"a key with attributes", "$a = [5, 6]; $i = 1; $i.tag = 'x'; $x = $a[$i];", "$a=[0:5,1:6] $i=1 $x=6"},
        {"a key and its array in one", "$a = ['x' :> 1]; $a['x'] = 'x'; $x = $a[$a['x']];", "$a=[x:x] $x=x"},
        {"a key that its element replaces", "$a = [1, 0]; $i = 0; $i = $a[$i]; $j = $a[$i];",
         "$a=[0:1,1:0] $i=1 $j=0"},
        {"the size read leaves the wrap flag set", "$a = [5, 6]; $i = 0; if $i < $a.Size then $e = $a.EOF;",
         "$a=[0:5,1:6] $i=0 $e=True"},
        {"an element keyed Size", "$a = ['Size' :> 1, 2]; $i = 1; if $i < $a.Size then $x = 1 else $y = 2; $p = $a.Element;",
         "$a=[Size:1,1:2] $i=1 $y=2 $p=1"},
        {"each over an array of texts", "$s = ''; each (v, k in ['a' :> 'x', 'b' :> 'y']) $s .= k .+ v;", "$s=axby"},
    });
}

// An assignment of one variable, constant or element runs in place, its
// statement end too where it copies a scalar or a text over one of its type
// or changes an integer by one: the values that every other way gives.
TEST_F(Programs, AssignmentsRunInPlace) {
    // A list of 20 elements, which positional reads find by their marks.
    const std::string twenty = "a = []; i = 0; while i < 20 do { a += i * 10; i += 1; } ";
    const std::string reads = twenty + "k = '12'; $x = a[k]; k = '012'; $y = a[k]; i = 19; $z = a[i]; i = 20; "
                                       "$w = a[i]; i = -1; $v = a[i];";
    Check({
        {"integers changed in place", "$x = 7; $y = 3; $x -= $y; $z = 4; $z *= $y; $w = 1; $w += 2;",
         "$x=4 $y=3 $z=12 $w=3"},
        {"the other assignment operators", "$y = 3; $a = 6; $a &= $y; $b = 4; $b |= $y; $c = 5; $c ^= 1; $d = 1; $d <<= $y;",
         "$y=3 $a=2 $b=7 $c=4 $d=8"},
        {"an integer and a number", "$x = 1; $x += 1.5; $y = 2; $y = 0.5;", "$x=3 $y=0,5"},
        {"a constant assigned stays the constant", "$i = 0; while $i < 2 do { $x = 5; $x += 1; $i += 1; }",
         "$i=2 $x=6"},
        {"an element assigned is a copy", "$a = ['p', 'q']; $i = 1; $k = 'z'; $k = $a[$i]; $k .= 'r'; $n = 0; $n = $a[$i];",
         "$a=[0:p,1:q] $i=1 $k=qr $n=q"},
        {"a key that several elements have, read where the cursor stands",
         "$a = ['x' :> 1, 'x' :> 2]; $a.>>; $k = 'x'; $v = $a[$k];", "$a=[x:1,x:2] $k=x $v=2"},
        {"an element that is not there", "$a = [5]; $i = 3; $x = 1; $x = $a[$i];", "$a=[0:5] $i=3 $x=Null"},
        {"a constant's copy changed in a loop", "$i = 0; while $i < 2 do { PI += 1; $i += 1; } $p = PI;",
         "$i=2 $p=3,14159265358979"},
        {"a target made by the first pass", "$i = 0; while $i < 3 do { $i += 1; x = $i; $y = x; }", "$i=3 $y=3"},
        {"a variable assigned to itself", "$x = 4; $x = $x; $x += $x; $s = 'a'; $s = $s;", "$x=8 $s=a"},
        {"keys of a long list by text and by position", reads.c_str(), "$x=120 $y=Null $z=190 $w=Null $v=Null"},
        {"each over a long list", (twenty + "$s = 0; each (v, k in a) $s += v; $k = k;").c_str(), "$s=1900 $k=19"},
    });
}

// Constants and integers are read in place where nothing can change them;
// each case runs its statement twice, so a constant changed by the first
// run shows in the second.
TEST_F(Programs, ConstantsAndIntegersKeepTheirValues) {
    Check({
        {"an assignment operator inside an expression changes a copy",
         "$i = 0; while $i < 2 do { $x = 1 += 5; $y = (2 *= 3) + 1; $i += 1; }", "$i=2 $x=6 $y=7"},
        {"a member of a constant", "$i = 0; while $i < 2 do { $x = 5.Inc; $i += 1; }", "$i=2 $x=6"},
        {"a constant alone as a statement", "$i = 0; while $i < 2 do { 4 += 1; $x = 4; $i += 1; }",
         "$i=2 $x=4"},
        {"a constant as an argument", "$i = 0; while $i < 2 do { $x = Probe(7); $i += 1; }",
         "$i=2 $x=[7]", "Probe(7)Probe(7)"},
        {"a constant appended to an array", "$a = []; $i = 0; while $i < 2 do { $a += 3; $i += 1; }",
         "$a=[0:3,1:3] $i=2"},
        {"integer operators wrap", "$x = 9223372036854775807 + 1; $y = 9223372036854775807; $y += 1;",
         "$x=-9223372036854775808 $y=-9223372036854775808"},
        {"integers against other types", "$a = 1 < 1.5; $b = 2 == 2.0; $c = 3 - 1.5; $d = 1 + \"2\";",
         "$a=True $b=True $c=1 $d=3"},
        {"a comparison of a variable with itself", "$i = 4; $a = $i <= $i; $b = $i != $i; $i *= $i;",
         "$i=16 $a=True $b=False"},
        {"a scalar assigned is a copy", "$x = 1; $y = 2; $x = $y; $y = 3; $f = 1.5; $x = $f;",
         "$x=1,5 $y=3 $f=1,5"},
        {"unary operators leave a variable alone", "$t = True; $n = !$t; $a = 5; $m = -$a; $b = ~$a;",
         "$t=True $n=False $a=5 $m=-5 $b=-6"},
        {"unary operators on a temporary", "$a = 5; $n = !($a > 3); $m = -($a + 1);",
         "$a=5 $n=False $m=-6"},
    });
}

// The short cuts that copy scalars through their storage and reuse the
// boolean of a condition hold only for values without attributes.
TEST_F(Programs, AttributesGoWithTheValue) {
    Check({
        {"a scalar assigned brings its attributes", "$a = 5; $a.tag = 'x'; $b = 7; $b = $a; $t = $b.tag;",
         "$a=5 $b=5 $t=x"},
        {"a scalar assigned over one with attributes", "$b = 7; $b.tag = 'y'; $a = 5; $b = $a; $t = $b.tag;",
         "$b=5 $a=5 $t=Null"},
        {"a text assigned brings its attributes", "$a = 'p'; $a.tag = 'x'; $b = 'q'; $b = $a; $t = $b.tag;",
         "$a=p $b=p $t=x"},
        {"a text assigned over one with attributes", "$b = 'q'; $b.tag = 'y'; $a = 'p'; $b = $a; $t = $b.tag;",
         "$b=p $a=p $t=Null"},
        {"a text assigned is a copy", "$a = 'p'; $b = 'q'; $b = $a; $a .= 'r'; $c = [$b]; $c[0] .= 's';",
         "$a=pr $b=p $c=[0:ps]"},
        {"a comparison's boolean has none of an earlier condition's",
         "$c = 1 < 2; $c.tag = 'x'; if $c then $n = 0; $d = 3 < 4; $t = $d.tag;", "$c=True $n=0 $d=True $t=Null"},
    });
}

TEST_F(MachineTest, StatementResults) {
    struct Case {
        const char* source;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"x = 5;", "5"},
        {"x = 5; x + 1;", "5"},
        {"x + 1;", "Null"},
        {"5; 6;", "5"},  // only a level's first statement yields a bare value
        {"; 5;", "Null"},
        {"x = 1; x += 4;", "5"},
        {"Probe(1)", "[1]"},
        {"", "Null"},
        // The result is the value as the statement left it, whatever later
        // statements without a result of their own do to the variable.
        {"a = [1]; a[0] = 5;", "<0/1:False> 0 => Int:[ 1 ]; "},
        {"a = [1]; a.Push(2) + 0;", "<0/1:False> 0 => Int:[ 1 ]; "},
        {"a = [1]; if a.Push(2) then b;", "<0/1:False> 0 => Int:[ 1 ]; "},
        {"$g = [1]; $g[1] = 2;", "<0/1:False> 0 => Int:[ 1 ]; "},
        {"s = 'ab'; goto L; label L; s[0] = 'z';", "ab"},
        {"x.a = [1]; x = 0;", "0"},
        // A member store yields no result: a loop that ends with one keeps
        // the result of the store before it.
        {"a = [1]; a.k = 5;", "<0/1:False> 0 => Int:[ 1 ]; "},
        {"i = 0; while i < 2 do { i += 1; a = [i]; a.k = 5; }", "<0/1:False> 0 => Int:[ 2 ]; "},
        {"i = 0; a = [1]; while i < 2 do { i += 1; a += i; } a[0] = 7;",
         "<2/3:False> 0 => Int:[ 1 ]; 1 => Int:[ 1 ]; 2 => Int:[ 2 ]; "},
        // A cursor move after a store: its result is replaced by the next
        // statement's, or is the array as the store left it.
        {"a = [1, 2]; a.>; ; b = 3;", "3"},
        {"a = [1, 2]; a.>;", "<1/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {"a = [1, 2]; a.>; if 0 then b = 3;", "<1/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {"a = [1, 2]; s = 0; for (x in a) { s += x; } s = s;", "3"},
        // Calls that may change the pending value and calls that cannot.
        {"a = [1]; p = a.Push; a = a; p(2) + 0;", "<0/1:False> 0 => Int:[ 1 ]; "},
        {"a = [1]; Probe(a.Push(2)) + 0;", "<0/1:False> 0 => Int:[ 1 ]; "},
        {"a = [1]; Probe(1) + 0; b = 2; b + 1;", "2"},
        // An assignment operator inside a statement without a result.
        {"a = [1]; 0 + a += 2;", "<0/1:False> 0 => Int:[ 1 ]; "},
    };
    for (const Case& c : cases) EXPECT_EQ(RunText(c.source), c.result) << c.source;
}

// What the machine keeps by code position goes when the code is replaced,
// also by code of the same size.
TEST_F(MachineTest, ReplacedCodeRunsAsItsOwn) {
    const std::string toA = "$r = 0; goto A; label A; $r = 5; label B; $r += 1;";
    const std::string toB = "$r = 0; goto B; label A; $r = 5; label B; $r += 1;";
    std::unique_ptr<CFuncVar> script = Compile(toA);
    const std::size_t size = script->Code.size();
    VarPtr(::Run(*script, nullptr));
    EXPECT_EQ(Globals(), "$r=6");
    GlobalTable->Clear();
    script->Compile(toB);
    ASSERT_EQ(script->Code.size(), size);
    VarPtr(::Run(*script, nullptr));
    EXPECT_EQ(Globals(), "$r=1");
    GlobalTable->Clear();
    script->LoadFromBytes(Compile(toA)->SaveToBytes());
    VarPtr(::Run(*script, nullptr));
    EXPECT_EQ(Globals(), "$r=6");
}

TEST_F(MachineTest, ParametersAreCopiedIntoTheLocalTableAndRemovedAfterTheRun) {
    GrafVarArray params;
    params.Add("n", NewIntVar(4));
    std::unique_ptr<CFuncVar> script = Compile("n += 1; m = n * 2;");
    VarPtr result(::Run(*script, &params));
    EXPECT_EQ(result->AsStr(), "10");
    EXPECT_EQ(script->Local.Count, 0);
    EXPECT_EQ(params.Get("n")->AsStr(), "4");
    // the compiled script runs again from the start
    VarPtr again(::Run(*script, &params));
    EXPECT_EQ(again->AsStr(), "10");
}

TEST_F(MachineTest, WritesWithoutATargetFail) {
    const std::string assign = RunError("= 5;");
    EXPECT_EQ(assign.rfind("nothing to assign to\r\n<  <Buffer>.Result Error\r\n<  eip: 2; ", 0), 0u)
        << assign;
    const std::string element = RunError("[1] = 2;");
    EXPECT_EQ(element.rfind("no object to store into\r\n<  <Buffer>.Act[<..>].MOV Error\r\n<  eip: 5; ", 0),
              0u)
        << element;
    EXPECT_EQ(RunError("[1, 2];"), "");
}

TEST_F(MachineTest, GotoAnUndefinedLabelFails) {
    const std::string layer = "eip: 0; label \"nowhere\"" + std::string(" не найдено"_cp1251);
    EXPECT_EQ(RunError("goto nowhere;"),
              "undefined label nowhere\r\n<  " + layer + "\r\n<  " + layer +
                  "\r\n<  \";\"~>0: \r\n      #=>goto nowhere<=#");
}

// The goto of a branch whose condition is read in place runs at once, but
// not to a label that is not there: the error is the one the trace's way
// (which reads nothing in place) gives.
TEST_F(MachineTest, GotoAnUndefinedLabelFromABranchFails) {
    const std::string source = "$i = 0; if $i < 1 then goto nowhere;";
    const std::string off = RunError(source);
    Trace().SetSink(TraceLog::Sink::Memory);
    Trace().SetEnabled(true);
    Trace().Start();
    const std::string on = RunError(source);
    Trace().SetEnabled(false);
    Trace().SetSink(TraceLog::Sink::Files);
    EXPECT_EQ(off, on);
    EXPECT_NE(off.find("#=>goto nowhere<=#"), std::string::npos) << off;
}

// A script that runs itself again through a call keeps its own variables.
TEST_F(MachineTest, ReenteredScriptKeepsTheOuterVariables) {
    std::unique_ptr<CFuncVar> script = Compile("if n > 0 then Again(n - 1); $seen .= n;");
    vmtest::AgainBody() = [&](GrafVarArray* args) {
        GrafVarArray params;
        params.Add("n", args->Get(int64_t{0})->Clone());
        return ::Run(*script, &params);
    };
    RunText("$seen = \"\";");
    GrafVarArray params;
    params.Add("n", NewIntVar(3));
    VarPtr result(::Run(*script, &params));
    EXPECT_EQ(Globals(), "$seen=0123");
    EXPECT_EQ(script->Local.Count, 0);
}

TEST_F(MachineTest, EndlessSelfCallsStopAtTheNestingLimit) {
    std::unique_ptr<CFuncVar> script = Compile("x = 1; Again();");
    vmtest::AgainBody() = [&](GrafVarArray*) { return ::Run(*script, nullptr); };
    try {
        VarPtr result(::Run(*script, nullptr));
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.Message().rfind("Scripts nested deeper than 64 runs\r\n<  ", 0), 0u);
    }
    EXPECT_EQ(script->Local.Count, 0);
}

// A run that passes the step limit fails with its error; every top-level
// run counts afresh, and nested runs count with the run around them.
TEST_F(MachineTest, AScriptThatLoopsStopsAtTheStepLimit) {
    SetStepLimit(500);
    const std::string message = RunError("$i = 0; while 1 do $i += 1;");
    EXPECT_EQ(message.rfind("Script stopped after 500 steps\r\n<  eip: ", 0), 0u) << message;
    EXPECT_NE(message.find("#=>"), std::string::npos) << message;
    EXPECT_NE(Globals(), "$i=0");
    EXPECT_EQ(RunError("$i = 0; while $i < 20 do $i += 1;"), "");
    EXPECT_EQ(RunError("$i = 0; while $i < 20 do $i += 1;"), "");  // counted afresh
    EXPECT_EQ(Globals(), "$i=20");

    std::unique_ptr<CFuncVar> inner = Compile("j = 0; while j < 10 do j += 1;");
    vmtest::AgainBody() = [&](GrafVarArray*) { return ::Run(*inner, nullptr); };
    EXPECT_EQ(RunError("Again();"), "");
    EXPECT_NE(RunError("Again(); Again(); Again(); Again(); Again(); Again();"), "");
    EXPECT_EQ(inner->Local.Count, 0);

    SetStepLimit(0);
    EXPECT_EQ(RunError("$i = 0; while $i < 2000 do $i += 1;"), "");
}

// Under a step limit the reads that may skip a nested level take it, so
// every step is counted: the fewest steps a walk needs stay the same.
TEST_F(MachineTest, ReadsInPlaceCountTheirStepsUnderALimit) {
    auto fewest = [&](const std::string& source) {
        for (uint64_t limit = 1; limit < 2000; ++limit) {
            SetStepLimit(limit);
            if (RunError(source).empty()) return limit;
        }
        return uint64_t{0};
    };
    EXPECT_EQ(fewest("$a = [5, 6]; $s = 0; each (v in $a) $s += v;"), 92u);
    EXPECT_EQ(fewest("$a = [5, 6]; $s = 0; $i = 0; while $i < 2 do { $s += $a[$i]; $i += 1; }"), 62u);
    SetStepLimit(0);
}

TEST_F(MachineTest, DeeplyNestedExpressionsStopAtTheLevelLimit) {
    auto nested = [](int depth) {
        return "$x = " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";";
    };
    EXPECT_EQ(RunError(nested(900)), "");
    EXPECT_EQ(Globals(), "$x=1");
    const std::string message = RunError(nested(1200));
    EXPECT_EQ(message.rfind("Script levels nested deeper than 1000\r\n<  ", 0), 0u);
}

// The error log needs the variables of the run that failed, also after
// its compiled script is gone.
TEST_F(MachineTest, AFailedRunLeavesTheDumpOfItsLocalTable) {
    {
        std::unique_ptr<CFuncVar> script = Compile("x = 5; y = Fail();");
        EXPECT_THROW(VarPtr(::Run(*script, nullptr)), ScriptError);
        EXPECT_EQ(script->Local.Count, 0);
    }
    ASSERT_TRUE(FailedRunKnown());
    EXPECT_NE(FailedRunLocals().find("x => Int:[ 5 ]; y => Nil:[ Null ]; "), std::string::npos)
        << FailedRunLocals();

    // of nested runs, the innermost one that failed
    std::unique_ptr<CFuncVar> inner = Compile("b = 2; Fail();");
    vmtest::AgainBody() = [&](GrafVarArray*) { return ::Run(*inner, nullptr); };
    EXPECT_NE(RunError("a = 1; Again();"), "");
    ASSERT_TRUE(FailedRunKnown());
    EXPECT_NE(FailedRunLocals().find("b => Int:[ 2 ]"), std::string::npos) << FailedRunLocals();
    EXPECT_EQ(FailedRunLocals().find("a =>"), std::string::npos) << FailedRunLocals();

    RunText("z = 1;");
    EXPECT_FALSE(FailedRunKnown());
}

TEST_F(MachineTest, ActArsIsTheInnermostRunningTable) {
    std::unique_ptr<CFuncVar> script = Compile("Again();");
    GrafVarArray* seen = nullptr;
    vmtest::AgainBody() = [&](GrafVarArray*) {
        seen = ActArs();
        return NewNilVar();
    };
    VarPtr result(::Run(*script, nullptr));
    EXPECT_EQ(seen, &script->Local);
    EXPECT_EQ(ActArs(), nullptr);
}

TEST_F(MachineTest, ApplyOperatorConsumesItsOperandsOnce) {
    // in place: the left operand is the result
    _VAR_* left = NewIntVar(2);
    VarPtr sum(ApplyOperator(left, NewIntVar(3), OpAddAssign));
    EXPECT_EQ(sum.get(), left);
    EXPECT_EQ(sum->AsStr(), "5");
    // on a copy, both released
    VarPtr product(ApplyOperator(NewIntVar(2), NewIntVar(3), OpMul));
    EXPECT_EQ(product->AsStr(), "6");
    // unary minus has no left operand
    VarPtr negative(ApplyOperator(nullptr, NewIntVar(3), OpSub));
    EXPECT_EQ(negative->AsStr(), "-3");
    // === needs equal type names
    VarPtr same(ApplyOperator(NewIntVar(1), NewStrVar("1"), OpIdentical));
    EXPECT_EQ(same->AsStr(), "False");
    VarPtr differ(ApplyOperator(NewIntVar(1), NewStrVar("1"), OpNotIdentical));
    EXPECT_EQ(differ->AsStr(), "True");
}

}  // namespace
