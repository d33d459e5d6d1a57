// Array operation sequences, each checked through the result of its last
// command and the dump text of the array afterwards.
#include "arrays_fixture.h"

namespace {

using arrays::ArrayTest;

// One case: commands run on a fresh array, the text of the last command's result, and the array's
// dump afterwards. Rows whose last command is an assignment, a move such as first, or nothing
// expect "-".
struct Row {
    // Commands are separated by ";"; a leading "." calls a method with space-separated arguments,
    // as in ".Push 1 2".
    std::string commands;
    std::string result;  // of the last command
    std::string dump;    // of the array afterwards
};

class ArraySequences : public ArrayTest {
protected:
    // Each row gets its own array from NewArrayVar, held by arrays::Owned, so no row sees
    // another's items. SCOPED_TRACE labels any failure with the row's commands.
    void RunRows(const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.commands);
            arrays::Owned x(NewArrayVar());
            EXPECT_EQ(arrays::Script(x.get(), r.commands), r.result);
            EXPECT_EQ(arrays::Shown(x.get()), r.dump);
            // After both checks, the commands are also handed to ExpectRestored.
            ExpectRestored(r.commands);
        }
    }
};

// The dump of .Push 10 11 12 13 14: five integers keyed 0 to 4. The head "<0/5:False>" gives the
// cursor position, the count and the wrap flag; Push leaves the cursor on the first item.
const char* const k1234 =
    "<0/5:False> 0 => Int:[ 10 ]; 1 => Int:[ 11 ]; 2 => Int:[ 12 ]; 3 => Int:[ 13 ]; 4 => Int:[ 14 ]; ";

