/*
 * Tests the engine's script values. A _VAR_ carries a type object in ValueType whose slots do the
 * work, a Data storage pointer, and an optional attribute table and life token kept aside under
 * its address. VarPtr keepers hold temporaries and release them once. OwnedVar takes a value over
 * and frees it with FreeOwned when its scope ends. While a slot runs, its value is made the type's
 * Current on CurrentStack and must be restored afterwards, so most tests end by checking that the
 * stack is empty or back at its outer depth. The Methods fixture fetches method members as
 * Function values and calls them through GetCallTarget.
 */
#include "engine/values/var.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "stand_in_types.h"

namespace {

using standin::EngineTest;
using platform::Variant;

// An owned value freed at the end of the scope.
struct OwnedVar {
    // Taking the value over makes it no longer a temporary. From then on the destructor's
    // FreeOwned is its only release, and a VarPtr pointed at it never frees it, as
    // KeepersLetGoOfWhatIsTakenOver checks.
    explicit OwnedVar(_VAR_* v) : p(v) { p->TakeOver(); }
    ~OwnedVar() {
        p->FreeOwned();
    }
    _VAR_* operator->() const { return p; }
    _VAR_* get() const { return p; }
    _VAR_* p;
};

// Renders a value as TypeName:text: an Int holding 3 gives "Int:3" and a nil value gives
// "Null:Null". Most expectations compare against this form.
std::string Described(_VAR_* v) { return v->TypeName + ":" + v->AsStr(); }

class Values : public EngineTest {};

// A nil value has the Null type singleton and no storage. It converts to false, 0, a null variant
// and end of sequence, and none of these conversions leaves anything on CurrentStack.
TEST_F(Values, NewValueIsNil) {
    VarPtr x(NewNilVar());
    EXPECT_EQ(x->ValueType, _Type_::Instance());
    EXPECT_TRUE(IsNilValue(x.get()));
    EXPECT_EQ(x->TypeName, "Null");
    EXPECT_EQ(x->AsStr(), "Null");
    EXPECT_EQ(x->Data, nullptr);
    EXPECT_FALSE(x->AsBool());
    EXPECT_EQ(x->AsInt(), 0);
    EXPECT_EQ(x->AsFloat(), 0);
    EXPECT_TRUE(x->AsVariant().IsNull());
    EXPECT_TRUE(x->Eof());
    EXPECT_TRUE(CurrentStack.empty());
}

TEST_F(Values, NilMembers) {
    struct Case {
        const char* name;
        const char* result;  // type name ":" text
        bool itself;         // the value itself, not a new one
    };
    // For each member name read on nil: conversions and queries give new temporaries, while
    // Position and Element return the nil value itself. Lookup is case sensitive, so the
    // lower-case "size" is not a built-in member, and HasMember below rejects it.
    const Case cases[] = {
        {"Type", "String:Null", false},   {"Size", "Int:0", false},
        {"to_s", "String:Null", false},   {"to_i", "Int:0", false},
        {"to_b", "Boolean:False", false}, {"to_f", "Float:0", false},
        {"IsNull", "Boolean:True", false}, {"Empty", "Boolean:True", false},
        {"EOF", "Boolean:True", false},   {"Position", "Null:Null", true},
        {"Element", "Null:Null", true},   {"Val", "Null:Null", false},
        {"Inc", "Null:Null", false},      {"Dec", "Null:Null", false},
        {"size", "Null:Null", false},     {"Nothing", "Null:Null", false},
    };
    VarPtr x(NewNilVar());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reading, not writing, hence nullptr and false. Any result other than x is a temporary
        // that the loop must release itself, or it would outlive the case.
        _VAR_* r = x->Member(c.name, nullptr, false);
        EXPECT_EQ(Described(r), c.result);
        EXPECT_EQ(r == x.get(), c.itself);
        if (r != x.get()) {
            EXPECT_TRUE(r->IsTemp());
            r->Release();
        }
        EXPECT_TRUE(CurrentStack.empty());
    }
    for (const char* n : {"Position", "EOF", "Element", "to_b", "to_i", "to_f", "to_s", "Inc",
                          "Dec", "Val", "IsNull", "Type", "Empty", "Size"})
        EXPECT_TRUE(x->HasMember(n)) << n;
    EXPECT_FALSE(x->HasMember("size"));
}

