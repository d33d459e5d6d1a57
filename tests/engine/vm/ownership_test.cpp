// Who owns a value, run through script texts: temporaries that an array or
// a method value takes over while the registers still point at them,
// replaced attributes, and long statements whose temporaries all go at the
// statement end. Every table of cases also checks that its runs left no
// value behind unreleased (with the leak checker of the sanitizer build).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/builtins.h"
#include "engine/builtins/hooks.h"
#include "tests/engine/vm/vm_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Whether values were lost (allocated and no longer reachable) since the
// last check; always false without the leak checker.
bool LostValues() {
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

std::string Collect(GrafVarArray* Args) {
    Lines().push_back(Args->JoinValues(""));
    return Lines().back();
}

// The machine's fixture with the built-in functions (Diap, Output) added,
// Output collected.
class Ownership : public vmtest::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        testing::internal::CaptureStdout();
        ScriptRunStartup();
        testing::internal::GetCapturedStdout();
        OutputHook = &Collect;
    }
    void TearDown() override {
        ReleaseEngineTables();
        ScriptRunShutdown();
        MachineTest::TearDown();
    }

    struct Case {
        const char* name;
        const char* source;
        const char* globals;      // the globals afterwards
        const char* output = "";  // the Output lines, each followed by "|"
    };

    void Check(const std::vector<Case>& table) {
        for (const Case& c : table) {
            SCOPED_TRACE(c.name);
            GlobalTable->Clear();
            Lines().clear();
            EXPECT_EQ(RunError(c.source), "") << c.source;
            EXPECT_EQ(Globals(), c.globals) << c.source;
            std::string out;
            for (const std::string& l : Lines()) out += l + "|";
            EXPECT_EQ(out, c.output) << c.source;
        }
        GlobalTable->Clear();
        EXPECT_FALSE(LostValues()) << "values were lost in "
                                   << testing::UnitTest::GetInstance()->current_test_info()->name();
    }
};

TEST_F(Ownership, AnArrayTakesOverATemporaryOperandOnce) {
    Check({
        {"a literal plus a number", "$b = [1, 2] + 3;", "$b=[0:1,1:2,2:3]"},
        {"a variable plus a number", "a = [1, 2]; $b = a + 3; $a = a;",
         "$b=[0:1,1:2,2:3] $a=[0:1,1:2]"},
        {"minus puts it in front", "a = [1, 2]; $b = a - 3;", "$b=[2:3,0:1,1:2]"},
        {"a text", "a = [1, 2]; $b = a + 'x';", "$b=[0:1,1:2,2:x]"},
        {"an array literal", "a = [1, 2]; $b = a + [2];", "$b=[0:1,1:2,2:[0:2]]"},
        {"an element of a nested array", "$a = [[1], [2]]; $b = $a[0] + 5;",
         "$a=[0:[0:1],1:[0:2]] $b=[0:1,1:5]"},
        {"a chain", "$b = [1] + 2 + [3] + 'x';", "$b=[0:1,1:2,2:[0:3],3:x]"},
        {"in an argument", "$n = Probe([1] + 2);",
         "$n=[<1/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; ]"},
        {"in a condition", "if ([1] + 2).Size == 2 then $t = 1;", "$t=1"},
        {"compound assignment", "$a = [1]; $a += 2; $a -= [0];", "$a=[2:[0:0],0:1,1:2]"},
        {"an element store", "$a = [1]; $a[5] = [2] + 3;", "$a=[0:1,5:[0:2,1:3]]"},
        {"the array as its own operand is copied", "$a = [1]; $a = $a + $a;", "$a=[0:1,1:[0:1]]"},
    });
}