// Positional keys come from the count at the time of the add, so after Shift a Push can repeat key
// 2. UnShift a b onto [c] gives a key 2 and b key 1, and "- b" puts b first under key 1. In these
// rows inc moves the first item to the end, dec moves the last to the front, and neg keeps the
// first item and reverses the rest; on an empty array all three change nothing.
TEST_F(ArraySequences, BuildingAndKeys) {
    RunRows({
        {"", "-", "<-1/0:False> "},
        {"first", "-", "<0/0:False> "},
        {".Push 1 2", "Array:<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; ",
         "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {".Push", "Array:<-1/0:False> ", "<-1/0:False> "},
        // keys are never renumbered: the next positional key is the count
        {".Push 1 2 3; Shift", "Int:1", "<0/2:False> 1 => Int:[ 2 ]; 2 => Int:[ 3 ]; "},
        {".Push 1 2 3; Shift; .Push 4", "Array:<0/3:False> 1 => Int:[ 2 ]; 2 => Int:[ 3 ]; 2 => Int:[ 4 ]; ",
         "<0/3:False> 1 => Int:[ 2 ]; 2 => Int:[ 3 ]; 2 => Int:[ 4 ]; "},
        {".Push c; .UnShift a b", "Array:<0/3:False> 2 => Str:[ a ]; 1 => Str:[ b ]; 0 => Str:[ c ]; ",
         "<0/3:False> 2 => Str:[ a ]; 1 => Str:[ b ]; 0 => Str:[ c ]; "},
        {".UnShift", "Array:<0/0:False> ", "<0/0:False> "},
        {"+ 5; + 'x'", "Array:<1/2:False> 0 => Int:[ 5 ]; 1 => Str:[ x ]; ",
         "<1/2:False> 0 => Int:[ 5 ]; 1 => Str:[ x ]; "},
        {".Push a; - b", "Array:<0/2:False> 1 => Str:[ b ]; 0 => Str:[ a ]; ",
         "<0/2:False> 1 => Str:[ b ]; 0 => Str:[ a ]; "},
        // an array added to itself is a copy, never the array itself
        {".Push 1; + @x", "Array:<1/2:False> 0 => Int:[ 1 ]; 1 => Obj:[ <0/1:False> 0 => Int:[ 1 ];  ]; ",
         "<1/2:False> 0 => Int:[ 1 ]; 1 => Obj:[ <0/1:False> 0 => Int:[ 1 ];  ]; "},
        {".Push a b c; inc", "Array:<0/3:False> 1 => Str:[ b ]; 2 => Str:[ c ]; 0 => Str:[ a ]; ",
         "<0/3:False> 1 => Str:[ b ]; 2 => Str:[ c ]; 0 => Str:[ a ]; "},
        {".Push a b c; dec", "Array:<0/3:False> 2 => Str:[ c ]; 0 => Str:[ a ]; 1 => Str:[ b ]; ",
         "<0/3:False> 2 => Str:[ c ]; 0 => Str:[ a ]; 1 => Str:[ b ]; "},
        {".Push a b c d; neg",
         "Array:<0/4:False> 0 => Str:[ a ]; 3 => Str:[ d ]; 2 => Str:[ c ]; 1 => Str:[ b ]; ",
         "<0/4:False> 0 => Str:[ a ]; 3 => Str:[ d ]; 2 => Str:[ c ]; 1 => Str:[ b ]; "},
        {"inc; dec; neg", "Array:<-1/0:False> ", "<-1/0:False> "},
    });
}

// After Shift removes key 0, [0] gives Null. With key 2 repeated and the cursor on the last item,
// [2] gives 4. Assigning to a missing key appends it and moves the cursor to it (2/3); assigning
// to key 1 moves the cursor there. [0] = [7] stores a nested array, and [] = 1 appends under an
// empty key.
TEST_F(ArraySequences, IndexGetAndSet) {
    RunRows({
        {".Push 1 2 3; Shift; [0]", "Null:Null", "<0/2:False> 1 => Int:[ 2 ]; 2 => Int:[ 3 ]; "},
        {".Push 1 2 3; Shift; [1]", "Int:2", "<0/2:False> 1 => Int:[ 2 ]; 2 => Int:[ 3 ]; "},
        // a missing key gives Nil and the array does not grow
        {".Push 1 2; [k]", "Null:Null", "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        // the cursor does not move, the cursor's own key wins over the first
        {".Push 1 2 3; Shift; .Push 4; last; [2]", "Int:4",
         "<2/3:False> 1 => Int:[ 2 ]; 2 => Int:[ 3 ]; 2 => Int:[ 4 ]; "},
        {".Push 1 2; [k] = 5", "-", "<2/3:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; k => Int:[ 5 ]; "},
        {".Push 1 2; [1] = 9", "-", "<1/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 9 ]; "},
        {".Push 1 2; [0] = [7]", "-", "<0/2:False> 0 => Obj:[ <0/1:False> 0 => Int:[ 7 ];  ]; 1 => Int:[ 2 ]; "},
        // a missing key appended after a walk past the end keeps the wrap flag
        {".Push 1; next; [k] = 2", "-", "<1/2:True> 0 => Int:[ 1 ]; k => Int:[ 2 ]; "},
        {"[] = 1", "-", "<0/1:False>  => Int:[ 1 ]; "},
    });
}

TEST_F(ArraySequences, SliceGet) {
    // Every row of the first batch starts from the same five integers.
    const char* fill = ".Push 10 11 12 13 14; ";
    // The expected dump is always k1234, so a slice read never changes its source; each result
    // array has its cursor on its own last item.
    auto row = [&](const char* range, const char* result) {
        return Row{std::string(fill) + range, result, k1234};
    };
    RunRows({
        row(":[1..3]", "Array:<2/3:False> 1 => Int:[ 11 ]; 2 => Int:[ 12 ]; 3 => Int:[ 13 ]; "),
        row(":[1...3]", "Array:<1/2:False> 1 => Int:[ 11 ]; 2 => Int:[ 12 ]; "),
        row(":[-2..-1]", "Array:<1/2:False> 3 => Int:[ 13 ]; 4 => Int:[ 14 ]; "),
        row(":[-7..-1]", "Array:<1/2:False> 3 => Int:[ 13 ]; 4 => Int:[ 14 ]; "),
        row(":[3..1]", "Array:<-1/0:False> "),
        row(":[1..1]", "Array:<0/1:False> 1 => Int:[ 11 ]; "),
        row(":[1...1]", "Array:<-1/0:False> "),
        row(":[3..-1]", "Array:<1/2:False> 3 => Int:[ 13 ]; 4 => Int:[ 14 ]; "),
        // bounds are the low 32 bits of the number; far negative ones wrap at once
        row(":[-2147483648..4294967295]", "Array:<2/3:False> 2 => Int:[ 12 ]; 3 => Int:[ 13 ]; 4 => Int:[ 14 ]; "),
        // a lower key that names nothing stands for an empty key with Nil
        row(":[q..1]", "Array:<2/3:False>  => Nil:[ Null ]; 0 => Int:[ 10 ]; 1 => Int:[ 11 ]; "),
        row(":[q..q]", "Array:<0/1:False>  => Nil:[ Null ]; "),
        row(":[1..q]", "Array:<-1/0:False> "),
    });
    // Rows with their own contents: on an empty array, 0..0 still gives one Nil under an empty key
    // while the source stays empty. With key 2 repeated, the result keeps the key once, with the
    // later value 4.
    RunRows({
        {":[-1..-1]", "Array:<-1/0:False> ", "<-1/0:False> "},
        {":[0..0]", "Array:<0/1:False>  => Nil:[ Null ]; ", "<-1/0:False> "},
        // a key that repeats keeps its last value in the place of its first
        {".Push 1 2 3; Shift; .Push 4; :[1..2]", "Array:<1/2:False> 1 => Int:[ 2 ]; 2 => Int:[ 4 ]; ",
         "<0/3:False> 1 => Int:[ 2 ]; 2 => Int:[ 3 ]; 2 => Int:[ 4 ]; "},
        {".Push 1 [2]; :[0..1]",
         "Array:<1/2:False> 0 => Int:[ 1 ]; 1 => Obj:[ <0/1:False> 0 => Int:[ 2 ];  ]; ",
         "<0/2:False> 0 => Int:[ 1 ]; 1 => Obj:[ <0/1:False> 0 => Int:[ 2 ];  ]; "},
    });
}

// A slice assignment gives one value to keys from the lower to the upper bound. In these rows
// 1..1, 3..1 and negative bounds leave the array as it was, 1..2 sets keys 1 and 2, and an unknown
// lower key q sets keys 0 and 1. An array value shows as a nested array under each key set.
TEST_F(ArraySequences, SliceSet) {
    RunRows({
        {".Push 10 11 12 13 14; :[1..1] = 9", "-", k1234},
        {".Push 10 11 12 13 14; :[3..1] = 9", "-", k1234},
        {".Push 10 11 12 13 14; :[1..2] = 9", "-",
         "<0/5:False> 0 => Int:[ 10 ]; 1 => Int:[ 9 ]; 2 => Int:[ 9 ]; 3 => Int:[ 13 ]; 4 => Int:[ 14 ]; "},
        // texts only: negative numbers are keys like any other
        {".Push 10 11 12 13 14; :[-2..-1] = 9", "-", k1234},
        {".Push 10 11 12; :[q..1] = 9", "-", "<0/3:False> 0 => Int:[ 9 ]; 1 => Int:[ 9 ]; 2 => Int:[ 12 ]; "},
        {".Push 10 11 12; :[0..2] = [1]", "-",
         "<0/3:False> 0 => Obj:[ <0/1:False> 0 => Int:[ 1 ];  ]; 1 => Obj:[ <0/1:False> 0 => Int:[ 1 ];  ]; "
         "2 => Obj:[ <0/1:False> 0 => Int:[ 1 ];  ]; "},
    });
}

// "(k, ...)" tests keys: True only when every listed key is present. An empty list gives False,
// and the test leaves the cursor and the wrap flag as they were.
TEST_F(ArraySequences, CallTestsKeys) {
    RunRows({
        {".Push 1 2; (0,1)", "Boolean:True", "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {".Push 1 2; (0,5,1)", "Boolean:False", "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {".Push 1 2; ()", "Boolean:False", "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {".Push 1 2; next; next; (5)", "Boolean:False", "<0/2:True> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
    });
}

// With a plain integer on the right, x itself ends up holding the Boolean, as the dump column
// shows, while a text '3' leaves the array unchanged. & keeps only the keys found on the right,
// and & [] empties the array. | adds only missing keys, the first of a repeated key winning (k=y
// over k=w) and an empty key taking the count 3 as its key. ^ also overwrites existing keys, so 1
// becomes x.
TEST_F(ArraySequences, KeyOperators) {
    RunRows({
        {".Push 1 2 3; & 3", "Boolean:True", "Boolean:True"},
        {".Push 1 2 3; | 2", "Boolean:False", "Boolean:False"},
        {".Push 1 2 3; ^ 3", "Boolean:True", "Boolean:True"},
        {".Push 1 2 3; & '3'", "Array:<0/3:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; 2 => Int:[ 3 ]; ",
         "<0/3:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; 2 => Int:[ 3 ]; "},
        // neighbouring elements removed together
        {".Push 1 2 3 4 5; & [0=a,4=b]", "Array:<0/2:False> 0 => Int:[ 1 ]; 4 => Int:[ 5 ]; ",
         "<0/2:False> 0 => Int:[ 1 ]; 4 => Int:[ 5 ]; "},
        {".Push 1 2; & []", "Array:<-1/0:False> ", "<-1/0:False> "},
        {".Push 1 2; & @x", "Array:<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; ",
         "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {".Push 1 2; | [1=x,k=y,=z,k=w]",
         "Array:<3/4:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; k => Str:[ y ]; 3 => Str:[ z ]; ",
         "<3/4:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; k => Str:[ y ]; 3 => Str:[ z ]; "},
        {".Push 1 2; ^ [1=x,k=y,=z]",
         "Array:<3/4:False> 0 => Int:[ 1 ]; 1 => Str:[ x ]; k => Str:[ y ]; 3 => Str:[ z ]; ",
         "<3/4:False> 0 => Int:[ 1 ]; 1 => Str:[ x ]; k => Str:[ y ]; 3 => Str:[ z ]; "},
        // with itself: the walk works from a copy and ends
        {":= [=a,b]; | @x", "Array:<2/3:False>  => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ a ]; ",
         "<2/3:False>  => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ a ]; "},
        {":= [=a,b]; ^ @x", "Array:<1/3:False>  => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ a ]; ",
         "<1/3:False>  => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ a ]; "},
    });
}

// == compares keys and values whatever their order, nested arrays included. An array never equals
// a plain number or text, and != gives the opposite in each row.
TEST_F(ArraySequences, EqualityIgnoresOrder) {
    RunRows({
        {".Push 1 2; == [1,2]", "Boolean:True", "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {".Push 1 2; == [1=2,0=1]", "Boolean:True", "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {".Push 1 2; == [1,3]", "Boolean:False", "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {".Push 1 2; == [1,2,3]", "Boolean:False", "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {".Push 1 2; == [0=1,k=2]", "Boolean:False", "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {".Push 2; == 2", "Boolean:False", "<0/1:False> 0 => Int:[ 2 ]; "},
        {".Push 2; == '2'", "Boolean:False", "<0/1:False> 0 => Int:[ 2 ]; "},
        {"== []", "Boolean:True", "<-1/0:False> "},
        {".Push [1,2]; == [[1,2]]", "Boolean:True",
         "<0/1:False> 0 => Obj:[ <1/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ];  ]; "},
        {".Push 1 2; != [1=2,0=1]", "Boolean:False", "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {".Push 1 2; != [1,3]", "Boolean:True", "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {".Push 1 2; != [1]", "Boolean:True", "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {".Push 1; != 1", "Boolean:True", "<0/1:False> 0 => Int:[ 1 ]; "},
        {"!= []", "Boolean:False", "<-1/0:False> "},
    });
}

// pos gives the cursor's key as a String, and elem the item under the cursor. next past the last
// item, or prev before the first, wraps and sets the flag that eof reports; first clears it. "pos=
// 2" moves the cursor to key 2, while an unknown key leaves it where it was.
TEST_F(ArraySequences, Iteration) {
    RunRows({
        {".Push a b; first; pos", "String:0", "<0/2:False> 0 => Str:[ a ]; 1 => Str:[ b ]; "},
        {".Push a b; next; elem", "String:b", "<1/2:False> 0 => Str:[ a ]; 1 => Str:[ b ]; "},
        {".Push a b; next; next; eof", "True", "<0/2:True> 0 => Str:[ a ]; 1 => Str:[ b ]; "},
        {".Push a b; prev; eof", "True", "<1/2:True> 0 => Str:[ a ]; 1 => Str:[ b ]; "},
        {".Push a b; next; next; first; eof", "False", "<0/2:False> 0 => Str:[ a ]; 1 => Str:[ b ]; "},
        {".Push a b; last; pos", "String:1", "<1/2:False> 0 => Str:[ a ]; 1 => Str:[ b ]; "},
        // an each loop over an empty array runs once, with a Nil element
        {"first; eof", "False", "<0/0:False> "},
        {"first; elem", "Null:Null", "<0/0:False> "},
        {"first; next; eof", "True", "<0/0:True> "},
        {"pos", "String:", "<-1/0:False> "},
        {".Push a b c; pos= 2", "-", "<2/3:False> 0 => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ c ]; "},
        {".Push a b c; next; pos= z", "-", "<1/3:False> 0 => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ c ]; "},
        {".Push a b c; Position = 1", "Null:Null",
         "<1/3:False> 0 => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ c ]; "},
    });
}

TEST_F(ArraySequences, Members) {
    // The dump after .Push a b c with the cursor back on the first item.
    const char* abc = "<0/3:False> 0 => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ c ]; ";
    // Low and High give the first and last keys and, like Pop and Shift, work on an empty array
    // without failing. Sum adds integers but joins as text once any item is text. SortKey orders
    // keys as text (1, 10, 2). Compact leaves out Nil items only in its result. In these rows,
    // reading Size, Type, Empty or to_b, or a name that is neither member nor key, sets the wrap
    // flag. A value stored under colour can be read back without showing in the dump.
    RunRows({
        {".Push a b c; Shift; Low", "String:1", "<0/2:False> 1 => Str:[ b ]; 2 => Str:[ c ]; "},
        {".Push a b c; Shift; High", "String:2", "<1/2:False> 1 => Str:[ b ]; 2 => Str:[ c ]; "},
        {".Push a b c; RKey", "String:2", "<2/3:False> 0 => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ c ]; "},
        {".Push a b c; last; LKey", "String:0", abc},
        {"Low", "String:", "<0/0:False> "},
        {"RKey", "String:", "<-1/0:False> "},
        {".Push a b c; Pop", "String:c", "<0/2:False> 0 => Str:[ a ]; 1 => Str:[ b ]; "},
        {".Push a b c; last; Shift", "String:a", "<0/2:False> 1 => Str:[ b ]; 2 => Str:[ c ]; "},
        {"Pop", "Null:Null", "<-1/0:False> "},
        {"Shift; Left; Right", "Null:Null", "<-1/0:False> "},
        {".Push a b c; Right", "String:c", "<2/3:False> 0 => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ c ]; "},
        {".Push a b c; last; Left", "String:a", abc},
        {".Push a b; Shift; .Push c; next; Keys", "Array:<1/2:False> 0 => Str:[ 1 ]; 1 => Str:[ 1 ]; ",
         "<1/2:False> 1 => Str:[ b ]; 1 => Str:[ c ]; "},
        {".Push 1 2 3; Sum", "Int:6", "<0/3:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; 2 => Int:[ 3 ]; "},
        {".Push a 1 b; Sum", "String:a1b", "<0/3:False> 0 => Str:[ a ]; 1 => Int:[ 1 ]; 2 => Str:[ b ]; "},
        {"Sum", "Null:Null", "<-1/0:False> "},
        {":= [2=a,10=b,1=c]; SortKey", "Array:<2/3:False> 1 => Str:[ c ]; 10 => Str:[ b ]; 2 => Str:[ a ]; ",
         "<2/3:False> 1 => Str:[ c ]; 10 => Str:[ b ]; 2 => Str:[ a ]; "},
        {".Push b a c; SortVal", "Array:<0/3:False> 1 => Str:[ a ]; 0 => Str:[ b ]; 2 => Str:[ c ]; ",
         "<0/3:False> 1 => Str:[ a ]; 0 => Str:[ b ]; 2 => Str:[ c ]; "},
        {".Push 1 nil 2; Compact", "Array:<1/2:False> 0 => Int:[ 1 ]; 2 => Int:[ 2 ]; ",
         "<0/3:False> 0 => Int:[ 1 ]; 1 => Nil:[ Null ]; 2 => Int:[ 2 ]; "},
        {".Push a [b]; next; Clone", "Array:<1/2:False> 0 => Str:[ a ]; 1 => Obj:[ <0/1:False> 0 => Str:[ b ];  ]; ",
         "<1/2:False> 0 => Str:[ a ]; 1 => Obj:[ <0/1:False> 0 => Str:[ b ];  ]; "},
        // a key read as a member moves the cursor to it
        {".Push a b c; 1", "String:b", "<1/3:False> 0 => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ c ]; "},
        // a name that is neither member nor key sets the wrap flag
        {".Push a b c; next; nothing", "Null:Null",
         "<1/3:True> 0 => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ c ]; "},
        {".Push a b c; Size", "Int:3", "<0/3:True> 0 => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ c ]; "},
        {".Push a; Type", "String:Array", "<0/1:True> 0 => Str:[ a ]; "},
        {"Size", "Int:0", "<-1/0:False> "},
        {".Push a b; 1 = z", "String:z", "<1/2:False> 0 => Str:[ a ]; 1 => Str:[ z ]; "},
        {".Push a; colour = 5; colour", "Int:5", "<0/1:True> 0 => Str:[ a ]; "},
        {".Push a; Empty", "Boolean:False", "<0/1:True> 0 => Str:[ a ]; "},
        {"IsNull", "Boolean:False", "<-1/0:False> "},
        {".Push 1; to_b", "Boolean:False", "<0/1:True> 0 => Int:[ 1 ]; "},
    });
}

TEST_F(ArraySequences, Methods) {
    const char* ab = "<0/2:False> 0 => Str:[ a ]; 1 => Str:[ b ]; ";
    // The same two items with the cursor on the second.
    const char* ab1 = "<1/2:False> 0 => Str:[ a ]; 1 => Str:[ b ]; ";
    // None of these methods changes the source array; each row's dump shows it as pushed. .IsName
    // tests a key, and .Join uses its argument as separator (none by default), showing a nested
    // array by its dump. .SplitAll cuts each value at its argument; with true, the first part
    // becomes the key. .ReKeys makes the values into keys, giving them its arguments as values in
    // turn, or Nil when there are none. .ReVal gives every key its argument.
    RunRows({
        {".Push a b; .IsName 1", "Boolean:True", ab},
        {".Push a b; next; .IsName 2", "Boolean:False", ab1},
        {".Push a b; .IsName", "Boolean:False", ab},
        {".Push a b; next; .Join '-'", "String:a-b", ab1},
        {".Push a b; .Join", "String:ab", ab},
        {".Push a 5 [1]; .Join ,", "String:a,5,<0/1:False> 0 => Int:[ 1 ]; ",
         "<0/3:False> 0 => Str:[ a ]; 1 => Int:[ 5 ]; 2 => Obj:[ <0/1:False> 0 => Int:[ 1 ];  ]; "},
        {".Push k=1=2 m; next; .SplitAll =",
         "Array:<1/2:False> 0 => Obj:[ <2/3:False> 0 => Str:[ k ]; 1 => Str:[ 1 ]; 2 => Str:[ 2 ];  ]; "
         "1 => Obj:[ <0/1:False> 0 => Str:[ m ];  ]; ",
         "<1/2:False> 0 => Str:[ k=1=2 ]; 1 => Str:[ m ]; "},
        {".Push k=1=2 m; .SplitAll = true",
         "Array:<1/2:False> k => Obj:[ <1/2:False> 0 => Str:[ 1 ]; 1 => Str:[ 2 ];  ]; m => Obj:[ <-1/0:False>  ]; ",
         "<0/2:False> 0 => Str:[ k=1=2 ]; 1 => Str:[ m ]; "},
        {".Push a,b; .SplitAll", "Array:<0/1:False> 0 => Obj:[ <0/1:False> 0 => Str:[ a,b ];  ]; ",
         "<0/1:False> 0 => Str:[ a,b ]; "},
        {".Push a b a; next; .ReKeys 1 2",
         "Array:<2/3:False> a => Int:[ 1 ]; b => Int:[ 2 ]; a => Int:[ 1 ]; ",
         "<1/3:False> 0 => Str:[ a ]; 1 => Str:[ b ]; 2 => Str:[ a ]; "},
        {".Push a b; .ReKeys", "Array:<1/2:False> a => Nil:[ Null ]; b => Nil:[ Null ]; ", ab},
        {".Push a b; .ReVal [1]",
         "Array:<1/2:False> 0 => Obj:[ <0/1:False> 0 => Int:[ 1 ];  ]; 1 => Obj:[ <0/1:False> 0 => Int:[ 1 ];  ]; ",
         ab},
        {".Push a b; Shift; .ReVal z", "Array:<0/1:False> 1 => Str:[ z ]; ", "<0/1:False> 1 => Str:[ b ]; "},
    });
}

}  // namespace
