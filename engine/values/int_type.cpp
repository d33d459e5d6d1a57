/*
 * Implements the integer type's slots on a 64-bit value reached through ScalarOf on the current
 * value (Current). Binary operators change the left value in place and return it, reading the
 * right operand as an integer first; comparisons go through CompareWith, which takes a Float
 * operand's number instead. Bit indexing, slicing, the byte call and the High member size the
 * value by BitCount, eight bits per significant byte, so 300 counts 16 bits and any negative
 * number 64. The bit cursor is a field of the type object, so walking one integer moves it for
 * all.
 */
#include "engine/values/int_type.h"

#include <functional>
#include <stdexcept>
#include <typeinfo>

#include "engine/columns/excel_columns.h"
#include "engine/errors/script_error.h"
#include "engine/values/float_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "engine/values/scalar_math.h"
#include "engine/values/scalar_storage.h"

namespace {

int64_t& ValueOf(_VAR_* v) { return ScalarOf<int64_t>(v); }

// A missing operand counts as 0, so the operators and comparisons treat a null right side as the
// integer 0.
int64_t OperandInt(_VAR_* v) { return v ? v->AsInt() : 0; }

// X's value becomes OP of it and the operand as an integer (the operand is
// read first); X is the result.
template <class Op>
_VAR_* Combined(_VAR_* x, _VAR_* Other, Op op) {
    const int64_t n = OperandInt(Other);
    ValueOf(x) = op(ValueOf(x), n);
    return x;
}

// True for values whose type is _Float_ or derives from it; a null value or a value with no type
// is not a float operand.
bool IsFloatOperand(const _VAR_* v) {
    if (!v || !v->ValueType) return false;
    // The plain types first: the cast walks the class tree.
    const std::type_info& t = typeid(*v->ValueType);
    if (t == typeid(_Float_)) return true;
    if (t == typeid(_Int_)) return false;
    return dynamic_cast<_Float_*>(v->ValueType) != nullptr;
}

// The width used by bit access: 0 for 0, 8 for 5, 16 for 300, 64 for any negative number.
int BitCount(int64_t x) { return 8 * SignificantByteCount(x); }

// A bit number outside 0..63 reads as off instead of shifting by an out-of-range count.
bool BitAt(int64_t x, int k) {
    return k >= 0 && k < 64 && ((static_cast<uint64_t>(x) >> k) & 1) != 0;
}

// -1 <, 0 ==, 1 >, 2 unordered (a NaN operand).
int CompareWith(int64_t x, _VAR_* Other) {
    // With a Float operand the integer is converted to double and compared as a number; a NaN
    // fails <, > and ==, giving 2, so IsEqual and every ordered comparison answer false and
    // IsNotEqual answers true.
    if (IsFloatOperand(Other)) {
        const double r = Other->AsFloat();
        const double l = static_cast<double>(x);
        if (l < r) return -1;
        if (l > r) return 1;
        return l == r ? 0 : 2;
    }
    const int64_t n = OperandInt(Other);
    return x < n ? -1 : (x > n ? 1 : 0);
}

}  // namespace

std::string ColumnLetters(int32_t N) {
    try {
        return ExcelColName(N);
    } catch (const std::out_of_range& e) {
        RaiseScriptError(e.what());
    }
}

_Int_::_Int_() { DataIsBits = true; }

_Int_* _Int_::Instance() { return static_cast<_Int_*>(BuiltinTypeObject(BuiltinType::Int)); }

const char* _Int_::DumpTag() const { return "Int"; }
std::string _Int_::GetTypeName() { return "Int"; }

void _Int_::SetCallName() {
    CallObjectName.clear();
    CallMethodName = "Int.Byte";
}

// ---- storage and conversions ----

void* _Int_::NewData() { return NewScalarData<int64_t>(); }

void _Int_::FreeData(void*& Data) { FreeScalarData<int64_t>(Data); }

void _Int_::CopyData(void* Source, void*& Destination) { CopyScalarData<int64_t>(Source, Destination); }

// The old value is read before the base conversion replaces the storage, then written into the new
// integer storage; reversing the order would read the new storage.
void _Int_::ConvertFrom(_Type_* OldType) {
    const int64_t v = OldType->AsInt();
    _Type_::ConvertFrom(OldType);
    SetInt(v);
}

std::string _Int_::AsStr() { return std::to_string(ValueOf(Current)); }
// Text that ReadIntegerText rejects stores 0.
void _Int_::SetStr(const std::string& Text) { ValueOf(Current) = ReadIntegerText(Text, 64).value_or(0); }
bool _Int_::AsBool() { return ValueOf(Current) != 0; }
int64_t _Int_::AsInt() { return ValueOf(Current); }
double _Int_::AsFloat() { return static_cast<double>(ValueOf(Current)); }
platform::Variant _Int_::AsVariant() { return platform::Variant::FromInt(ValueOf(Current)); }