TEST_F(Values, NilComparisons) {
    struct Case {
        const char* op;
        std::function<bool(_VAR_*, _VAR_*)> f;
        bool withNil, withInt;
    };
    // Each operator is tried with nil against nil and nil against 5. Worked: Nil > 5 and Nil >= 5
    // are true, Nil < 5 and Nil <= 5 are false, and Nil != Nil is false.
    const Case cases[] = {
        {"==", [](_VAR_* a, _VAR_* b) { return a->IsEqual(b); }, true, false},
        {"!=", [](_VAR_* a, _VAR_* b) { return a->IsNotEqual(b); }, false, true},
        {">", [](_VAR_* a, _VAR_* b) { return a->IsGreater(b); }, true, true},
        {">=", [](_VAR_* a, _VAR_* b) { return a->IsGreaterEq(b); }, true, true},
        {"<", [](_VAR_* a, _VAR_* b) { return a->IsLess(b); }, false, false},
        {"<=", [](_VAR_* a, _VAR_* b) { return a->IsLessEq(b); }, true, false},
    };
    VarPtr x(NewNilVar()), nil(NewNilVar()), five(NewIntVar(5));
    for (const Case& c : cases) {
        EXPECT_EQ(c.f(x.get(), nil.get()), c.withNil) << "Nil " << c.op << " Nil";
        EXPECT_EQ(c.f(x.get(), five.get()), c.withInt) << "Nil " << c.op << " 5";
        EXPECT_TRUE(CurrentStack.empty());
    }
}

TEST_F(Values, NilOperatorsLeaveTheValue) {
    // Every arithmetic, bit, index, slice and step operator on nil returns the nil value itself
    // and leaves it Null:Null. The unary entries ignore the second operand.
    const std::function<_VAR_*(_VAR_*, _VAR_*)> ops[] = {
        [](_VAR_* a, _VAR_* b) { return a->Add(b); },
        [](_VAR_* a, _VAR_* b) { return a->Sub(b); },
        [](_VAR_* a, _VAR_* b) { return a->Mul(b); },
        [](_VAR_* a, _VAR_* b) { return a->Divide(b); },
        [](_VAR_* a, _VAR_* b) { return a->IntDiv(b); },
        [](_VAR_* a, _VAR_* b) { return a->Mod(b); },
        [](_VAR_* a, _VAR_* b) { return a->Shl(b); },
        [](_VAR_* a, _VAR_* b) { return a->Shr(b); },
        [](_VAR_* a, _VAR_* b) { return a->BitAnd(b); },
        [](_VAR_* a, _VAR_* b) { return a->BitOr(b); },
        [](_VAR_* a, _VAR_* b) { return a->BitXor(b); },
        [](_VAR_* a, _VAR_* b) { return a->Index(b); },
        [](_VAR_* a, _VAR_* b) { return a->Slice(b, b); },
        [](_VAR_* a, _VAR_*) { return a->Inc(); },
        [](_VAR_* a, _VAR_*) { return a->Dec(); },
        [](_VAR_* a, _VAR_*) { return a->Neg(); },
        [](_VAR_* a, _VAR_*) { return a->Not(); },
        [](_VAR_* a, _VAR_*) { return a->BitNot(); },
        [](_VAR_* a, _VAR_*) { return a->Position(); },
        [](_VAR_* a, _VAR_*) { return a->Element(); },
    };
    VarPtr x(NewNilVar()), five(NewIntVar(5));
    // row only numbers the failure message, so a failing entry of ops can be told apart.
    int row = 0;
    for (const auto& op : ops) {
        EXPECT_EQ(op(x.get(), five.get()), x.get()) << "row " << row++;
        EXPECT_EQ(Described(x.get()), "Null:Null");
        EXPECT_TRUE(CurrentStack.empty());
    }
    // Setters and cursor moves on nil are ignored: the value still has no storage, so it still
    // reads Null:Null.
    x->SetStr("abc");
    x->SetInt(1);
    x->SetPosition(five.get());
    x->First();
    x->Next();
    x->Prev();
    x->Last();
    x->SetSlice(five.get(), five.get(), five.get());
    EXPECT_EQ(Described(x.get()), "Null:Null");
}