TEST_F(Ownership, AMethodValueHoldsItsTemporaryOwner) {
    Check({
        {"a text's method", "fn = 'a,b'.Split; $r = fn(',');", "$r=[0:a,1:b]"},
        {"called twice", "fn = 'a,b'.Split; $r = fn(','); $s = fn(',').Size;", "$r=[0:a,1:b] $s=2"},
        {"an array's method", "fp = [1, 2].Push; fp(3); $r = fp(4);", "$r=[0:1,1:2,2:3,3:4]"},
        {"a built-in's result", "x = Diap(1, 3).Join; $r = x(',');", "$r=1,2,3"},
        {"a copy outlives the first", "fn = 'a,b'.Split; g = fn; fn = 0; $r = g(',');",
         "$r=[0:a,1:b]"},
        {"kept in a global", "$fn = 'x;y'.Split;", "$fn=System.<Split>"},
        {"called at once", "$r = 'a,b'.Split(',');", "$r=[0:a,1:b]"},
        {"called as a statement", "[1, 2].Push(3); 'a'.Split(',');", ""},
        {"replaced again and again",
         "i = 0; while i < 50 do { fn = 'a,b'.Split; fp = [i].Push; i += 1; } $r "
         "= fp(9);",
         "$r=[0:49,1:9]"},
        {"an owned owner stays its table's", "$a = [1]; fp = $a.Push; fp(2); fp = 0;",
         "$a=[0:1,1:2]"},
        {"kept in its own owner's attribute", "s = ''; s[2].Split + s;", ""},
        {"pushed into its own owner", "fp = [1].Push; fp(fp); $n = fp().Size; fp = 0;", "$n=2"},
        {"stored under a key of its own owner", "fp = [1].Push; fp()['k'] = fp; $n = fp().Size;", "$n=2"},
    });
}

TEST_F(Ownership, AReplacedValueIsFreed) {
    Check({
        {"an attribute", "$x = 1; $x.a = 2; $x.a = 3; $r = $x.a;", "$x=1 $r=3"},
        {"an attribute by index", "$x['a'] = 2; $x['a'] = [3]; $r = $x.a;", "$x=Null $r=[0:3]"},
        {"an attribute from itself", "$x = 1; $x.a = 2; $x.a = $x.a; $x.a += 1; $r = $x.a;",
         "$x=1 $r=3"},
        {"in a loop", "x = 1; i = 0; while i < 50 do { x.a = [i]; i += 1; } $r = x.a;",
         "$r=[0:49]"},
        {"an element by key", "$a = ['k' :> 1]; $a['k'] = [2]; $a['k'] = 3;", "$a=[k:3]"},
        {"an element by ^", "$a = ['k' :> [1]]; $a = $a ^ ['k' :> 2];", "$a=[k:2]"},
    });
}

// A value converted to another type while an operation of that type runs
// on another value (embedded code inside a text literal), and a temporary
// that a unary operator hands on: each stays with its own owner.
TEST_F(Ownership, NestedOperationsKeepTheirCurrentValue) {
    Check({
        {"embedded code converts a value to text", "$x = '#{y .= 1}';", "$x=Null1"},
        {"embedded code inside a longer text", "$s = 'a#{z = 5; z .= 2}b';", "$s=a52b"},
        {"a unary plus on a bracket list", "$r = +[]+2;", "$r=Null"},
    });
}

// The statement end releases each temporary once, however many the
// statement made; a long statement needs no more than one pass.
TEST_F(Ownership, LongStatementsReleaseEveryTemporary) {
    std::string sum = "$x = 1";
    for (int i = 1; i < 40000; ++i) sum += " + 1";
    std::string array = "$a = []";
    for (int i = 0; i < 2000; ++i) array += " + [" + std::to_string(i) + "]";
    std::string methods = "$n = 0";
    for (int i = 0; i < 5000; ++i) methods += " + 'a,b'.Split(',').Size";
    RunText(sum + ";");
    EXPECT_EQ(Globals(), "$x=40000");
    GlobalTable->Clear();
    RunText(array + "; $n = $a.Size; $l = $a[1999][0]; $a = 0;");
    EXPECT_EQ(Globals(), "$a=0 $n=2000 $l=1999");
    GlobalTable->Clear();
    RunText(methods + ";");
    EXPECT_EQ(Globals(), "$n=10000");
    GlobalTable->Clear();
    EXPECT_FALSE(LostValues());
}

}  // namespace