void _Int_::SetBool(bool B) {
    if (!B) ValueOf(Current) = 0;
}

void _Int_::SetInt(int64_t I) { ValueOf(Current) = I; }
void _Int_::SetFloat(double X) { ValueOf(Current) = RoundHalfEven(X); }
bool _Int_::IsNull() { return ValueOf(Current) == 0; }
bool _Int_::IsEmpty() { return false; }
// The size in bytes is the significant byte count: 2 for 300, 8 for a negative value.
int32_t _Int_::Size() { return SignificantByteCount(ValueOf(Current)); }

// ---- bit access ----

_VAR_* _Int_::Index(_VAR_* Key) {
    _VAR_* x = Current;
    // The key is resolved against the value's bit width; a resulting bit number outside 0..63
    // reads false through BitAt.
    const int k = ResolveBitNumber(Key, BitCount(ValueOf(x)));
    return NewBoolVar(BitAt(ValueOf(x), k));
}

void _Int_::SetIndex(_VAR_* Key, _VAR_* V) {
    _VAR_* x = Current;
    const int k = ResolveBitNumber(Key, BitCount(ValueOf(x)));
    // The new bit is read from V before the range check, so V is evaluated even when the bit
    // number is out of range and the value then stays unchanged.
    const bool on = V && V->AsBool();
    if (k < 0 || k > 63) return;
    const uint64_t bit = uint64_t{1} << k;
    auto u = static_cast<uint64_t>(ValueOf(x));
    ValueOf(x) = static_cast<int64_t>(on ? (u | bit) : (u & ~bit));
}

namespace {

// Slice bounds as bit numbers; false when one of them names no bit at all
// (a negative bound on 0). The exclusive form lowers the upper bound and
// the flag is cleared.
bool BitBounds(_VAR_* x, int Bits, _VAR_* From, _VAR_* To, int& A, int& B) {
    A = ResolveBitNumber(From, Bits);
    B = ResolveBitNumber(To, Bits);
    const bool exclusive = x->ExclusiveRange;
    // The exclusive flag is cleared on every call, valid bounds or not, so it never carries over
    // to the next slice.
    x->ExclusiveRange = false;
    if (A < 0 || B < 0) return false;
    if (exclusive) --B;
    return true;
}

}  // namespace

_VAR_* _Int_::Slice(_VAR_* From, _VAR_* To) {
    _VAR_* x = Current;
    int a = 0, b = 0;
    // Bounds that name no bit give 0 instead of a slice.
    if (!BitBounds(x, BitCount(ValueOf(x)), From, To, a, b)) return NewIntVar(0);
    return NewIntVar(static_cast<int64_t>(ExtractBits(static_cast<uint64_t>(ValueOf(x)), a, b)));
}

void _Int_::SetSlice(_VAR_* From, _VAR_* To, _VAR_* V) {
    _VAR_* x = Current;
    int a = 0, b = 0;
    const bool named = BitBounds(x, BitCount(ValueOf(x)), From, To, a, b);
    // As in SetIndex, the source is read before the bounds are checked.
    const int64_t source = OperandInt(V);
    if (!named) return;
    ValueOf(x) = static_cast<int64_t>(
        DepositBits(static_cast<uint64_t>(ValueOf(x)), a, b, static_cast<uint64_t>(source)));
}

// ---- operators ----

_VAR_* _Int_::Add(_VAR_* Other) { return Combined(Current, Other, WrapAdd); }
_VAR_* _Int_::Sub(_VAR_* Other) { return Combined(Current, Other, WrapSub); }
_VAR_* _Int_::Mul(_VAR_* Other) { return Combined(Current, Other, WrapMul); }
// Divide and IntDiv both give IntQuotient's integer result; an integer never yields a fraction
// here.
_VAR_* _Int_::Divide(_VAR_* Other) { return Combined(Current, Other, IntQuotient); }
_VAR_* _Int_::IntDiv(_VAR_* Other) { return Divide(Other); }
_VAR_* _Int_::Mod(_VAR_* Other) { return Combined(Current, Other, IntRemainder); }
_VAR_* _Int_::Shl(_VAR_* Other) { return Combined(Current, Other, ShiftLeft); }
_VAR_* _Int_::Shr(_VAR_* Other) { return Combined(Current, Other, ShiftRight); }
_VAR_* _Int_::BitAnd(_VAR_* Other) { return Combined(Current, Other, std::bit_and<int64_t>()); }
_VAR_* _Int_::BitOr(_VAR_* Other) { return Combined(Current, Other, std::bit_or<int64_t>()); }
_VAR_* _Int_::BitXor(_VAR_* Other) { return Combined(Current, Other, std::bit_xor<int64_t>()); }

