/*
 * Implements the Float value type, a double kept in the bits of the value's Data field. Each
 * method works on the value in Current and reads and writes its double in place through ValueOf.
 * The other operand is read with AsFloat or AsInt, and a missing operand counts as 0. Arithmetic
 * and comparisons work in double. Integer-like operators first round the number half to even; the
 * binary bitwise operators and the shifts turn the value into an Int, while div, mod and bit-not
 * keep it a Float. Indexing and slicing address the 64 bits of the IEEE pattern.
 */
#include "engine/values/float_type.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/values/int_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "engine/values/scalar_math.h"
#include "engine/values/scalar_storage.h"
#include "platform/locale/number_text.h"

namespace {

// A reference, so assignments through it change the value's stored double directly.
double& ValueOf(_VAR_* v) { return ScalarOf<double>(v); }

double OperandFloat(_VAR_* v) { return v ? v->AsFloat() : 0.0; }
int64_t OperandInt(_VAR_* v) { return v ? v->AsInt() : 0; }

// memcpy copies the bit pattern unchanged: 1.0 gives 0x3FF0000000000000.
uint64_t BitsOf(double x) {
    uint64_t u = 0;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

double FromBits(uint64_t u) {
    double x = 0;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// The text a Float reads from: its first "." is taken for ",".
std::string WithCommaSeparator(std::string Text) {
    // Only the first dot is replaced: "1.5" becomes "1,5", and "1.2.3" becomes "1,2.3", which is
    // then read by TextToFloat's rules.
    const std::size_t dot = Text.find('.');
    if (dot != std::string::npos) Text[dot] = ',';
    return Text;
}

// The member Round: half away from zero on the number as its 15-digit text
// shows it (so a value printed "2,5" rounds to 3). Beyond that text's fixed
// range the number itself is rounded; a result outside the 64-bit range, and
// NaN or an infinity, give 0.
int64_t RoundAwayFromZero(double X) {
    if (!std::isfinite(X)) return 0;
    double y = X;
    // Below 1e15 the number is printed with 15 significant digits and read back, which drops
    // binary noise: 2.4999999999999996 prints as 2.50000000000000e+00, reads back as 2.5, and
    // std::round then gives 3.
    if (std::fabs(X) < 1e15) {
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, X, std::chars_format::scientific, 14);
        std::from_chars(buf, res.ptr, y);
    }
    const double r = std::round(y);
    // Written so that NaN also fails the test; the bounds are -2^63 and 2^63, outside which the
    // cast would be undefined.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return 0;
    return static_cast<int64_t>(r);
}

// The rounded number, as the integer-like operators take it.
int64_t Rounded(_VAR_* x) { return RoundHalfEven(ValueOf(x)); }

}  // namespace

// The double lives in Data itself rather than behind a pointer, which is how
// TextSource::StoredScalar reads it.
_Float_::_Float_() { DataIsBits = true; }

_Float_* _Float_::Instance() { return static_cast<_Float_*>(BuiltinTypeObject(BuiltinType::Float)); }

const char* _Float_::DumpTag() const { return "Flt"; }
std::string _Float_::GetTypeName() { return "Float"; }

void _Float_::SetCallName() {
    CallObjectName.clear();
    CallMethodName = "Float";
}

// ---- storage and conversions ----

void* _Float_::NewData() { return NewScalarData<double>(); }

void _Float_::FreeData(void*& Data) { FreeScalarData<double>(Data); }

void _Float_::CopyData(void* Source, void*& Destination) { CopyScalarData<double>(Source, Destination); }

void _Float_::ConvertFrom(_Type_* OldType) {
    // The number is read through the old type before the base conversion runs, and is stored as
    // the new value afterwards.
    const double v = OldType->AsFloat();
    _Type_::ConvertFrom(OldType);
    SetFloat(v);
}

std::string _Float_::AsStr() { return platform::FloatToText(ValueOf(Current)); }

void _Float_::SetStr(const std::string& Text) {
    // Text that does not parse gives 0.0.
    ValueOf(Current) = platform::TextToFloat(WithCommaSeparator(Text)).value_or(0.0);
}

bool _Float_::AsBool() {
    const double x = ValueOf(Current);
    // NaN counts as false here; IsNull likewise treats NaN as null.
    return x != 0 && !std::isnan(x);
}

int64_t _Float_::AsInt() { return RoundHalfEven(ValueOf(Current)); }
double _Float_::AsFloat() { return ValueOf(Current); }
platform::Variant _Float_::AsVariant() { return platform::Variant::FromDouble(ValueOf(Current)); }

// True keeps the current number; only false sets 0.0.
void _Float_::SetBool(bool B) {
    if (!B) ValueOf(Current) = 0.0;
}

void _Float_::SetInt(int64_t I) { ValueOf(Current) = static_cast<double>(I); }
void _Float_::SetFloat(double X) { ValueOf(Current) = X; }

bool _Float_::IsNull() {
    const double x = ValueOf(Current);
    return x == 0 || std::isnan(x);
}

bool _Float_::IsEmpty() { return false; }
int32_t _Float_::Size() { return 8; }

// ---- bit access on the IEEE pattern ----

_VAR_* _Float_::Index(_VAR_* Key) {
    _VAR_* x = Current;
    // Bit numbers outside 0..63 read as false here and are ignored by SetIndex.
    const int k = ResolveBitNumber(Key, 64);
    return NewBoolVar(k >= 0 && k < 64 && ((BitsOf(ValueOf(x)) >> k) & 1) != 0);
}

void _Float_::SetIndex(_VAR_* Key, _VAR_* V) {
    _VAR_* x = Current;
    const int k = ResolveBitNumber(Key, 64);
    const bool on = V && V->AsBool();
    if (k < 0 || k > 63) return;
    const uint64_t bit = uint64_t{1} << k;
    const uint64_t u = BitsOf(ValueOf(x));
    ValueOf(x) = FromBits(on ? (u | bit) : (u & ~bit));
}

_VAR_* _Float_::Slice(_VAR_* From, _VAR_* To) {
    _VAR_* x = Current;
    const int a = ResolveBitNumber(From, 64);
    int b = ResolveBitNumber(To, 64);
    // An exclusive range lowers the upper bound by one, and the flag is cleared so it does not
    // carry over to a later slice. The extracted bits are read as a double, not as their integer
    // value.
    if (x->ExclusiveRange) --b;
    x->ExclusiveRange = false;
    return NewFloatVar(FromBits(ExtractBits(BitsOf(ValueOf(x)), a, b)));
}

void _Float_::SetSlice(_VAR_* From, _VAR_* To, _VAR_* V) {
    _VAR_* x = Current;
    const int a = ResolveBitNumber(From, 64);
    int b = ResolveBitNumber(To, 64);
    if (x->ExclusiveRange) --b;
    x->ExclusiveRange = false;
    // The source is taken as an integer, and its bits are put into the pattern between A and B.
    const int64_t source = OperandInt(V);
    ValueOf(x) = FromBits(DepositBits(BitsOf(ValueOf(x)), a, b, static_cast<uint64_t>(source)));
}

// ---- operators ----

_VAR_* _Float_::Add(_VAR_* Other) {
    _VAR_* x = Current;
    const double r = OperandFloat(Other);
    ValueOf(x) += r;
    return x;
}

_VAR_* _Float_::Sub(_VAR_* Other) {
    _VAR_* x = Current;
    const double r = OperandFloat(Other);
    ValueOf(x) -= r;
    return x;
}

_VAR_* _Float_::Mul(_VAR_* Other) {
    _VAR_* x = Current;
    const double r = OperandFloat(Other);
    ValueOf(x) *= r;
    return x;
}

_VAR_* _Float_::Divide(_VAR_* Other) {
    _VAR_* x = Current;
    const double r = OperandFloat(Other);
    // A zero divisor with a 0 or NaN dividend goes to RaiseInvalidFloatOperation first; any other
    // dividend goes to RaiseFloatDivisionByZero.
    if (r == 0) {
        const double l = ValueOf(x);
        if (l == 0 || std::isnan(l)) RaiseInvalidFloatOperation();
        RaiseFloatDivisionByZero();
    }
    ValueOf(x) /= r;
    return x;
}

_VAR_* _Float_::IntDiv(_VAR_* Other) {
    _VAR_* x = Current;
    const int64_t n = OperandInt(Other);
    // The value stays a Float: 7.5 div 2 rounds 7.5 half to even, giving 8, and stores 4.0.
    ValueOf(x) = static_cast<double>(IntQuotient(Rounded(x), n));
    return x;
}

_VAR_* _Float_::Mod(_VAR_* Other) {
    _VAR_* x = Current;
    const int64_t n = OperandInt(Other);
    ValueOf(x) = static_cast<double>(IntRemainder(Rounded(x), n));
    return x;
}

_VAR_* _Float_::BitAnd(_VAR_* Other) {
    _VAR_* x = Current;
    const int64_t n = OperandInt(Other);
    // The value becomes an Int: 2.5 & 3 rounds 2.5 to 2, and 2 & 3 gives Int 2.
    return x->SetIntValue(Rounded(x) & n);
}

_VAR_* _Float_::BitOr(_VAR_* Other) {
    _VAR_* x = Current;
    const int64_t n = OperandInt(Other);
    return x->SetIntValue(Rounded(x) | n);
}

_VAR_* _Float_::BitXor(_VAR_* Other) {
    _VAR_* x = Current;
    const int64_t n = OperandInt(Other);
    return x->SetIntValue(Rounded(x) ^ n);
}

_VAR_* _Float_::Shl(_VAR_* Other) {
    _VAR_* x = Current;
    const int64_t n = OperandInt(Other);
    return x->SetIntValue(ShiftLeft(Rounded(x), n));
}

_VAR_* _Float_::Shr(_VAR_* Other) {
    _VAR_* x = Current;
    const int64_t n = OperandInt(Other);
    return x->SetIntValue(ShiftRight(Rounded(x), n));
}

_VAR_* _Float_::Neg() {
    _VAR_* x = Current;
    ValueOf(x) = -ValueOf(x);
    return x;
}

_VAR_* _Float_::BitNot() {
    _VAR_* x = Current;
    // Unlike the binary bitwise operators, this keeps a Float: 2.5 rounds to 2, and ~2 is stored
    // as -3.0.
    ValueOf(x) = static_cast<double>(~Rounded(x));
    return x;
}

_VAR_* _Float_::Not() {
    _VAR_* x = Current;
    // The value becomes a Bool; NaN is not equal to 0, so Not of NaN gives False.
    return x->SetBoolValue(ValueOf(x) == 0);
}

_VAR_* _Float_::Inc() {
    _VAR_* x = Current;
    ValueOf(x) += 1;
    return x;
}

_VAR_* _Float_::Dec() {
    _VAR_* x = Current;
    ValueOf(x) -= 1;
    return x;
}

// ---- comparisons ----

bool _Float_::IsEqual(_VAR_* Other) {
    // IEEE rules apply: NaN is unequal to every operand, itself included.
    _VAR_* x = Current;
    const double r = OperandFloat(Other);
    return ValueOf(x) == r;
}

bool _Float_::IsNotEqual(_VAR_* Other) {
    _VAR_* x = Current;
    const double r = OperandFloat(Other);
    return ValueOf(x) != r;
}

bool _Float_::IsGreater(_VAR_* Other) {
    _VAR_* x = Current;
    const double r = OperandFloat(Other);
    return ValueOf(x) > r;
}

bool _Float_::IsGreaterEq(_VAR_* Other) {
    _VAR_* x = Current;
    const double r = OperandFloat(Other);
    return ValueOf(x) >= r;
}

bool _Float_::IsLess(_VAR_* Other) {
    _VAR_* x = Current;
    const double r = OperandFloat(Other);
    return ValueOf(x) < r;
}

bool _Float_::IsLessEq(_VAR_* Other) {
    _VAR_* x = Current;
    const double r = OperandFloat(Other);
    return ValueOf(x) <= r;
}

// ---- members ----

_VAR_* _Float_::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    // These members are read-only, and setting any name falls to the base. ExCol rounds half to
    // even and keeps the low 32 bits, so 2^32+1 gives the column text of 1. Round differs from
    // AsInt: 2.5 gives 3 here but 2 through AsInt.
    if (!IsSet) {
        const double v = ValueOf(Current);
        if (Name == "Low") return NewIntVar(0);
        if (Name == "High") return NewIntVar(63);
        if (Name == "ExCol")
            return NewStrVar(ColumnLetters(static_cast<int32_t>(static_cast<uint32_t>(RoundHalfEven(v)))));
        if (Name == "Round") return NewIntVar(RoundAwayFromZero(v));
    }
    return _Type_::Member(Name, V, IsSet);
}

// The list must match the names Member answers.
bool _Float_::HasMember(const std::string& Name) {
    return Name == "Low" || Name == "High" || Name == "ExCol" || Name == "Round" ||
           _Type_::HasMember(Name);
}
