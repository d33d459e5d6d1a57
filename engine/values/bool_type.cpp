/*
 * Holds a Boolean value as a single bool in scalar storage and runs every operator on the current
 * value (Current). Each binary operator reduces the right operand to its truth, writes the result
 * back into the left value and returns that same value, so results stay Booleans. Comparisons
 * treat false as less than true.
 */
#include "engine/values/bool_type.h"

#include <cmath>

#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "engine/values/scalar_storage.h"
#include "platform/locale/case_tables.h"

namespace {

bool& ValueOf(_VAR_* v) { return ScalarOf<bool>(v); }

// A null operand counts as false; any other operand gives its own AsBool.
bool TruthOf(_VAR_* v) { return v && v->AsBool(); }

// Applies Op to the value and the right operand's truth; stays a Boolean.
template <class Op>
_VAR_* Combine(_VAR_* x, _VAR_* Other, Op op) {
    const bool b = TruthOf(Other);
    // The result is written into x's storage, so the left operand itself changes rather than
    // getting a new value.
    ValueOf(x) = op(ValueOf(x), b);
    return x;
}

}  // namespace

_Bool_::_Bool_() { DataIsBits = true; }

_Bool_* _Bool_::Instance() { return static_cast<_Bool_*>(BuiltinTypeObject(BuiltinType::Bool)); }

const char* _Bool_::DumpTag() const { return "Bit"; }
std::string _Bool_::GetTypeName() { return "Boolean"; }

void _Bool_::SetCallName() {
    CallObjectName.clear();
    CallMethodName = "Boolean";
}

// ---- storage and conversions ----

void* _Bool_::NewData() { return NewScalarData<bool>(); }

void _Bool_::FreeData(void*& Data) { FreeScalarData<bool>(Data); }

void _Bool_::CopyData(void* Source, void*& Destination) { CopyScalarData<bool>(Source, Destination); }

void _Bool_::ConvertFrom(_Type_* OldType) {
    // The old value has to be read first, because the base conversion replaces the storage it
    // lives in.
    const bool v = OldType->AsBool();
    _Type_::ConvertFrom(OldType);
    SetBool(v);
}

std::string _Bool_::AsStr() { return ValueOf(Current) ? "True" : "False"; }

void _Bool_::SetStr(const std::string& Text) {
    // The match ignores case. For example, "OFF" becomes false, while "Yes" or "2" becomes true.
    const std::string t = platform::LowerLatin(Text);
    ValueOf(Current) =
        !(t.empty() || t == "false" || t == "f" || t == "no" || t == "off" || t == "0");
}

bool _Bool_::AsBool() { return ValueOf(Current); }
int64_t _Bool_::AsInt() { return ValueOf(Current) ? 1 : 0; }
double _Bool_::AsFloat() { return ValueOf(Current) ? 1.0 : 0.0; }
platform::Variant _Bool_::AsVariant() { return platform::Variant::FromBool(ValueOf(Current)); }
void _Bool_::SetBool(bool B) { ValueOf(Current) = B; }
void _Bool_::SetInt(int64_t I) { ValueOf(Current) = I != 0; }
// NaN counts as false, even though NaN != 0 holds.
void _Bool_::SetFloat(double X) { ValueOf(Current) = X != 0 && !std::isnan(X); }
bool _Bool_::IsNull() { return false; }
bool _Bool_::IsEmpty() { return !ValueOf(Current); }
int32_t _Bool_::Size() { return 1; }

// ---- operators ----

_VAR_* _Bool_::Add(_VAR_* Other) { return Combine(Current, Other, [](bool a, bool b) { return a || b; }); }
_VAR_* _Bool_::BitOr(_VAR_* Other) { return Add(Other); }
// Shifts have no meaning for a single bit, so they act as or.
_VAR_* _Bool_::Shl(_VAR_* Other) { return Add(Other); }
_VAR_* _Bool_::Shr(_VAR_* Other) { return Add(Other); }
_VAR_* _Bool_::LogOr(_VAR_* Other) { return Add(Other); }

_VAR_* _Bool_::Mul(_VAR_* Other) { return Combine(Current, Other, [](bool a, bool b) { return a && b; }); }
_VAR_* _Bool_::BitAnd(_VAR_* Other) { return Mul(Other); }
_VAR_* _Bool_::LogAnd(_VAR_* Other) { return Mul(Other); }

_VAR_* _Bool_::Sub(_VAR_* Other) { return Combine(Current, Other, [](bool a, bool b) { return a != b; }); }
_VAR_* _Bool_::BitXor(_VAR_* Other) { return Sub(Other); }
_VAR_* _Bool_::LogXor(_VAR_* Other) { return Sub(Other); }

_VAR_* _Bool_::Divide(_VAR_* Other) {
    // Gives a or not b, which is implication from b to a. For example, false with true gives
    // false, and false with false gives true.
    return Combine(Current, Other, [](bool a, bool b) { return a || !b; });
}

_VAR_* _Bool_::Mod(_VAR_* Other) {
    // Gives not a or b, which is implication from a to b.
    return Combine(Current, Other, [](bool a, bool b) { return !a || b; });
}

_VAR_* _Bool_::IntDiv(_VAR_* Other) {
    // Gives true when both truths agree.
    return Combine(Current, Other, [](bool a, bool b) { return a == b; });
}

_VAR_* _Bool_::Not() {
    _VAR_* x = Current;
    ValueOf(x) = !ValueOf(x);
    return x;
}

_VAR_* _Bool_::Neg() { return Not(); }
_VAR_* _Bool_::BitNot() { return Not(); }
// Each of these unary operators flips the value, so incrementing true gives false.
_VAR_* _Bool_::Inc() { return Not(); }
_VAR_* _Bool_::Dec() { return Not(); }

// ---- comparisons: false below true ----

bool _Bool_::IsEqual(_VAR_* Other) {
    const bool a = ValueOf(Current);
    return a == TruthOf(Other);
}

bool _Bool_::IsNotEqual(_VAR_* Other) {
    const bool a = ValueOf(Current);
    return a != TruthOf(Other);
}

bool _Bool_::IsGreater(_VAR_* Other) {
    const bool a = ValueOf(Current);
    // Only true compared with a false operand is greater.
    return a && !TruthOf(Other);
}

bool _Bool_::IsGreaterEq(_VAR_* Other) {
    const bool a = ValueOf(Current);
    return a || !TruthOf(Other);
}

bool _Bool_::IsLess(_VAR_* Other) {
    const bool a = ValueOf(Current);
    return TruthOf(Other) && !a;
}

bool _Bool_::IsLessEq(_VAR_* Other) {
    const bool a = ValueOf(Current);
    return TruthOf(Other) || !a;
}

// Gives a new Boolean with the same truth, leaving this value unshared.
_VAR_* _Bool_::Element() { return NewBoolVar(ValueOf(Current)); }