_VAR_* _Int_::Neg() {
    _VAR_* x = Current;
    ValueOf(x) = WrapNeg(ValueOf(x));
    return x;
}

_VAR_* _Int_::BitNot() {
    _VAR_* x = Current;
    ValueOf(x) = ~ValueOf(x);
    return x;
}

// Logical not: the value is replaced through SetBoolValue with true exactly when it was 0.
_VAR_* _Int_::Not() {
    _VAR_* x = Current;
    return x->SetBoolValue(ValueOf(x) == 0);
}

// Inc and Dec wrap like Add and Sub at the int64 limits instead of failing.
_VAR_* _Int_::Inc() {
    _VAR_* x = Current;
    ValueOf(x) = WrapAdd(ValueOf(x), 1);
    return x;
}

_VAR_* _Int_::Dec() {
    _VAR_* x = Current;
    ValueOf(x) = WrapSub(ValueOf(x), 1);
    return x;
}

// ---- comparisons ----

bool _Int_::IsEqual(_VAR_* Other) {
    _VAR_* x = Current;
    return CompareWith(ValueOf(x), Other) == 0;
}

bool _Int_::IsNotEqual(_VAR_* Other) {
    _VAR_* x = Current;
    return CompareWith(ValueOf(x), Other) != 0;
}

bool _Int_::IsGreater(_VAR_* Other) {
    _VAR_* x = Current;
    return CompareWith(ValueOf(x), Other) == 1;
}

bool _Int_::IsGreaterEq(_VAR_* Other) {
    _VAR_* x = Current;
    const int c = CompareWith(ValueOf(x), Other);
    return c == 0 || c == 1;
}

bool _Int_::IsLess(_VAR_* Other) {
    _VAR_* x = Current;
    return CompareWith(ValueOf(x), Other) == -1;
}

bool _Int_::IsLessEq(_VAR_* Other) {
    _VAR_* x = Current;
    const int c = CompareWith(ValueOf(x), Other);
    return c == 0 || c == -1;
}

// ---- the bit cursor ----

_VAR_* _Int_::Position() { return NewIntVar(Cursor); }

void _Int_::SetPosition(_VAR_* V) {
    // Only the low byte of the operand is kept: 300 sets the cursor to 44, -1 sets 255.
    Cursor = static_cast<uint8_t>(static_cast<uint64_t>(OperandInt(V)) & 0xFF);
}

_VAR_* _Int_::Element() { return NewBoolVar(BitAt(ValueOf(Current), Cursor)); }
// Eof compares the shared cursor with the current value's width, so a cursor left by a wider value
// can already be past the end of a narrower one; for 0 Eof is true at once.
bool _Int_::Eof() { return Cursor >= BitCount(ValueOf(Current)); }
void _Int_::First() { Cursor = 0; }
// On 0 the width is 0 and the cast turns -1 into 255.
void _Int_::Last() { Cursor = static_cast<uint8_t>(BitCount(ValueOf(Current)) - 1); }
// uint8 arithmetic wraps: Next from 255 gives 0 and Prev from 0 gives 255.
void _Int_::Next() { Cursor = static_cast<uint8_t>(Cursor + 1); }
void _Int_::Prev() { Cursor = static_cast<uint8_t>(Cursor - 1); }

// ---- call: one byte ----

_VAR_* _Int_::Call(GrafVarArray* Args) {
    _VAR_* x = Current;
    int64_t i = 0;
    if (Args && Args->Count > 0) {
        VarPtr first(Args->Get(int64_t{0}));
        // Only the low byte of the first argument picks the byte, and no argument picks byte 0.
        // For 0x1234, argument 1 gives 0x12 and argument 0 gives 0x34.
        i = first->AsInt() & 0xFF;
    }
    const int64_t v = ValueOf(x);
    // Bytes beyond the 8 of the value, and beyond its significant ones, are 0.
    if (i >= 8 || i > SignificantByteCount(v)) return NewIntVar(0);
    return NewIntVar(static_cast<int64_t>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF));
}

// ---- members ----

_VAR_* _Int_::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    if (!IsSet) {
        const int64_t v = ValueOf(Current);
        if (Name == "Low") return NewIntVar(0);
        // High is the top bit number, -1 for 0 since its width is 0.
        if (Name == "High") return NewIntVar(BitCount(v) - 1);
        if (Name == "ExCol")
            return NewStrVar(ColumnLetters(static_cast<int32_t>(static_cast<uint32_t>(v))));
    }
    // Setting any member, and reading any other name, go to the base type.
    return _Type_::Member(Name, V, IsSet);
}

bool _Int_::HasMember(const std::string& Name) {
    return Name == "Low" || Name == "High" || Name == "ExCol" || _Type_::HasMember(Name);
}
