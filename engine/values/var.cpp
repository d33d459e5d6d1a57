#include "engine/values/var.h"

#include <array>
#include <cassert>
#include <stdexcept>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "foundation/ring/block_pool.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"

std::vector<CurrentStackEntry> CurrentStack;
uint64_t LastChangeStamp = 0;

// ---- built-in type objects ----

namespace {

std::array<_Type_*, kBuiltinTypeCount> gBuiltinTypes{};

const char* BuiltinTypeLabel(BuiltinType Kind) {
    static const char* const kLabels[kBuiltinTypeCount] = {
        "Nil", "Int", "Float", "Bool", "String", "Function", "Object", "Array", "Variant"};
    return kLabels[static_cast<std::size_t>(Kind)];
}

}  // namespace

_Type_* BuiltinTypeObject(BuiltinType Kind) { return gBuiltinTypes[static_cast<std::size_t>(Kind)]; }

_Type_* RequireBuiltinType(BuiltinType Kind) {
    _Type_* t = BuiltinTypeObject(Kind);
    if (!t)
        throw std::logic_error(std::string("the value type ") + BuiltinTypeLabel(Kind) +
                               " has not been made");
    return t;
}

void SetBuiltinTypeObject(BuiltinType Kind, _Type_* Type) {
    gBuiltinTypes[static_cast<std::size_t>(Kind)] = Type;
}

bool IsNilValue(const _VAR_* V) {
    return !V || V->ValueType == BuiltinTypeObject(BuiltinType::Nil);
}

// ---- the value holder ----

// Every array element is one: its size is a good part of what an element
// costs. Type 8, storage 8, keeper 8, flags and stamp 8, name and keeper slot 4 + 4.
static_assert(sizeof(_VAR_) == 40);

namespace {

// What a holder keeps aside: its attribute table, the owner of its life token.
struct Aside {
    std::unique_ptr<GrafVarArray> Attributes;
    std::shared_ptr<char> Life;
};

// Keyed by the holder's address; an entry ends with its holder, so a new
// holder at the same address starts without one. The engine runs one script
// at a time on one thread: no lock. Kept for the program's life, as values
// in static tables end after every other static object.
std::unordered_map<const _VAR_*, Aside>& Asides() {
    static auto* table = new std::unordered_map<const _VAR_*, Aside>();
    return *table;
}

}  // namespace

// The holder has no virtual operations, so no unit owns its type
// information; the checks of the sanitizer build name it from units where
// it is only declared (the method code type), and find it here.
[[maybe_unused]] const std::type_info& kValueHolderType = typeid(_VAR_);

void* _VAR_::operator new(std::size_t Size) {
    return Size == sizeof(_VAR_) ? BlockPool<sizeof(_VAR_)>::Take() : ::operator new(Size);
}

void _VAR_::operator delete(void* P, std::size_t Size) noexcept {
    if (Size == sizeof(_VAR_))
        BlockPool<sizeof(_VAR_)>::Give(P);
    else
        ::operator delete(P);
}

_VAR_::_VAR_(_Type_* Type, bool IsTemp) : temp_(IsTemp) {
    ValueType = Type ? Type : RequireBuiltinType(BuiltinType::Nil);
    if (ValueType->DataIsBits && ValueType->InitBits(this)) {
        // The stamp moves as making the value current moves it.
        MarkChanged();
        return;
    }
    CurrentGuard g(this);
    ValueType->InitData();
}

_VAR_::~_VAR_() {
    try {
        Clear();
    } catch (...) {
        // releasing a value ends an error quietly
    }
    DropAttributes();
    if (keeper_) keeper_->Forget(keeperSlot_);
    // The life token expires last, as the value is gone.
    if (hasLife_) Asides().erase(this);
}

// ---- ownership ----

void _VAR_::GiveBack() { temp_ = true; }

void _VAR_::FreeOwned() {
    GiveBack();
    Release();
}

std::weak_ptr<char> _VAR_::LifeToken() {
    Aside& aside = Asides()[this];
    if (!hasLife_) {
        aside.Life = std::make_shared<char>(0);
        hasLife_ = true;
    }
    return aside.Life;
}

// ---- the attribute table, kept aside ----

GrafVarArray* _VAR_::AsideAttributes() const { return Asides().find(this)->second.Attributes.get(); }

GrafVarArray& _VAR_::MakeAttributes() {
    if (!hasAttributes_) AdoptAttributes(std::make_unique<GrafVarArray>());
    return *AsideAttributes();
}

// The table taken out is freed after the entry has gone: freeing its values
// ends their own entries.
void _VAR_::DropAttributes() { TakeAttributes(); }

