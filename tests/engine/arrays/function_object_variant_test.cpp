// Function values (called, copied, their owner kept alive), object values
// shared by reference, and variant values printing and converting.
#include <stdexcept>

#include "arrays_fixture.h"
#include "engine/errors/script_error.h"
#include "engine/values/object_type.h"
#include "engine/values/variant_type.h"

namespace {

using arrays::ArrayTest;
using arrays::CallValue;
using arrays::Described;
using arrays::Owned;
using arrays::Script;
using platform::Variant;

class FunctionValues : public ArrayTest {};

std::string Joined(_VAR_* array) { return Script(array, ".Join '|'"); }

// f = 'a,b'.Split: the temporary text is taken over by f, lives as long
// as any copy of f, and is freed with the last copy.
TEST_F(FunctionValues, TemporaryOwnerLivesWhileACopyLives) {
    _VAR_* text = NewStrVar("a,b");
    const std::weak_ptr<char> life = text->LifeToken();
    VarPtr f(text->Member("Split", nullptr, false));
    EXPECT_EQ(f->TypeName, "System.<Split>");
    EXPECT_EQ(f->AsStr(), "System.<Split>");
    EXPECT_FALSE(text->IsTemp());
    text->Release();  // whoever held the text lets go of it: nothing happens
    for (int round = 0; round < 2; ++round) {
        VarPtr parts(CallValue(f.get(), {"','"}, nullptr));
        EXPECT_EQ(Joined(parts.get()), "String:a|b") << round;
    }
    VarPtr copy(f->Clone());
    EXPECT_EQ(copy->TypeName, "System.<Split>");
    f.reset();
    EXPECT_FALSE(life.expired());  // still held by the copy
    VarPtr parts(CallValue(copy.get(), {"','"}, nullptr));
    EXPECT_EQ(Joined(parts.get()), "String:a|b");
    copy.reset();
    EXPECT_TRUE(life.expired());  // freed with the last copy
    ExpectRestored("split");
}

TEST_F(FunctionValues, OwnedOwnerIsChangedAndLeftAlone) {
    Owned x(NewArrayVar());
    VarPtr push(x->Member("Push", nullptr, false));
    VarPtr result(CallValue(push.get(), {"1", "2"}, nullptr));
    EXPECT_EQ(result.get(), x.get());  // Push returns the array itself
    result.release();
    push.reset();
    EXPECT_FALSE(x->IsTemp());
    EXPECT_EQ(x->AsStr(), "<0/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; ");
}

TEST_F(FunctionValues, CompareByTypeName) {
    VarPtr a(NewStrVar("a,b"));
    VarPtr b(NewStrVar("x"));
    VarPtr fa(a->Member("Split", nullptr, false));
    VarPtr fb(b->Member("Split", nullptr, false));
    Owned x(NewArrayVar());
    VarPtr join(x->Member("Join", nullptr, false));
    VarPtr name(NewStrVar("System.<Split>"));
    EXPECT_TRUE(fa->IsEqual(fb.get()));
    EXPECT_FALSE(fa->IsNotEqual(fb.get()));
    EXPECT_FALSE(fa->IsEqual(join.get()));
    EXPECT_FALSE(fa->IsEqual(name.get()));
    EXPECT_TRUE(fa->IsNotEqual(name.get()));
    VarPtr isNull(fa->Member("IsNull", nullptr, false));
    VarPtr empty(fa->Member("Empty", nullptr, false));
    EXPECT_EQ(Described(isNull.get()), "Boolean:False");
    EXPECT_EQ(Described(empty.get()), "Boolean:False");
    EXPECT_EQ(VarTypeTag(fa.get()), "Fnc");
}

// A method whose value has been retyped since it was fetched must not read
// the new storage as its own.
TEST_F(FunctionValues, OwnerRetypedSinceTheFetchIsRefused) {
    Owned s(NewStrVar("a,b"));
    VarPtr f(s->Member("Split", nullptr, false));
    s->SetIntValue(5);
    EXPECT_THROW(VarPtr(CallValue(f.get(), {"','"}, nullptr)), ScriptError);
    ExpectRestored("retyped owner");
    s->Assign(Owned(NewStrVar("c,d")).get());
    VarPtr parts(CallValue(f.get(), {"','"}, nullptr));
    EXPECT_EQ(Joined(parts.get()), "String:c|d");
}

// The table that owned the method's value freed it while the method value
// lived on: calling it is an error and letting it go touches nothing.
TEST_F(FunctionValues, OwnerFreedByItsTableIsRefused) {
    auto* s = new _VAR_(nullptr, false);
    s->Assign(Owned(NewStrVar("a,b")).get());
    VarPtr f(s->Member("Split", nullptr, false));
    VarPtr copy(f->Clone());
    delete s;  // its table frees it
    EXPECT_THROW(VarPtr(CallValue(f.get(), {"','"}, nullptr)), ScriptError);
    ExpectRestored("freed owner");
    f.reset();
    copy.reset();
}

_VAR_* gSeen = nullptr;

_VAR_* FailingMethod(void* Data, GrafVarArray*) {
    gSeen = static_cast<_Type_*>(Data)->Current;
    RaiseScriptError("method failed");
}

TEST_F(FunctionValues, ErrorOfTheMethodPassesAndRestoresCurrent) {
    Owned x(NewArrayVar());
    MethodRef ref{&FailingMethod, _Array_::Instance()};
    CallTarget = x.get();
    CallObjectName = "Array";
    CallMethodName = "Fail";
    VarPtr f(NewFunctionVar(&ref));
    EXPECT_EQ(f->TypeName, "Object[Array].<Fail>");
    gSeen = nullptr;
    try {
        VarPtr r(CallValue(f.get(), {}, nullptr));
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.Message(), "method failed");
    }
    EXPECT_EQ(gSeen, x.get());  // the owner was current while the method ran
    ExpectRestored("failing method");
}