// The logical operators retype the left value to a Boolean holding the two
// truths, each value's own: the right one is made current for its truth.
TEST_F(Values, LogicalDefaults) {
    struct Case {
        int64_t left, right;
        int op;  // 0 &&, 1 ||, 2 ^^
        const char* result;
    };
    // Worked: {1, 0, 0} is 1 && 0 giving False, {0, 1, 1} is 0 || 1 giving True, and {1, 1, 2} is
    // 1 ^^ 1 giving False. Each time the right operand keeps its Int type and number.
    const Case cases[] = {
        {1, 0, 0, "False"}, {1, 1, 0, "True"}, {0, 1, 1, "True"},
        {0, 0, 1, "False"}, {1, 0, 2, "True"}, {1, 1, 2, "False"},
    };
    for (const Case& c : cases) {
        VarPtr a(NewIntVar(c.left)), b(NewIntVar(c.right));
        // op picks LogAnd, LogOr or LogXor. Each returns the left value, now retyped, not a new
        // one.
        _VAR_* r = c.op == 0 ? a->LogAnd(b.get()) : c.op == 1 ? a->LogOr(b.get()) : a->LogXor(b.get());
        EXPECT_EQ(r, a.get());
        EXPECT_EQ(Described(r), std::string("Boolean:") + c.result)
            << c.left << " op" << c.op << " " << c.right;
        EXPECT_EQ(Described(b.get()), "Int:" + std::to_string(c.right));
        EXPECT_TRUE(CurrentStack.empty());
    }
    VarPtr nil(NewNilVar()), one(NewIntVar(1));
    // Nil's truth is false, so with 1 on the right the result is still True.
    EXPECT_EQ(Described(nil->LogOr(one.get())), "Boolean:True");
}

TEST_F(Values, AttributesOnNil) {
    VarPtr x(NewNilVar()), three(NewIntVar(3)), key(NewStrVar("colour"));
    // Writing a member (a value given and the flag true) on a value without a table creates the
    // attribute table and returns a nil temporary.
    VarPtr r(x->Member("colour", three.get(), true));
    EXPECT_TRUE(IsNilValue(r.get()));
    ASSERT_NE(x->Attributes(), nullptr);
    // Reading the member back returns the table's own copy. Index with the key string returns that
    // same object, and an unknown key makes Index return the value itself.
    _VAR_* stored = x->Member("colour", nullptr, false);
    EXPECT_EQ(Described(stored), "Int:3");
    EXPECT_NE(stored, three.get());          // a copy was stored
    EXPECT_FALSE(stored->IsTemp());              // owned by the attribute table
    EXPECT_EQ(x->Index(key.get()), stored);  // the stored value itself
    EXPECT_TRUE(x->HasMember("colour"));
    EXPECT_FALSE(x->HasMember("Colour"));
    VarPtr other(NewStrVar("other"));
    EXPECT_EQ(x->Index(other.get()), x.get());  // no such attribute: the value

    // A built-in name can be written but not read back as a member.
    VarPtr(x->Member("Size", three.get(), true));
    // Size is stored as an attribute, but reading the member still answers with the built-in Size,
    // 0 for nil. Only Index by a string key reaches the attribute holding 3.
    VarPtr size(x->Member("Size", nullptr, false));
    EXPECT_EQ(Described(size.get()), "Int:0");
    VarPtr sizeKey(NewStrVar("Size"));
    EXPECT_EQ(Described(x->Index(sizeKey.get())), "Int:3");

    // An existing attribute is replaced in place; the table frees the old
    // value.
    const std::weak_ptr<char> oldLife = stored->LifeToken();
    // SetIndex with the existing key overwrites the colour entry. The Dump shows colour before
    // Size, in the order they were added, and the weak token of the replaced Int 3 copy has
    // expired.
    VarPtr four(NewIntVar(4));
    x->SetIndex(key.get(), four.get());
    EXPECT_EQ(Described(x->Member("colour", nullptr, false)), "Int:4");
    EXPECT_EQ(x->Attributes()->Dump(), "<0/2:False> colour => Int:[ 4 ]; Size => Int:[ 3 ]; ");
    EXPECT_TRUE(oldLife.expired());
}