std::unique_ptr<GrafVarArray> _VAR_::TakeAttributes() {
    if (!hasAttributes_) return nullptr;
    auto& asides = Asides();
    auto found = asides.find(this);
    std::unique_ptr<GrafVarArray> table = std::move(found->second.Attributes);
    hasAttributes_ = false;
    if (!hasLife_) asides.erase(found);
    return table;
}

void _VAR_::AdoptAttributes(std::unique_ptr<GrafVarArray> Table) {
    std::unique_ptr<GrafVarArray> old = TakeAttributes();
    if (!Table) return;
    Asides()[this].Attributes = std::move(Table);
    hasAttributes_ = true;
}

void _VAR_::Release() {
    if (temp_) delete this;
}

void _VAR_::Clear() {
    if (!ValueType) {
        CallPending = false;
        return;
    }
    _Type_* type = ValueType;
    if (type->DataIsBits && !CallPending) {
        // Bits are freed by zeroing them; the stamp moves as making the
        // value current for the slot moves it.
        MarkChanged();
        Data = nullptr;
        ValueType = nullptr;
        return;
    }
    // A value that is current for a call gives its currency back here, so
    // that its old type's Current is restored before it is retyped.
    const bool early = CallPending && !CurrentStack.empty() && CurrentStack.back().Owner == this;
    if (early) {
        type->FreeData(Data);
        PopCurrent();
    } else {
        CurrentGuard g(this);
        type->FreeData(Data);
    }
    CallPending = false;
    ValueType = nullptr;
}

_VAR_* _VAR_::Assign(_VAR_* Src) { return AssignFrom(Src, Src && Src->temp_); }

_VAR_* _VAR_::AssignFrom(_VAR_* Src, bool Move) {
    if (!Src || Src == this) return this;
    Clear();
    ValueType = Src->ValueType ? Src->ValueType : RequireBuiltinType(BuiltinType::Nil);
    {
        CurrentGuard g(this);
        ValueType->InitData();
    }
    DropAttributes();
    if (Move) {
        std::swap(Data, Src->Data);
        AdoptAttributes(Src->TakeAttributes());
    } else {
        ValueType->CopyData(Src->Data, Data);
        if (GrafVarArray* attrs = Src->Attributes()) AdoptAttributes(attrs->CloneVars());
    }
    TypeName = Src->TypeName;
    return this;
}

_VAR_* _VAR_::Let(_VAR_* Src) {
    if (!Src || Src == this) return this;
    const bool bits = (ValueType && ValueType->DataIsBits) || (Src->ValueType && Src->ValueType->DataIsBits);
    if (!bits && Src->Data == Data) return this;
    return Assign(Src);
}

// Copied, never moved, also out of a temporary.
_VAR_* _VAR_::Clone() {
    // What AssignFrom does on a new Nil value, without making and freeing
    // the Nil storage first.
    VarPtr copy(new _VAR_(ValueType, true));
    if (copy->ValueType->DataIsBits)
        copy->Data = Data;
    else
        copy->ValueType->CopyData(Data, copy->Data);
    if (GrafVarArray* attrs = Attributes()) copy->AdoptAttributes(attrs->CloneVars());
    copy->TypeName = TypeName;
    return copy.release();
}

_VAR_* _VAR_::ConvertTo(_Type_* NewType) {
    _Type_* old = ValueType;
    // ConvertFrom makes this value current of the new type as well; that
    // type's previous current value comes back afterwards, or an operation
    // of the new type that is running on another value (a text whose
    // embedded code converts a value to text) would go on with this one.
    struct RestoreCurrent {
        _Type_* type;
        _VAR_* saved;
        ~RestoreCurrent() {
            if (type) type->Current = saved;
        }
    } restore{NewType != old ? NewType : nullptr, NewType->Current};
    {
        CurrentGuard g(this, true);
        NewType->ConvertFrom(old);
    }
    ValueType = NewType;
    return this;
}

_VAR_* _VAR_::SetBoolValue(bool B) {
    _Type_* t = RequireBuiltinType(BuiltinType::Bool);
    Clear();
    ValueType = t;
    {
        CurrentGuard g(this);
        t->InitData();
    }
    SetBool(B);
    return this;
}

_VAR_* _VAR_::SetIntValue(int64_t I) {
    _Type_* t = RequireBuiltinType(BuiltinType::Int);
    Clear();
    ValueType = t;
    {
        CurrentGuard g(this);
        t->InitData();
    }
    SetInt(I);
    return this;
}

// ---- slot wrappers ----