TEST_F(FunctionValues, WithoutMethodOrOwner) {
    CallTarget = nullptr;
    CallObjectName.clear();
    CallMethodName = "Output";
    VarPtr f(NewFunctionVar(nullptr));
    EXPECT_EQ(f->AsStr(), "System.<Output>");
    VarPtr empty(f->Member("Empty", nullptr, false));
    EXPECT_EQ(Described(empty.get()), "Boolean:True");
    _VAR_* r = CallValue(f.get(), {"1"}, nullptr);
    EXPECT_EQ(r, f.get());  // nothing to run: the call gives the value itself
}

class ObjectValues : public ArrayTest {};

struct Payload {
    int n = 0;
};

TEST_F(ObjectValues, CopiesShareWhatTheyWrap) {
    _Type_* object = RequireBuiltinType(BuiltinType::Object);
    Payload payload;
    Owned a(new _VAR_(object, false));
    EXPECT_EQ(Described(a.get()), "Object:Object");
    VarPtr wrapsNothing(a->Member("IsNull", nullptr, false));
    EXPECT_EQ(Described(wrapsNothing.get()), "Boolean:True");
    a->Data = &payload;
    {
        Owned b(NewNilVar());
        b->Assign(a.get());
        ASSERT_EQ(b->Data, &payload);
        static_cast<Payload*>(b->Data)->n = 7;
        VarPtr empty(b->Member("Empty", nullptr, false));
        EXPECT_EQ(Described(empty.get()), "Boolean:False");
    }  // releasing b frees nothing that it wraps
    EXPECT_EQ(static_cast<Payload*>(a->Data)->n, 7);
    VarPtr wrapsSomething(a->Member("IsNull", nullptr, false));
    EXPECT_EQ(arrays::Described(wrapsSomething.get()), "Boolean:False");
    EXPECT_EQ(VarTypeTag(a.get()), "Obj");
    a->Data = nullptr;
    ExpectRestored("object");
}