// A value's attribute table and life token are kept aside, under its
// address: they end when the value ends, and a new value at the same
// address starts without them.
TEST_F(Values, AsidePartsEndWithTheirValue) {
    // Raw aligned storage lets a second value be built at the exact address of the first. This
    // shows the aside parts are found by address and removed when the value is destroyed.
    alignas(_VAR_) unsigned char room[sizeof(_VAR_)];
    VarPtr three(NewIntVar(3));
    _VAR_* x = ::new (room) _VAR_(T(BuiltinType::Int), false);
    VarPtr(x->Member("n", three.get(), true));
    VarPtr(x->Member("m", three.get(), true));
    const std::weak_ptr<char> life = x->LifeToken();
    const std::weak_ptr<char> nLife = x->Member("n", nullptr, false)->LifeToken();
    const std::weak_ptr<char> mLife = x->Member("m", nullptr, false)->LifeToken();

    // Dropping the table ends its values; the token lives with the value.
    x->DropAttributes();
    // DropAttributes frees the table together with its stored values, so the n and m tokens expire
    // while the value's own token survives.
    EXPECT_EQ(x->Attributes(), nullptr);
    EXPECT_TRUE(nLife.expired());
    EXPECT_TRUE(mLife.expired());
    EXPECT_FALSE(life.expired());
    VarPtr(x->Member("n", three.get(), true));
    const std::weak_ptr<char> newLife = x->Member("n", nullptr, false)->LifeToken();

    // The explicit destructor ends the value's token and also the table built after the drop.
    x->~_VAR_();
    EXPECT_TRUE(life.expired());
    EXPECT_TRUE(newLife.expired());
    // A fresh value in the same room starts with no table and no token, so nothing of x carried
    // over through the shared address.
    _VAR_* y = ::new (room) _VAR_(T(BuiltinType::Int), false);
    EXPECT_EQ(y->Attributes(), nullptr);
    EXPECT_FALSE(y->HasLifeToken());
    EXPECT_EQ(y->MakeAttributes().Count, 0);  // no table left over under the address
    // An explicit destructor call is needed because the value lives in room, not on the heap.
    y->~_VAR_();
}

// Assigning from a temporary moves. v takes t's storage pointer and attribute table, and t is left
// with new empty String storage, so resetting t afterwards does not disturb v.
TEST_F(Values, AssignMovesFromTemporary) {
    VarPtr t(NewStrVar("abc"));
    // Storing t under tag gives t an attribute table to be moved.
    VarPtr(t->Member("tag", t.get(), true));
    void* storage = t->Data;
    OwnedVar v(NewNilVar());
    EXPECT_EQ(v->Assign(t.get()), v.get());
    EXPECT_EQ(v->Data, storage);
    EXPECT_NE(t->Data, storage);  // the temporary keeps fresh empty storage
    EXPECT_EQ(Described(v.get()), "String:abc");
    EXPECT_EQ(Described(t.get()), "String:");
    EXPECT_NE(v->Attributes(), nullptr);
    EXPECT_EQ(t->Attributes(), nullptr);
    EXPECT_FALSE(v->IsTemp());
    t.reset();
    EXPECT_EQ(Described(v.get()), "String:abc");
}

// Assigning from an owned value copies: b gets its own storage and its own attribute copies.
// Appending "y" to b and incrementing b's n leave a as String:x with n = 1. The ExclusiveRange
// flag set on b beforehand survives the assignment.
TEST_F(Values, AssignCopiesFromOwned) {
    OwnedVar a(NewStrVar("x")), b(NewNilVar());
    VarPtr one(NewIntVar(1)), more(NewStrVar("y"));
    VarPtr(a->Member("n", one.get(), true));
    b->ExclusiveRange = true;
    b->Assign(a.get());
    EXPECT_NE(b->Data, a->Data);
    EXPECT_EQ(Described(b.get()), "String:x");
    EXPECT_TRUE(b->ExclusiveRange);
    EXPECT_FALSE(b->IsTemp());
    b->Add(more.get());
    b->Member("n", nullptr, false)->Inc();  // the stored attribute itself
    EXPECT_EQ(Described(a.get()), "String:x");
    EXPECT_EQ(Described(a->Member("n", nullptr, false)), "Int:1");
    EXPECT_EQ(Described(b.get()), "String:xy");
}