template <class F>
decltype(auto) _VAR_::Dispatch(F&& f, CurrentGuard::Access Use) {
    _Type_* t = ValueType;
    CurrentGuard g(this, true, Use);
    return f(t);
}

_VAR_* _VAR_::Index(_VAR_* Key) { return Dispatch([&](_Type_* t) { return t->Index(Key); }); }
_VAR_* _VAR_::Slice(_VAR_* From, _VAR_* To) {
    return Dispatch([&](_Type_* t) { return t->Slice(From, To); });
}
void _VAR_::SetIndex(_VAR_* Key, _VAR_* V) { Dispatch([&](_Type_* t) { t->SetIndex(Key, V); }); }
void _VAR_::SetSlice(_VAR_* From, _VAR_* To, _VAR_* V) {
    Dispatch([&](_Type_* t) { t->SetSlice(From, To, V); });
}
std::string _VAR_::AsStr() {
    return Dispatch([&](_Type_* t) { return t->AsStr(); }, CurrentGuard::Reading);
}
void _VAR_::SetStr(const std::string& Text) { Dispatch([&](_Type_* t) { t->SetStr(Text); }); }
_VAR_* _VAR_::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    return Dispatch([&](_Type_* t) { return t->Member(Name, V, IsSet); });
}
bool _VAR_::HasMember(const std::string& Name) {
    _Type_* t = ValueType;
    CurrentGuard g(this);
    return t->HasMember(Name);
}
bool _VAR_::AsBool() { return Dispatch([&](_Type_* t) { return t->AsBool(); }); }
int64_t _VAR_::AsInt() { return Dispatch([&](_Type_* t) { return t->AsInt(); }); }
double _VAR_::AsFloat() { return Dispatch([&](_Type_* t) { return t->AsFloat(); }); }
platform::Variant _VAR_::AsVariant() { return Dispatch([&](_Type_* t) { return t->AsVariant(); }); }
void _VAR_::SetBool(bool B) { Dispatch([&](_Type_* t) { t->SetBool(B); }); }
void _VAR_::SetInt(int64_t I) { Dispatch([&](_Type_* t) { t->SetInt(I); }); }
void _VAR_::SetFloat(double X) { Dispatch([&](_Type_* t) { t->SetFloat(X); }); }
void _VAR_::SetVariant(const platform::Variant& V) {
    Dispatch([&](_Type_* t) { t->SetVariant(V); });
}
_VAR_* _VAR_::Inc() { return Dispatch([&](_Type_* t) { return t->Inc(); }); }
_VAR_* _VAR_::Dec() { return Dispatch([&](_Type_* t) { return t->Dec(); }); }
_VAR_* _VAR_::Neg() { return Dispatch([&](_Type_* t) { return t->Neg(); }); }
_VAR_* _VAR_::Not() { return Dispatch([&](_Type_* t) { return t->Not(); }); }
_VAR_* _VAR_::BitNot() { return Dispatch([&](_Type_* t) { return t->BitNot(); }); }

#define VAR_BINARY_WRAPPER(Name, Result) \
    Result _VAR_::Name(_VAR_* Other) { return Dispatch([&](_Type_* t) { return t->Name(Other); }); }
VAR_BINARY_WRAPPER(Add, _VAR_*)
VAR_BINARY_WRAPPER(Sub, _VAR_*)
VAR_BINARY_WRAPPER(Mul, _VAR_*)
VAR_BINARY_WRAPPER(Divide, _VAR_*)
VAR_BINARY_WRAPPER(IntDiv, _VAR_*)
VAR_BINARY_WRAPPER(Mod, _VAR_*)
VAR_BINARY_WRAPPER(Shl, _VAR_*)
VAR_BINARY_WRAPPER(Shr, _VAR_*)
VAR_BINARY_WRAPPER(LogAnd, _VAR_*)
VAR_BINARY_WRAPPER(LogOr, _VAR_*)
VAR_BINARY_WRAPPER(LogXor, _VAR_*)
VAR_BINARY_WRAPPER(BitAnd, _VAR_*)
VAR_BINARY_WRAPPER(BitOr, _VAR_*)
VAR_BINARY_WRAPPER(BitXor, _VAR_*)
VAR_BINARY_WRAPPER(IsEqual, bool)
VAR_BINARY_WRAPPER(IsNotEqual, bool)
VAR_BINARY_WRAPPER(IsGreater, bool)
VAR_BINARY_WRAPPER(IsGreaterEq, bool)
VAR_BINARY_WRAPPER(IsLess, bool)
VAR_BINARY_WRAPPER(IsLessEq, bool)
#undef VAR_BINARY_WRAPPER

