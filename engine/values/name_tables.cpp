/*
 * Supplies the value tables, the method tables and the steps that turn a method lookup into a
 * callable value. GetMethod and GetCallTarget record the call's names and callee in the
 * process-wide CallObjectName, CallMethodName and CallTarget, which NewFunctionVar and CallSlot
 * read afterwards, so those reads must follow their lookup before another lookup runs. A
 * GrafVarArray owns its values: each value put in through its Add, AddPositional or SetListItem is
 * taken over, and its free handler releases it. Lookups and walks save and restore the table
 * cursor so a caller's position survives them.
 */
#include "engine/values/name_tables.h"

#include <exception>
#include <stdexcept>

#include "engine/values/literals.h"

std::string CallObjectName;
std::string CallMethodName;
_VAR_* CallTarget = nullptr;

GrafVarArray* GlobalTable = nullptr;
GrafVarArray* ConstsTable = nullptr;
GrafVarArray* SystemTable = nullptr;

// ---- GrafVarArray ----

GrafVarArray::GrafVarArray() { SetHandlers(&OnCreateVar, &OnFreeVar, &OnCompareVar, &OnCopyVar); }

// An empty slot is filled with a value of the base type, owned by the table.
void GrafVarArray::OnCreateVar(void*& slot) { slot = new _VAR_(_Type_::Instance(), false); }

void GrafVarArray::OnFreeVar(void*& slot) {
    if (auto* v = static_cast<_VAR_*>(slot)) v->FreeOwned();
    slot = nullptr;
}

// Two empty slots are equal; an empty and a filled one are not.
bool GrafVarArray::OnCompareVar(void* a, void* b) {
    if (a && b) return static_cast<_VAR_*>(a)->IsEqual(static_cast<_VAR_*>(b));
    return !a && !b;
}

// A copied table owns its own clones of the values.
void* GrafVarArray::OnCopyVar(void*& slot) {
    auto* v = static_cast<_VAR_*>(slot);
    if (!v) return nullptr;
    _VAR_* copy = v->Clone();
    copy->TakeOver();
    return copy;
}

void GrafVarArray::Add(std::string_view Name, _VAR_* Value, bool AtFront) {
    if (Value) Value->TakeOver();
    GrafArray::Add(Name, Value, AtFront);
}

void GrafVarArray::AddPositional(_VAR_* Value) {
    if (Value) Value->TakeOver();
    GrafArray::AddPositional(Value);
}

_VAR_* GrafVarArray::Get(const platform::Variant& Key) {
    SaveCursor();
    void* found = GetByKey(Key);
    RestoreCursor();
    // A found value stays owned by the table; a missing key gives a new Nil temporary instead of
    // null.
    return found ? static_cast<_VAR_*>(found) : NewNilVar();
}

void GrafVarArray::AppendCopies(GrafVarArray& Other) {
    const TGraf* n = Other.Head;
    // Walks exactly Count nodes from Head through Next; each clone is taken over by Add.
    for (int32_t left = Other.Count; left > 0; --left, n = n->Next) {
        auto* v = static_cast<_VAR_*>(n->Value);
        Add(n->Name.view(), v ? v->Clone() : nullptr, false);
    }
}

Ars GrafVarArray::ToStrings() {
    Ars out;
    SaveCursor();
    const TGraf* n = Head;
    try {
        for (int32_t left = Count; left > 0; --left, n = n->Next)
            out.push_back(n->Value ? static_cast<_VAR_*>(n->Value)->AsStr() : std::string());
    } catch (...) {
        RestoreCursor();
        throw;
    }
    RestoreCursor();
    return out;
}

std::string GrafVarArray::JoinValues(const std::string& Sep) {
    std::string out;
    Ars texts = ToStrings();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out += Sep;
        out += texts[i];
    }
    return out;
}