// Let on the same value, or on nullptr, must leave the storage pointer untouched.
TEST_F(Values, LetSkipsTheSameValue) {
    OwnedVar a(NewStrVar("x"));
    void* storage = a->Data;
    a->Let(a.get());
    a->Let(nullptr);
    EXPECT_EQ(a->Data, storage);
    // Two values without storage count as the same: nothing happens.
    OwnedVar n1(NewNilVar()), n2(NewNilVar());
    VarPtr one(NewIntVar(1));
    VarPtr(n2->Member("tag", one.get(), true));
    // Both nils have Data null, so Let treats them as the same value and does not copy n2's tag
    // attribute. From an Int holding 7 it does copy, retyping n1 to Int:7.
    n1->Let(n2.get());
    EXPECT_EQ(n1->Attributes(), nullptr);
    OwnedVar i(NewIntVar(7));
    n1->Let(i.get());
    EXPECT_EQ(Described(n1.get()), "Int:7");
}

// The clone of a temporary is itself temporary and has separate storage: incrementing the clone
// from 5 to 6 leaves the original at 5.
TEST_F(Values, CloneCopiesAndKeepsTemp) {
    VarPtr t(NewIntVar(5));
    VarPtr c(t->Clone());
    EXPECT_TRUE(t->IsTemp());
    EXPECT_TRUE(c->IsTemp());
    EXPECT_NE(c->Data, t->Data);
    c->Inc();
    EXPECT_EQ(Described(t.get()), "Int:5");
    EXPECT_EQ(Described(c.get()), "Int:6");
}

