// Array values as a whole: copies in depth, moves from temporaries, the
// Array constant, member tests that leave the cursor alone, and elements
// handed out as temporaries.
#include "arrays_fixture.h"

namespace {

using arrays::ArrayTest;
using arrays::Owned;
using arrays::Script;
using arrays::Shown;

// Adds nothing to ArrayTest, so each test below runs on the engine that ArrayTest starts with its
// built-in types.
class ArrayValues : public ArrayTest {};

TEST_F(ArrayValues, CopiesFromOwnedAreIndependentInDepth) {
    Owned a(NewArrayVar());
    Script(a.get(), ".Push 1 [2,3]");
    Owned b(NewNilVar());
    b->Assign(a.get());
    EXPECT_EQ(b->TypeName, "Array");
    // Different Data pointers show that Assign from an owned source built a new element list
    // instead of sharing a's list.
    EXPECT_NE(b->Data, a->Data);
    // change the nested array through b, and b itself
    _VAR_* nested = b->Index(arrays::Owned(NewStrVar("1")).get());
    // nested is b's element "1", which starts as [2,3]; pushing 4 gives it three items while a's
    // nested array keeps two, so nested arrays were copied as well.
    Script(nested, ".Push 4");
    Script(b.get(), "[0] = 9");
    EXPECT_EQ(Shown(a.get()),
              "<0/2:False> 0 => Int:[ 1 ]; 1 => Obj:[ <1/2:False> 0 => Int:[ 2 ]; 1 => Int:[ 3 ];  ]; ");
    EXPECT_EQ(Shown(b.get()),
              "<0/2:False> 0 => Int:[ 9 ]; 1 => Obj:[ <0/3:False> 0 => Int:[ 2 ]; 1 => Int:[ 3 ]; "
              "2 => Int:[ 4 ];  ]; ");
    // the member Clone copies in depth as well
    VarPtr c(a->Member("Clone", nullptr, false));
    // This pushes 5 into the clone's copy of element "1"; the next line checks that a's nested
    // array still has two items.
    Script(c->Index(arrays::Owned(NewStrVar("1")).get()), ".Push 5");
    EXPECT_EQ(ArrayItems(ArrayItems(a.get())->Get("1"))->Count, 2);
    ExpectRestored("copies");
}

TEST_F(ArrayValues, AssignFromTemporaryMovesTheList) {
    VarPtr t(NewArrayVar());
    // filled directly: a method fetched from the temporary would take it over
    ArrayItems(t.get())->Add("0", NewIntVar(1));
    ArrayItems(t.get())->Add("1", NewIntVar(2));
    // Kept so that the next checks can see whether the list itself moved to x or was copied.
    void* list = t->Data;
    Owned x(NewNilVar());
    x->Assign(t.get());
    // t is a temporary held by VarPtr and was never taken over, so Assign moves its list into x
    // instead of copying it.
    EXPECT_EQ(x->Data, list);
    EXPECT_EQ(ArrayItems(t.get())->Count, 0);  // the temporary keeps fresh storage
    EXPECT_TRUE(x->IsEqual(x.get()));
}

TEST_F(ArrayValues, ConstantArrayIsCopiedOut) {
    _VAR_* constant = ConstsTable->Get("Array");
    ASSERT_TRUE(IsArrayValue(constant));
    // Clone gives an owned, separate array; the later dump shows that the constant stays empty
    // after the copy is filled.
    Owned copy(constant->Clone());
    Script(copy.get(), ".Push 1; [k] = 2");
    EXPECT_EQ(ArrayItems(copy.get())->Count, 2);
    EXPECT_EQ(Shown(constant), "<-1/0:False> ");
}

TEST_F(ArrayValues, MethodValuesAreNamedAfterTheArray) {
    Owned x(NewArrayVar());
    for (const char* m : {"Push", "UnShift", "IsName", "Join", "SplitAll", "ReKeys", "ReVal"}) {
        SCOPED_TRACE(m);
        EXPECT_TRUE(x->HasMember(m));
        VarPtr f(x->Member(m, nullptr, false));
        // The type name joins the object name and the method name, so "Push" gives
        // "Object[Array].<Push>"; AsStr gives the same text.
        EXPECT_EQ(f->TypeName, std::string("Object[Array].<") + m + ">");
        EXPECT_EQ(f->AsStr(), f->TypeName);
        EXPECT_EQ(VarTypeTag(f.get()), "Fnc");
    }
    EXPECT_EQ(VarTypeTag(x.get()), "Obj");
}

TEST_F(ArrayValues, HasMemberLeavesTheCursor) {
    Owned x(NewArrayVar());
    // next moves the cursor away from the start, so the snapshot records a cursor that a probe
    // could disturb.
    Script(x.get(), ".Push a b; next");
    const std::string before = Shown(x.get());
    struct Case {
        const char* name;
        bool has;
    } cases[] = {{"Low", true},     {"High", true},   {"Pop", true},     {"Shift", true},
                 {"Left", true},    {"Right", true},  {"LKey", true},    {"RKey", true},
                 {"Keys", true},    {"Sum", true},    {"Clone", true},   {"SortKey", true},
                 {"SortVal", true}, {"Compact", true}, {"0", true},      {"1", true},
                 {"Size", true},    {"Join", true},   {"2", false},      {"low", false}};
    // Each probe is followed by a fresh dump. "2" is not a member because only keys 0 and 1 exist,
    // and "low" is not a member although "Low" is one.
    for (const Case& c : cases) {
        EXPECT_EQ(x->HasMember(c.name), c.has) << c.name;
        EXPECT_EQ(Shown(x.get()), before) << c.name;
    }
    ExpectRestored("has member");
}

TEST_F(ArrayValues, PoppedElementIsATemporaryOfItsOwn) {
    Owned x(NewArrayVar());
    Script(x.get(), ".Push [1] 2");
    // Shift hands out the nested [1] as a temporary array, and Pop then hands out 2, which leaves
    // x empty.
    VarPtr shifted(x->Member("Shift", nullptr, false));
    EXPECT_TRUE(shifted->IsTemp());
    EXPECT_TRUE(IsArrayValue(shifted.get()));
    VarPtr popped(x->Member("Pop", nullptr, false));
    EXPECT_TRUE(popped->IsTemp());
    EXPECT_EQ(popped->AsInt(), 2);
    EXPECT_EQ(Shown(x.get()), "<0/0:False> ");
}

TEST_F(ArrayValues, SliceClearsTheExclusiveFlag) {
    Owned x(NewArrayVar());
    Script(x.get(), ".Push 10 11 12");
    Owned from(NewIntVar(0));
    Owned to(NewIntVar(2));
    x->ExclusiveRange = true;
    // With the flag set, 0..2 leaves out index 2 and takes 10 and 11. The slice then clears the
    // flag, so the second call takes 10, 11 and 12.
    VarPtr first(x->Slice(from.get(), to.get()));
    EXPECT_FALSE(x->ExclusiveRange);
    VarPtr second(x->Slice(from.get(), to.get()));
    EXPECT_EQ(ArrayItems(first.get())->Count, 2);
    EXPECT_EQ(ArrayItems(second.get())->Count, 3);
}

// Values that are not arrays: the element list is none, and an array
// operand of another kind changes nothing.
TEST_F(ArrayValues, OtherValuesAreNoArrays) {
    VarPtr s(NewStrVar("abc"));
    EXPECT_FALSE(IsArrayValue(s.get()));
    EXPECT_EQ(ArrayItems(s.get()), nullptr);
    EXPECT_FALSE(IsArrayValue(nullptr));
    Owned x(NewArrayVar());
    // None of &, | and ^ changes x when the operand is nil, a float or text, so the last result is
    // still x with its one element.
    EXPECT_EQ(arrays::Script(x.get(), ".Push 1; & nil; | 2.5; ^ 'a'"),
              "Array:<0/1:False> 0 => Int:[ 1 ]; ");
}

}  // namespace
