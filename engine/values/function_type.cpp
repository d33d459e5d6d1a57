#include "engine/values/function_type.h"

#include "engine/errors/script_error.h"

_Function_::_Function_() { NamePerValue = true; }

_Function_* _Function_::Instance() {
    return static_cast<_Function_*>(BuiltinTypeObject(BuiltinType::Function));
}

const char* _Function_::DumpTag() const { return "Fnc"; }

std::string _Function_::GetTypeName() {
    if (CallObjectName.empty()) return "System.<" + CallMethodName + ">";
    return "Object[" + CallObjectName + "].<" + CallMethodName + ">";
}

std::string _Function_::AsStr() { return Current->TypeName; }

void* _Function_::NewData() { return new FunctionData; }

// Dropping this copy's hold on the owner; the last hold to go frees an
// owner that it took over.
void _Function_::FreeData(void*& Data) {
    delete static_cast<FunctionData*>(Data);
    Data = nullptr;
}

void _Function_::CopyData(void* Source, void*& Destination) {
    const auto* src = static_cast<const FunctionData*>(Source);
    if (!src) {
        FreeData(Destination);
        return;
    }
    if (!Destination)
        Destination = new FunctionData(*src);
    else
        *static_cast<FunctionData*>(Destination) = *src;
}

FunctionData* _Function_::Self() { return static_cast<FunctionData*>(Current->Data); }

_VAR_* _Function_::Call(GrafVarArray* Args) {
    const FunctionData* d = Self();
    if (!d || !d->Method.Code) return Current;
    // A local copy keeps the owner held while the method runs, even when
    // the method releases this Function value.
    const FunctionData f = *d;
    if (f.Owner && f.Owner->Gone())
        RaiseScriptError("The method " + Current->TypeName +
                         " cannot run: its value no longer exists");
    _VAR_* owner = f.OwnerValue();
    if (!owner) return f.Method.Code(f.Method.Data, Args);
    // The method reads the owner's storage as its own type's: an owner
    // retyped since the method was fetched must not reach it.
    if (static_cast<void*>(owner->ValueType) != f.Method.Data)
        RaiseScriptError("The method " + Current->TypeName +
                         " cannot run: its value is now of type " + owner->TypeName);
    CurrentGuard g(owner);
    return f.Method.Code(f.Method.Data, Args);
}

void _Function_::SetCallName() {}

bool _Function_::IsNull() { return Current->Data == nullptr; }

bool _Function_::IsEmpty() {
    const FunctionData* d = Self();
    return !d || !d->Method.Code;
}