std::string GrafVarArray::Dump() {
    std::string out;
    const std::size_t size = PrepareDump();
    // PrepareDump's size estimate, when known, saves reallocation while the dump is written.
    if (size != DumpCache::kUnknown) out.reserve(size);
    TextSink sink(out);
    WriteDump(sink);
    return out;
}

std::unique_ptr<GrafArray> GrafVarArray::Clone() { return CloneVars(); }

std::unique_ptr<GrafVarArray> GrafVarArray::CloneVars() {
    SaveCursor();
    auto copy = CloneAs<GrafVarArray>();
    RestoreCursor();
    return copy;
}

void SetListItem(GrafVarArray* Table, const platform::Variant& Key, _VAR_* Value) {
    Table->SaveCursor();
    // GetByKey stops on the node that SetByKey then replaces.
    auto* replaced = static_cast<_VAR_*>(Table->GetByKey(Key));
    // Taken over before storing so the table owns the new value; the old one is freed only after
    // SetByKey, and not when it is the very value stored again.
    if (Value) Value->TakeOver();
    Table->SetByKey(Key, Value);
    if (replaced && replaced != Value) replaced->FreeOwned();
    // A cursor saved on an empty table is none with index -1; putting that
    // back would leave a filled table on which no name can be found. The
    // cursor then stays on the item just stored.
    if (Table->SavedCursor) Table->RestoreCursor();
}

std::string VarTypeTag(const _VAR_* Value) {
    return Value && Value->ValueType ? Value->ValueType->DumpTag() : "Nil";
}

// ---- GrafFuncArray ----

namespace {

void OnCreateRef(void*& slot) { slot = new MethodRef; }

void OnFreeRef(void*& slot) {
    delete static_cast<MethodRef*>(slot);
    slot = nullptr;
}

bool OnCompareRef(void* a, void* b) {
    auto* x = static_cast<MethodRef*>(a);
    auto* y = static_cast<MethodRef*>(b);
    // Two null refs are equal and a null ref equals no other; otherwise equal means the same code
    // and the same data.
    if (!x || !y) return x == y;
    return x->Code == y->Code && x->Data == y->Data;
}

void* OnCopyRef(void*& slot) {
    auto* r = static_cast<MethodRef*>(slot);
    return r ? new MethodRef(*r) : nullptr;
}

}  // namespace

GrafFuncArray::GrafFuncArray() { SetHandlers(&OnCreateRef, &OnFreeRef, &OnCompareRef, &OnCopyRef); }

MethodRef* GrafFuncArray::Get(const platform::Variant& Key) {
    return static_cast<MethodRef*>(GetByKey(Key));
}

std::unique_ptr<GrafArray> GrafFuncArray::Clone() { return CloneAs<GrafFuncArray>(); }

// ---- methods as values, calls ----

MethodRef* NewMethodRef(MethodCode Code, void* Data) { return new MethodRef{Code, Data}; }

MethodRef* _Type_::GetMethod(const std::string& Name) {
    // A name not found leaves the call names and CallTarget as they were.
    if (!Methods->Locate(Name)) return nullptr;
    // SetCallName runs first and may set both names; CallMethodName is then overwritten with the
    // found name.
    SetCallName();
    CallMethodName = Name;
    CallTarget = Current;
    return static_cast<MethodRef*>(Methods->CurrentValue());
}

FunctionOwner::~FunctionOwner() {
    // Only an owner that this record took over is freed, and only while it is not Gone.
    if (Held && Value && !Gone()) Value->FreeOwned();
}

_VAR_* NewFunctionVar(const MethodRef* Ref) {
    VarPtr v(new _VAR_(RequireBuiltinType(BuiltinType::Function), true));
    auto* d = static_cast<FunctionData*>(v->Data);
    if (!d) throw std::logic_error("the Function type made no storage");
    if (Ref) d->Method = *Ref;
    // The owner is the CallTarget left by the last GetMethod or GetCallTarget. A temporary owner
    // is taken over so the Function value keeps it alive; any other owner is only watched through
    // its life token.
    if (_VAR_* owner = CallTarget) {
        d->Owner = std::make_shared<FunctionOwner>();
        d->Owner->Value = owner;
        d->Owner->Life = owner->LifeToken();
        if (owner->IsTemp()) {
            owner->TakeOver();
            d->Owner->Held = true;
        }
    }
    return v.release();
}