_VAR_* _VAR_::Position() { return Dispatch([&](_Type_* t) { return t->Position(); }); }
void _VAR_::SetPosition(_VAR_* V) { Dispatch([&](_Type_* t) { t->SetPosition(V); }); }
_VAR_* _VAR_::Element() { return Dispatch([&](_Type_* t) { return t->Element(); }); }
bool _VAR_::Eof() { return Dispatch([&](_Type_* t) { return t->Eof(); }); }
void _VAR_::First() { Dispatch([&](_Type_* t) { t->First(); }); }
void _VAR_::Next() { Dispatch([&](_Type_* t) { t->Next(); }); }
void _VAR_::Prev() { Dispatch([&](_Type_* t) { t->Prev(); }); }
void _VAR_::Last() { Dispatch([&](_Type_* t) { t->Last(); }); }

// ---- the value type: construction and helpers ----

_Type_::_Type_() : Methods(std::make_unique<GrafFuncArray>()) {}

_Type_::~_Type_() = default;

_Type_* _Type_::Instance() { return BuiltinTypeObject(BuiltinType::Nil); }

bool _Type_::InitBits(_VAR_* V) const {
    if (NamePerValue || !nameKept_) return false;
    V->Data = nullptr;
    V->TypeName = keptName_;
    return true;
}

void _Type_::InitData() {
    Current->Data = NewData();
    if (NamePerValue) {
        Current->TypeName = GetTypeName();
        return;
    }
    if (!nameKept_) {
        keptName_ = GetTypeName();
        nameKept_ = true;
    }
    assert(keptName_ == GetTypeName() && "a type whose values carry differing names sets NamePerValue");
    Current->TypeName = keptName_;
}

void _Type_::AddMethod(const std::string& Name, MethodCode Code) {
    Methods->Add(Name, NewMethodRef(Code, static_cast<void*>(this)), false);
}

const char* _Type_::DumpTag() const { return "Nil"; }

void _Type_::SetAttribute(const std::string& Name, _VAR_* V) {
    _VAR_* x = Current;
    _VAR_* copy = V ? V->Clone() : NewNilVar();
    LoosenOwnerHold(copy, x);
    SetListItem(&x->MakeAttributes(), platform::Variant::FromString(Name), copy);
}

_VAR_* _Type_::FindAttribute(const std::string& Name) {
    GrafVarArray* attrs = Current->Attributes();
    if (!attrs || !attrs->Locate(Name)) return nullptr;
    return attrs->Current();
}

// ---- the defaults: the Nil value ----

_VAR_* _Type_::Index(_VAR_* Key) {
    _VAR_* x = Current;
    if (!Key) return x;
    _VAR_* attr = FindAttribute(Key->AsStr());
    return attr ? attr : x;
}

_VAR_* _Type_::Slice(_VAR_*, _VAR_*) { return Current; }

void _Type_::SetIndex(_VAR_* Key, _VAR_* V) {
    SetAttribute(Key ? Key->AsStr() : std::string(), V);
}

void _Type_::SetSlice(_VAR_*, _VAR_*, _VAR_*) {}
std::string _Type_::AsStr() { return "Null"; }
void _Type_::SetStr(const std::string&) {}
void* _Type_::NewData() { return nullptr; }
std::string _Type_::GetTypeName() { return "Null"; }
void _Type_::FreeData(void*& Data) { Data = nullptr; }
_VAR_* _Type_::Call(GrafVarArray*) { return Current; }

void _Type_::SetCallName() {
    CallObjectName.clear();
    CallMethodName = "Null";
}

bool _Type_::IsNull() { return true; }
bool _Type_::IsEmpty() { return true; }
void _Type_::CopyData(void*, void*& Destination) { Destination = nullptr; }

void _Type_::ConvertFrom(_Type_* OldType) {
    Current = OldType->Current;
    OldType->FreeData(Current->Data);
    InitData();
}

_VAR_* _Type_::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    const std::string_view n(Name);
    _VAR_* x = Current;
    if (IsSet) {
        if (n == "Position")
            SetPosition(V);
        else
            SetAttribute(Name, V);
        return NewNilVar();
    }
    if (n == "Size") return NewIntVar(Size());
    if (n == "Type") return NewStrVar(x->TypeName.str());
    if (n == "Position") return Position();
    if (n == "EOF") return NewBoolVar(Eof());
    if (n == "Element") return Element();
    if (n == "to_b") return NewBoolVar(AsBool());
    if (n == "to_i") return NewIntVar(AsInt());
    if (n == "to_f") return NewFloatVar(AsFloat());
    if (n == "to_s") return NewStrVar(AsStr());
    if (n == "Inc" || n == "Dec" || n == "Val") {
        VarPtr copy(x->Clone());
        if (n == "Inc")
            copy->Inc();
        else if (n == "Dec")
            copy->Dec();
        return copy.release();
    }
    if (n == "IsNull") return NewBoolVar(IsNull());
    if (n == "Empty") return NewBoolVar(IsEmpty());
    if (MethodRef* m = GetMethod(Name)) return NewFunctionVar(m);
    if (_VAR_* attr = FindAttribute(Name)) return attr;
    return NewNilVar();
}

