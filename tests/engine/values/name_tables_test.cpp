#include "engine/values/name_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/locale/codepage.h"
#include "stand_in_types.h"

namespace {

using platform::Variant;
using standin::EngineTest;
using standin::LiveStorage;

class Tables : public EngineTest {};

TEST_F(Tables, GetByPositionAndName) {
    GrafVarArray t;
    t.Add("a", NewStrVar("x"));
    t.Add("b", NewIntVar(5));
    t.First();
    EXPECT_EQ(t.Get("b")->AsStr(), "5");
    EXPECT_EQ(t.Get(int64_t{0})->AsStr(), "x");
    // A Variant key is taken as a position, so 1.0 is the second entry.
    EXPECT_EQ(t.Get(Variant::FromDouble(1.0))->AsStr(), "5");
    EXPECT_EQ(t.CursorIndex, 0);  // Get keeps the cursor
    EXPECT_FALSE(t.Get("a")->IsTemp());

    // A missing name or a position past the end gives a new temporary Nil for the caller to free,
    // and the count is unchanged.
    VarPtr absent(t.Get("zz"));
    EXPECT_TRUE(IsNilValue(absent.get()));
    EXPECT_TRUE(absent->IsTemp());
    VarPtr beyond(t.Get(int64_t{2}));
    EXPECT_TRUE(IsNilValue(beyond.get()));
    EXPECT_EQ(t.Count, 2);
    EXPECT_FALSE(t.Wrapped);  // the failed search's wrap is undone too
}

TEST_F(Tables, TableOwnsItsValues) {
    const int base = LiveStorage();  // the constants
    {
        GrafVarArray t;
        _VAR_* v = NewStrVar("x");
        t.Add("a", v);
        EXPECT_FALSE(v->IsTemp());
        v->Release();  // owned: nothing happens
        EXPECT_EQ(t.Get("a")->AsStr(), "x");
        EXPECT_EQ(LiveStorage(), base + 1);
        t.Add("b", nullptr);  // a new owned Nil value
        EXPECT_TRUE(IsNilValue(t.Current()));
        EXPECT_FALSE(t.Current()->IsTemp());
        // Clear frees the owned storage, leaving only the constants; the value added after it is
        // freed when the table leaves scope.
        t.Clear();
        EXPECT_EQ(LiveStorage(), base);
        t.Add("c", NewIntVar(1));
    }
    EXPECT_EQ(LiveStorage(), base);
}

TEST_F(Tables, CloneHoldsCopies) {
    const int base = LiveStorage();
    GrafVarArray t;
    t.Add("a", NewStrVar("x"));
    t.Add("b", NewIntVar(5));
    t.First();
    {
        // Cloning leaves the source cursor alone and gives the clone its own copies, so changing a
        // copy never reaches the source.
        std::unique_ptr<GrafVarArray> c = t.CloneVars();
        EXPECT_EQ(t.CursorIndex, 0);
        VarPtr more(NewStrVar("y"));
        c->Get("a")->Add(more.get());
        EXPECT_EQ(t.Get("a")->AsStr(), "x");
        // The clone's cursor stands on its last entry.
        EXPECT_EQ(c->Dump(), "<1/2:False> a => Str:[ xy ]; b => Int:[ 5 ]; ");
        std::unique_ptr<GrafArray> cc = c->Clone();
        auto* ccv = static_cast<GrafVarArray*>(cc.get());
        ccv->Get("b")->Inc();
        EXPECT_EQ(c->Get("b")->AsStr(), "5");
        EXPECT_EQ(ccv->Get("b")->AsStr(), "6");
        // Seven: the two originals, two copies in each clone, and more.
        EXPECT_EQ(LiveStorage(), base + 7);
    }
    // Leaving the block frees both clones and more, leaving the two originals.
    EXPECT_EQ(LiveStorage(), base + 2);
}

TEST_F(Tables, DumpText) {
    GrafVarArray t;
    // Dump opens with cursor, count and wrap flag; an empty table has cursor -1.
    EXPECT_EQ(t.Dump(), "<-1/0:False> ");
    t.Add("a", NewStrVar("x"));
    t.Add("b", NewIntVar(5));
    t.First();
    EXPECT_EQ(t.Dump(), "<0/2:False> a => Str:[ x ]; b => Int:[ 5 ]; ");
    t.Last();
    // Next from the last entry wraps to the first and sets the wrap flag.
    t.Next();
    EXPECT_EQ(t.Dump(), "<0/2:True> a => Str:[ x ]; b => Int:[ 5 ]; ");
    EXPECT_TRUE(t.Wrapped);  // the dump puts the cursor back, wrap flag included
    EXPECT_EQ(t.CursorIndex, 0);
}

TEST_F(Tables, DumpTagsAndFailingText) {
    standin::Broken broken;
    GrafVarArray t;
    t.Add("s", NewStrVar(""));
    t.Add("f", NewFloatVar(2.5));
    t.Add("i", NewIntVar(-1));
    t.Add("b", NewBoolVar(true));
    t.Add("n", NewNilVar());
    t.Add("v", NewVarFromVariant(Variant::FromDate(1.0)));
    t.Add("o", new _VAR_(BuiltinTypeObject(BuiltinType::Object), true));
    t.Add("x", new _VAR_(&broken, true));
    t.Add("", NewStrVar("last"));
    // Types without a tag of their own show Nil, and an empty name leaves nothing before the
    // arrow. A value whose text throws shows ERROR and leaves nothing on the current stack.
    EXPECT_EQ(t.Dump(),
              "<8/9:False> s => Str:[  ]; f => Flt:[ 2,5 ]; i => Int:[ -1 ]; b => Bit:[ True ]; "
              "n => Nil:[ Null ]; v => Nil:[ 31.12.1899 ]; o => Obj:[ Null ]; "
              "x => Nil:[ ERROR ]; => Str:[ last ]; ");
    EXPECT_TRUE(CurrentStack.empty());
    t.Clear();
}

TEST_F(Tables, ArgumentLists) {
    vv_ar slots = {NewStrVar("a"), nullptr, NewIntVar(3)};
    _VAR_* first = slots[0];
    // The second argument is the last slot index taken, so 2 takes three slots. A null slot
    // becomes Nil, and the list owns the values it takes, with their slots nulled.
    std::unique_ptr<GrafVarArray> args = VarsToArgList(slots, 2, false, false);
    EXPECT_EQ(args->Dump(), "<2/3:False> 0 => Str:[ a ]; 1 => Nil:[ Null ]; 2 => Int:[ 3 ]; ");
    EXPECT_EQ(args->Get("0"), first);  // taken over, not copied
    EXPECT_FALSE(first->IsTemp());
    EXPECT_EQ(slots, (vv_ar{nullptr, nullptr, nullptr}));

    vv_ar none;
    // A last index of -1 gives an empty list.
    EXPECT_EQ(VarsToArgList(none, -1, false, false)->Count, 0);

    VarPtr kept(NewStrVar("k"));
    vv_ar one = {kept.get()};
    // With copying on, the list holds a copy and the slot keeps its original, which stays
    // temporary.
    std::unique_ptr<GrafVarArray> copies = VarsToArgList(one, 0, true, false);
    EXPECT_NE(copies->Get("0"), kept.get());
    EXPECT_EQ(one[0], kept.get());
    EXPECT_TRUE(kept->IsTemp());

    vv_ar named = {NewStrVar("name"), NewIntVar(1), nullptr, NewIntVar(2), NewStrVar("odd")};
    // With names on, slots pair as name then value. A null name falls back to the pair's position,
    // 1 here, and a name with no value after it gets Nil.
    std::unique_ptr<GrafVarArray> byName = VarsToArgList(named, 4, false, true);
    EXPECT_EQ(byName->Dump(),
              "<2/3:False> name => Int:[ 1 ]; 1 => Int:[ 2 ]; odd => Nil:[ Null ]; ");
}

TEST_F(Tables, SetListItem) {
    GrafVarArray t;
    _VAR_* one = NewStrVar("1");
    _VAR_* three = NewStrVar("3");
    const std::weak_ptr<char> oneLife = one->LifeToken();
    const std::weak_ptr<char> threeLife = three->LifeToken();
    // A key not in the table appends the value under that key, even on an empty table.
    SetListItem(&t, Variant::FromString("a"), one);
    EXPECT_EQ(t.Get("a"), one);  // found again, although the table was empty
    EXPECT_FALSE(one->IsTemp());
    SetListItem(&t, Variant::FromString("a"), NewNilVar());  // replaced in place
    SetListItem(&t, Variant::FromString("b"), NewStrVar("2"));
    // An Int key counts as a position. 7 is past the three entries, so it appends under the text
    // 7; 2 then replaces that same third entry.
    SetListItem(&t, Variant::FromInt(7), three);             // outside: appended as "7"
    SetListItem(&t, Variant::FromInt(2), NewStrVar("new"));  // inside: replaced
    EXPECT_EQ(t.Dump(), "<0/3:False> a => Nil:[ Null ]; b => Str:[ 2 ]; 7 => Str:[ new ]; ");
    // The table owned the values it replaced, and freed them.
    EXPECT_TRUE(oneLife.expired());
    EXPECT_TRUE(threeLife.expired());
}

TEST_F(Tables, TextsOfTheValues) {
    GrafVarArray t, other;
    other.Add("x", NewStrVar("a"));
    other.Add("y", NewIntVar(2));
    t.AppendCopies(other);
    t.AppendCopies(other);
    // AppendCopies copies the other table's values, so each call adds two new entries.
    EXPECT_EQ(t.JoinValues(", "), "a, 2, a, 2");
    EXPECT_EQ(t.ToStrings(), (Ars{"a", "2", "a", "2"}));
    EXPECT_NE(t.Get("x"), other.Get("x"));
    VarPtr two(NewIntVar(2));
    // RemoveValue drops every equal entry and returns how many it removed.
    EXPECT_EQ(t.RemoveValue(two.get()), 2);  // equality through the values
    EXPECT_EQ(t.JoinValues(""), "aa");
    GrafVarArray empty;
    EXPECT_EQ(empty.JoinValues("-"), "");
}

TEST_F(Tables, MethodTables) {
    MethodCode code = [](void*, GrafVarArray*) { return NewNilVar(); };
    int target = 0;
    GrafFuncArray m;
    m.Add("Push", NewMethodRef(code, &target));
    m.Add("Pop", nullptr);  // an unfilled reference
    EXPECT_EQ(m.Get("Push")->Data, &target);
    EXPECT_EQ(m.Get("Pop")->Code, nullptr);
    // A missing name gives a null pointer, unlike a value table's temporary Nil.
    EXPECT_EQ(m.Get("None"), nullptr);
    std::unique_ptr<GrafArray> c = m.Clone();
    auto* copy = static_cast<GrafFuncArray*>(c.get());
    EXPECT_NE(copy->Get("Push"), m.Get("Push"));
    EXPECT_EQ(copy->Get("Push")->Code, code);
    MethodRef same{code, &target};
    // References compare by code and data, so a separate reference with the same pair matches.
    EXPECT_EQ(copy->RemoveValue(&same), 1);
    EXPECT_EQ(copy->Count, 1);
}

TEST_F(Tables, Constants) {
    ASSERT_NE(ConstsTable, nullptr);
    ASSERT_NE(GlobalTable, nullptr);
    ASSERT_NE(SystemTable, nullptr);
    EXPECT_EQ(GlobalTable->Count, 0);
    EXPECT_EQ(SystemTable->Count, 0);
    EXPECT_EQ(ConstsTable->Get("Ver")->AsStr(), "0.3");
    // Float text uses a comma and fifteen significant digits.
    EXPECT_EQ(ConstsTable->Get("PI")->AsStr(), "3,14159265358979");
    EXPECT_EQ(ConstsTable->Get("PI")->AsFloat(), 3.141592653589793);
    EXPECT_EQ(ConstsTable->Get("E")->AsFloat(), 2.718281828459045);
    EXPECT_EQ(ConstsTable->Get("EXE")->AsStr(), "C:\\bin\\script.exe");
    std::string cwd;
    ASSERT_TRUE(platform::Utf8ToCp1251(std::filesystem::current_path().string(), cwd));
    // Path is the working directory in code page 1251 with a trailing backslash.
    EXPECT_EQ(ConstsTable->Get("Path")->AsStr(), cwd + "\\");
    EXPECT_EQ(ConstsTable->ToStrings().size(), 5u);  // no Array type here, so no Array constant
    EXPECT_EQ(VarTypeTag(ConstsTable->Get("PI")), "Flt");
}

TEST(EngineLifecycle, StartAndShutDown) {
    EngineStartup("x", standin::Types());
    _Type_* nil = _Type_::Instance();
    EngineStartup("y", standin::Types());  // running: nothing happens
    EXPECT_EQ(_Type_::Instance(), nil);
    EXPECT_EQ(ConstsTable->Get("EXE")->AsStr(), "x");
    GlobalTable->Add("$g", NewStrVar("kept"));
    // Shutdown drops the tables and types and frees every value, the global added above included.
    EngineShutdown();
    EXPECT_FALSE(EngineRunning());
    EXPECT_EQ(GlobalTable, nullptr);
    EXPECT_EQ(_Type_::Instance(), nullptr);
    EXPECT_EQ(BuiltinTypeObject(BuiltinType::String), nullptr);
    EXPECT_EQ(standin::LiveStorage(), 0);
    EngineShutdown();  // a second request does nothing
    // With the engine down, no value can be built.
    EXPECT_THROW(NewStrVar("x"), std::logic_error);
}

// The start-up makes only what exists: the list of the engine itself.
TEST(EngineLifecycle, OwnListMakesWhatExists) {
    EngineStartup("x");
    EXPECT_NE(_Type_::Instance(), nullptr);
    // Every factory in the engine's own list yields a type object.
    for (const BuiltinTypeFactory& f : BuiltinTypeFactories())
        EXPECT_NE(BuiltinTypeObject(f.Kind), nullptr);
    // Constants depend on the built-in types: three when String exists, two with Float and one
    // with Array.
    EXPECT_EQ(ConstsTable->Count,
              (BuiltinTypeObject(BuiltinType::String) ? 3 : 0) +
                  (BuiltinTypeObject(BuiltinType::Float) ? 2 : 0) +
                  (BuiltinTypeObject(BuiltinType::Array) ? 1 : 0));
    EngineShutdown();
}

}  // namespace