// Member Inc works on a copy through the type's own Inc slot.
// A keeper of temporaries (here VarPtr, in the machine the registers)
// releases what it keeps once, and lets go of what a table takes over or
// what ends elsewhere; owned values it only points to.
TEST_F(Values, KeepersLetGoOfWhatIsTakenOver) {
    struct Case {
        const char* name;
        std::function<void(VarPtr&, GrafVarArray&)> meanwhile;
        bool alive;  // the value after the keeper is gone
        bool kept;   // the value is still kept by the keeper afterwards
    };
    // Each row gives what happens to p while it is in scope, whether the Int 7 outlives the keeper
    // (alive), and whether p still keeps it just before its scope ends (kept). Adding the pointer
    // to a table moves keeping to the table, so p's end lets go of it. Release or a move leaves p
    // nothing to release, and release() hands the pointer out.
    const std::vector<Case> cases = {
        {"released at the end", [](VarPtr&, GrafVarArray&) {}, false, true},
        {"taken over by a table", [](VarPtr& p, GrafVarArray& t) { t.Add("a", p.get()); }, true,
         false},
        {"ended elsewhere", [](VarPtr& p, GrafVarArray&) { p->Release(); }, false, false},
        {"moved to another keeper",
         [](VarPtr& p, GrafVarArray& t) {
             // The moved-from p is null, and other releases the value when the lambda returns.
             // Only a clone goes into the table, so the original is not alive afterwards.
             VarPtr other(std::move(p));
             EXPECT_EQ(p.get(), nullptr);
             t.Add("a", other->Clone());
         },
         false, false},
        {"handed out", [](VarPtr& p, GrafVarArray& t) { t.Add("a", p.release()); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrafVarArray table;
        std::weak_ptr<char> life;
        {
            VarPtr p(NewIntVar(7));
            life = p->LifeToken();
            // A freshly kept temporary records its keeper's address.
            EXPECT_EQ(p->Keeper(), &p);
            c.meanwhile(p, table);
            // kept holds only when the value is alive, p still points to it, and p is still its
            // keeper.
            EXPECT_EQ(!life.expired() && p.get() && p->Keeper() == &p, c.kept);
        }
        EXPECT_EQ(!life.expired(), c.alive);
    }
    // An owned value is pointed to, never released; a kept one is not kept twice.
    OwnedVar owned(NewIntVar(1));
    {
        // An owned value gets no keeper, so this VarPtr's end leaves it intact and it still reads
        // 1.
        VarPtr p(owned.get());
        EXPECT_EQ(p->Keeper(), nullptr);
    }
    EXPECT_EQ(owned->AsStr(), "1");
    VarPtr first(NewIntVar(2));
    {
        // A second VarPtr on a value that is already kept does not become its keeper, so only
        // first releases it.
        VarPtr second(first.get());
        EXPECT_EQ(first->Keeper(), &first);
    }
    EXPECT_EQ(first->AsStr(), "2");
}

TEST_F(Values, MemberIncOnACopy) {
    OwnedVar x(NewIntVar(5));
    // Reading Inc as a member works on a copy: x stays at 5 and the returned temporary is 6.
    VarPtr inc(x->Member("Inc", nullptr, false));
    VarPtr dec(x->Member("Dec", nullptr, false));  // the stand-in has no Dec: unchanged copy
    EXPECT_EQ(Described(inc.get()), "Int:6");
    EXPECT_EQ(Described(dec.get()), "Int:5");
    EXPECT_EQ(Described(x.get()), "Int:5");
    EXPECT_TRUE(inc->IsTemp());
}

TEST_F(Values, SetVariantByKind) {
    struct Case {
        Variant v;
        const char* text;
    };
    // SetVariant retypes s by the variant's kind, whatever it held before. Worked: 1.5 prints as
    // 1,5 and currency 25000 as 2,5, so the currency is scaled by ten thousand and a comma
    // separates the decimals. false and Null both give empty text.
    const Case cases[] = {
        {Variant::FromString("abc"), "abc"},  {Variant::FromDouble(1.5), "1,5"},
        {Variant::FromCurrency(25000), "2,5"}, {Variant::FromInt(-7), "-7"},
        {Variant::FromBool(false), ""},       {Variant::FromDate(2.5), "01.01.1900 12:00:00"},
        {Variant::Null(), ""},
    };
    for (const Case& c : cases) {
        VarPtr s(NewStrVar("keep"));
        s->SetVariant(c.v);
        EXPECT_EQ(s->AsStr(), c.text);
    }
}

// ---- the current-value stack ----

TEST_F(Values, NestedOperationOnTheSameValue) {
    OwnedVar outer(NewStrVar("outer"));
    // The outer guard leaves outer current for the String type. s += s runs nested on a value of
    // the same type, and afterwards that state must be back: one entry on CurrentStack, outer
    // current again, and no CallPending on s.
    CurrentGuard g(outer.get());
    _Type_* str = outer->ValueType;
    OwnedVar s(NewStrVar("ab"));
    s->Add(s.get());  // s += s
    EXPECT_EQ(s->AsStr(), "abab");
    EXPECT_EQ(CurrentStack.size(), 1u);
    EXPECT_EQ(str->Current, outer.get());
    EXPECT_FALSE(s->CallPending);
}

TEST_F(Values, NestedOperationOnAnotherValueOfTheType) {
    OwnedVar a(NewStrVar("a")), b(NewStrVar("b"));
    // Sub on two Strings gives a-b and leaves b unchanged. With no guard outside, nothing is
    // current for the type afterwards.
    a->Sub(b.get());
    EXPECT_EQ(a->AsStr(), "a-b");
    EXPECT_EQ(b->AsStr(), "b");
    EXPECT_TRUE(CurrentStack.empty());
    EXPECT_EQ(a->ValueType->Current, nullptr);
}

// A slot that retypes its own value gives the currency back early; the
// wrapper must not pop a second time.
TEST_F(Values, SlotThatRetypesItsValue) {
    OwnedVar outerStr(NewStrVar("o")), outerInt(NewIntVar(0));
    // There is one outer guard per type. If the wrapper popped after the slot had already given
    // the currency back, the depth would fall below 2 and the outer values would stop being
    // current.
    CurrentGuard g1(outerStr.get()), g2(outerInt.get());
    _Type_* str = outerStr->ValueType;
    _Type_* num = outerInt->ValueType;
    OwnedVar s(NewStrVar("hello")), l(NewStrVar("l"));
    EXPECT_EQ(s->Mul(l.get()), s.get());
    EXPECT_EQ(Described(s.get()), "Int:3");
    EXPECT_EQ(CurrentStack.size(), 2u);
    EXPECT_EQ(str->Current, outerStr.get());
    EXPECT_EQ(num->Current, outerInt.get());
    EXPECT_FALSE(s->CallPending);
    // The same nested inside another operation on the value.
    OwnedVar t(NewStrVar("xyz")), z(NewStrVar("z"));
    VarPtr ten(NewIntVar(10));
    // Worked: Mul turns t into an Int, and Add of 10 then gives 13, so Mul left it at 3, just as
    // with s above.
    t->Mul(z.get());
    t->Add(ten.get());
    EXPECT_EQ(Described(t.get()), "Int:13");
    EXPECT_EQ(CurrentStack.size(), 2u);
}

TEST_F(Values, ErrorInsideASlotRestoresTheStack) {
    standin::Broken broken;
    OwnedVar outer(NewStrVar("outer"));
    CurrentGuard g(outer.get());
    _Type_* str = outer->ValueType;
    // b's type makes Add throw std::runtime_error. The guard must still pop, leaving only the
    // outer entry and nothing current for that type.
    OwnedVar b(new _VAR_(&broken, true)), s(NewStrVar("s"));
    EXPECT_THROW(b->Add(s.get()), std::runtime_error);
    EXPECT_EQ(CurrentStack.size(), 1u);
    EXPECT_EQ(broken.Current, nullptr);
    EXPECT_FALSE(b->CallPending);
    // Nested: the error passes through two guards.
    EXPECT_THROW(s->Add(b.get()), std::runtime_error);
    // This time the error from b's slot unwinds through s's Add as well, and s keeps its text "s".
    EXPECT_EQ(CurrentStack.size(), 1u);
    EXPECT_EQ(str->Current, outer.get());
    EXPECT_FALSE(s->CallPending);
    EXPECT_EQ(s->AsStr(), "s");
}

// Converting Int 42 to String keeps the text 42, and the Int type is left with nothing current.
TEST_F(Values, ConvertToKeepsTheText) {
    OwnedVar i(NewIntVar(42));
    i->ConvertTo(T(BuiltinType::String));
    EXPECT_EQ(Described(i.get()), "String:42");
    EXPECT_EQ(T(BuiltinType::Int)->Current, nullptr);
    EXPECT_TRUE(CurrentStack.empty());
    // The default ConvertFrom gives empty storage of the new type.
    OwnedVar s(NewStrVar("7"));
    s->ConvertTo(T(BuiltinType::Int));
    EXPECT_EQ(Described(s.get()), "Int:0");
}

TEST_F(Values, SetBoolAndIntValueRetype) {
    OwnedVar s(NewStrVar("abc"));
    // SetIntValue and SetBoolValue retype the value whatever it held, here String to Int to
    // Boolean.
    s->SetIntValue(-4);
    EXPECT_EQ(Described(s.get()), "Int:-4");
    s->SetBoolValue(true);
    EXPECT_EQ(Described(s.get()), "Boolean:True");
    EXPECT_TRUE(CurrentStack.empty());
}

// ---- method values and calls ----

class Methods : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        thing = std::make_unique<standin::Thing>();
    }
    void TearDown() override {
        thing.reset();
        EngineTest::TearDown();
    }
    // Builds a temporary value of the Thing type with attribute n set to a copy of the number.
    // Calling Twice on it gives double n: 21 gives 42, and 5 gives 10.
    _VAR_* NewThing(int64_t n) {
        _VAR_* v = new _VAR_(thing.get(), true);
        VarPtr num(NewIntVar(n));
        VarPtr(v->Member("n", num.get(), true));
        return v;
    }
    // Resolves callee into a MethodRef and runs its Code with its Data and the arguments. The
    // returned value is kept by the caller.
    _VAR_* CallValue(_VAR_* callee, GrafVarArray* args) {
        std::unique_ptr<MethodRef> rec = GetCallTarget(callee);
        return rec->Code(rec->Data, args);
    }
    std::unique_ptr<standin::Thing> thing;
};