bool _Type_::HasMember(const std::string& Name) {
    const std::string_view n(Name);
    static const char* const kNames[] = {"Position", "EOF",    "Element", "to_b", "to_i",
                                         "to_f",     "to_s",   "Inc",     "Dec",  "Val",
                                         "IsNull",   "Type",   "Empty",   "Size"};
    for (const char* k : kNames)
        if (n == k) return true;
    if (Methods->Locate(Name)) return true;
    return FindAttribute(Name) != nullptr;
}

int32_t _Type_::Size() { return 0; }
bool _Type_::AsBool() { return false; }
int64_t _Type_::AsInt() { return 0; }
double _Type_::AsFloat() { return 0; }
platform::Variant _Type_::AsVariant() { return platform::Variant::Null(); }
void _Type_::SetBool(bool) {}
void _Type_::SetInt(int64_t) {}
void _Type_::SetFloat(double) {}

void _Type_::SetVariant(const platform::Variant& V) {
    using platform::VarKind;
    if (V.Kind() == VarKind::String)
        SetStr(V.StringValue());
    else if (V.IsFloat())
        SetFloat(V.AsDouble());
    else if (V.Kind() == VarKind::Bool)
        SetBool(V.BoolValue());
    else if (V.IsInteger())
        SetInt(V.IntValue());
    else
        SetStr(V.ToText());
}

_VAR_* _Type_::Inc() { return Current; }
_VAR_* _Type_::Dec() { return Current; }
_VAR_* _Type_::Neg() { return Current; }
_VAR_* _Type_::Not() { return Current; }
_VAR_* _Type_::BitNot() { return Current; }
_VAR_* _Type_::Add(_VAR_*) { return Current; }
_VAR_* _Type_::Sub(_VAR_*) { return Current; }
_VAR_* _Type_::Mul(_VAR_*) { return Current; }
_VAR_* _Type_::Divide(_VAR_*) { return Current; }
_VAR_* _Type_::IntDiv(_VAR_*) { return Current; }
_VAR_* _Type_::Mod(_VAR_*) { return Current; }
_VAR_* _Type_::Shl(_VAR_*) { return Current; }
_VAR_* _Type_::Shr(_VAR_*) { return Current; }

// The truth of Other is its own, taken with Other current; the value is
// retyped only after both truths are known.
_VAR_* _Type_::LogAnd(_VAR_* Other) {
    _VAR_* x = Current;
    const bool a = AsBool();
    const bool b = Other && Other->AsBool();
    return x->SetBoolValue(a && b);
}

_VAR_* _Type_::LogOr(_VAR_* Other) {
    _VAR_* x = Current;
    const bool a = AsBool();
    const bool b = Other && Other->AsBool();
    return x->SetBoolValue(a || b);
}

_VAR_* _Type_::LogXor(_VAR_* Other) {
    _VAR_* x = Current;
    const bool a = AsBool();
    const bool b = Other && Other->AsBool();
    return x->SetBoolValue(a != b);
}

_VAR_* _Type_::BitAnd(_VAR_*) { return Current; }
_VAR_* _Type_::BitOr(_VAR_*) { return Current; }
_VAR_* _Type_::BitXor(_VAR_*) { return Current; }

bool _Type_::IsEqual(_VAR_* Other) { return Other && Current->TypeName == Other->TypeName; }
bool _Type_::IsNotEqual(_VAR_* Other) { return !Other || Current->TypeName != Other->TypeName; }
bool _Type_::IsGreater(_VAR_*) { return true; }
bool _Type_::IsGreaterEq(_VAR_*) { return true; }
bool _Type_::IsLess(_VAR_*) { return false; }
bool _Type_::IsLessEq(_VAR_* Other) { return Other && Current->TypeName == Other->TypeName; }

_VAR_* _Type_::Position() { return Current; }
void _Type_::SetPosition(_VAR_*) {}
_VAR_* _Type_::Element() { return Current; }
bool _Type_::Eof() { return true; }
void _Type_::First() {}
void _Type_::Next() {}
void _Type_::Prev() {}
void _Type_::Last() {}