class VariantValues : public ArrayTest {};

TEST_F(VariantValues, PrintAndConvert) {
    struct Case {
        const char* label;
        Variant v;
        const char* text;
    } cases[] = {
        {"date and time", Variant::FromDate(2.5), "01.01.1900 12:00:00"},
        {"date at midnight", Variant::FromDate(2.0), "01.01.1900"},
        {"error code", Variant::FromError(-2147352572), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        VarPtr v(NewVarFromVariant(c.v));
        ASSERT_EQ(v->ValueType, _Variant_::Instance());
        EXPECT_EQ(Described(v.get()), std::string("Variant:") + c.text);
        EXPECT_EQ(v->AsInt(), 0);
        EXPECT_FALSE(v->AsBool());
        EXPECT_TRUE(v->AsVariant() == c.v);
        VarPtr isNull(v->Member("IsNull", nullptr, false));
        EXPECT_EQ(Described(isNull.get()), "Boolean:True");
        // operators leave the value as it was
        VarPtr one(NewIntVar(1));
        EXPECT_EQ(v->Add(one.get()), v.get());
        EXPECT_EQ(v->AsStr(), c.text);
        // in a dump a variant carries the tag of the Nil family
        Owned x(NewArrayVar());
        x->Add(v.release());  // the array takes the temporary over
        EXPECT_EQ(x->AsStr(), std::string("<0/1:False> 0 => Nil:[ ") + c.text + " ]; ");
        ExpectRestored(c.label);
    }
    VarPtr fresh(new _VAR_(_Variant_::Instance(), true));
    EXPECT_EQ(Described(fresh.get()), "Variant:");
    EXPECT_TRUE(fresh->AsVariant().IsNull());
}

TEST_F(VariantValues, SettersGiveTheirKinds) {
    VarPtr v(new _VAR_(_Variant_::Instance(), true));
    v->SetStr("x");
    EXPECT_EQ(v->AsVariant().Kind(), platform::VarKind::String);
    EXPECT_EQ(v->AsStr(), "x");
    v->SetInt(-5);
    EXPECT_EQ(v->AsVariant().Kind(), platform::VarKind::Int64);
    EXPECT_EQ(v->AsStr(), "-5");
    v->SetFloat(1.5);
    EXPECT_EQ(v->AsVariant().Kind(), platform::VarKind::Double);
    EXPECT_EQ(v->AsStr(), "1,5");
    v->SetBool(true);
    EXPECT_EQ(v->AsVariant().Kind(), platform::VarKind::Bool);
    EXPECT_EQ(v->AsStr(), "True");
    v->SetVariant(Variant::FromDate(2.0));
    EXPECT_EQ(v->AsStr(), "01.01.1900");
}

TEST_F(VariantValues, ConvertedValuesKeepTheirContent) {
    struct Case {
        _VAR_* (*make)();
        platform::VarKind kind;
        const char* text;
    } cases[] = {
        {[] { return NewIntVar(5); }, platform::VarKind::Int64, "5"},
        {[] { return NewStrVar("abc"); }, platform::VarKind::String, "abc"},
        {[] { return NewBoolVar(false); }, platform::VarKind::Bool, "False"},
        {[] { return NewNilVar(); }, platform::VarKind::Null, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VarPtr v(c.make());
        v->ConvertTo(_Variant_::Instance());
        EXPECT_EQ(v->TypeName, "Variant");
        EXPECT_EQ(v->AsVariant().Kind(), c.kind);
        EXPECT_EQ(v->AsStr(), c.text);
        ExpectRestored(c.text);
    }
}

TEST_F(VariantValues, CopiesAreIndependent) {
    Owned a(NewVarFromVariant(Variant::FromDate(2.0)));
    Owned b(NewNilVar());
    b->Assign(a.get());
    b->SetStr("z");
    EXPECT_EQ(a->AsStr(), "01.01.1900");
    EXPECT_EQ(b->AsStr(), "z");
}

}  // namespace