TEST_F(Methods, MethodValueNamesAndCalls) {
    VarPtr t(NewThing(21));
    EXPECT_TRUE(t->HasMember("Twice"));
    VarPtr f(t->Member("Twice", nullptr, false));
    // A method value's type name joins the owner's type name and the method name, and VarTypeTag
    // reports it as Fnc. Calling it twice gives 42 both times, so a call does not use the value
    // up.
    EXPECT_EQ(f->TypeName, "Object[Thing].<Twice>");
    EXPECT_EQ(f->AsStr(), "Object[Thing].<Twice>");
    EXPECT_EQ(VarTypeTag(f.get()), "Fnc");
    GrafVarArray args;
    VarPtr r(CallValue(f.get(), &args));
    EXPECT_EQ(Described(r.get()), "Int:42");
    VarPtr again(CallValue(f.get(), &args));
    EXPECT_EQ(Described(again.get()), "Int:42");
    EXPECT_TRUE(CurrentStack.empty());
    EXPECT_EQ(thing->Current, nullptr);
}

TEST_F(Methods, MethodFromNilIsSystem) {
    // A method added to the Null type singleton is reached from a nil value and named under System
    // rather than an object name.
    _Type_::Instance()->AddMethod("Hello", [](void*, GrafVarArray*) { return NewStrVar("hi"); });
    VarPtr x(NewNilVar());
    VarPtr f(x->Member("Hello", nullptr, false));
    EXPECT_EQ(f->TypeName, "System.<Hello>");
    GrafVarArray args;
    VarPtr r(CallValue(f.get(), &args));
    EXPECT_EQ(r->AsStr(), "hi");
}