void LoosenOwnerHold(_VAR_* Stored, _VAR_* Container) {
    // Acts only on a Function value whose owner record holds exactly this container and is not
    // gone.
    if (!Stored || !Container || Stored->ValueType != BuiltinTypeObject(BuiltinType::Function)) return;
    auto* d = static_cast<FunctionData*>(Stored->Data);
    if (!d || !d->Owner || !d->Owner->Held || d->Owner->Value != Container || d->Owner->Gone()) return;
    // The replacement watches the same container through a new life token but has Held false, so
    // its destructor never frees the container.
    auto loose = std::make_shared<FunctionOwner>();
    loose->Value = Container;
    loose->Life = Container->LifeToken();
    d->Owner = std::move(loose);
}

namespace {

// The code of a call record: the callee (CallTarget when the record is
// invoked) is made current of its type while the type's Call slot runs.
_VAR_* CallSlot(void* Data, GrafVarArray* Args) {
    auto* type = static_cast<_Type_*>(Data);
    _VAR_* callee = CallTarget;
    // The callee is made current only while it still has the record's type; otherwise the type's
    // Call runs with whatever value is current.
    if (callee && callee->ValueType == type) {
        CurrentGuard g(callee, true);
        return type->Call(Args);
    }
    return type->Call(Args);
}

}  // namespace

std::unique_ptr<MethodRef> _Type_::MakeCallRecord() {
    SetCallName();
    return std::make_unique<MethodRef>(MethodRef{&CallSlot, static_cast<void*>(this)});
}

std::unique_ptr<MethodRef> GetCallTarget(_VAR_* Callee) {
    // CallTarget is set even for a null callee, so a later CallSlot then sees no callee.
    CallTarget = Callee;
    if (!Callee || !Callee->ValueType) return nullptr;
    // The callee is current while MakeCallRecord runs SetCallName.
    CurrentGuard g(Callee);
    return Callee->ValueType->MakeCallRecord();
}

std::unique_ptr<GrafVarArray> VarsToArgList(vv_ar& Values, int32_t High, bool CloneValues,
                                            bool Named) {
    auto list = std::make_unique<GrafVarArray>();
    // Indexes outside Values read as no value.
    auto slot = [&](int32_t i) -> _VAR_* {
        return i >= 0 && static_cast<std::size_t>(i) < Values.size() ? Values[i] : nullptr;
    };
    auto addValue = [&](const std::string& name, int32_t i) {
        _VAR_* v = slot(i);
        if (!v) {
            list->Add(name, nullptr, false);  // a new owned Nil value
        } else if (CloneValues) {
            list->Add(name, v->Clone(), false);
        } else {
            list->Add(name, v, false);
            Values[i] = nullptr;  // the list owns it now
        }
    };
    if (!Named) {
        // Positional names are the list's running count: "0", "1" and so on.
        for (int32_t i = 0; i <= High; ++i) addValue(std::to_string(list->Count), i);
        return list;
    }
    // Named lists take key, value pairs: Values "a", 5, "b" with High 2 gives a = 5 and b = a new
    // Nil, since the last key has no value after it.
    for (int32_t i = 0; i <= High; i += 2) {
        std::string name;
        if (_VAR_* key = slot(i)) {
            name = key->AsStr();
            // The key's slot is cleared and the key released once its text is taken.
            Values[i] = nullptr;
            key->Release();
        } else {
            name = std::to_string(list->Count);
        }
        addValue(name, i + 1 <= High ? i + 1 : -1);
    }
    return list;
}