// A temporary owner is taken over by the Function value, lives while any
// copy of it lives and is freed with the last copy.
TEST_F(Methods, FunctionCopiesKeepTheOwner) {
    _VAR_* t = NewThing(5);
    // Worked: t holds n = 5. After f is reset, the clone still calls Twice on t and gets 10, and
    // resetting the clone expires t's token.
    const std::weak_ptr<char> life = t->LifeToken();
    VarPtr f(t->Member("Twice", nullptr, false));
    EXPECT_FALSE(t->IsTemp());
    t->Release();  // the expression that fetched the method lets go: nothing happens
    VarPtr copy(f->Clone());
    f.reset();
    EXPECT_FALSE(life.expired());
    GrafVarArray args;
    VarPtr r(CallValue(copy.get(), &args));
    EXPECT_EQ(Described(r.get()), "Int:10");
    copy.reset();
    EXPECT_TRUE(life.expired());
}

TEST_F(Methods, OwnedOwnerIsLeftAlone) {
    OwnedVar t(NewThing(1));
    // The owner here was taken over before the method was fetched, so dropping the method value
    // must leave it owned and not temporary.
    VarPtr f(t->Member("Twice", nullptr, false));
    f.reset();
    EXPECT_FALSE(t->IsTemp());
}

TEST_F(Methods, CallingAValueWithoutCallReturnsItself) {
    VarPtr x(NewNilVar());
    GrafVarArray args;
    // A nil value has no call of its own. GetCallTarget sets CallTarget to the value, an empty
    // object name and the type name as method name, and the record's Code, with the type as Data,
    // returns the value itself.
    std::unique_ptr<MethodRef> rec = GetCallTarget(x.get());
    EXPECT_EQ(CallTarget, x.get());
    EXPECT_EQ(CallObjectName, "");
    EXPECT_EQ(CallMethodName, "Null");
    EXPECT_EQ(rec->Data, static_cast<void*>(_Type_::Instance()));
    EXPECT_EQ(rec->Code(rec->Data, &args), x.get());
    EXPECT_TRUE(CurrentStack.empty());
}

}  // namespace
