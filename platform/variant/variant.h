// The automation variant: the tagged value that crosses from tables, cells
// and query columns into the engine, and that automation calls take and
// return. Text is 8-bit code page 1251.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class AutomationObject;

enum class VarKind : uint8_t {
    Empty,
    Null,
    Int8,
    Int16,
    Int32,
    Int64,
    UInt8,
    UInt16,
    UInt32,
    UInt64,
    Single,
    Double,
    Currency,  // fixed point, scaled by 10000
    Bool,
    Date,      // days since 30 December 1899, the time as the fraction
    String,
    Error,     // an error code (an automation SCODE)
    Object,    // a reference to an automation object
};

class Variant {
public:
    Variant() = default;

    static Variant Null();
    static Variant FromInt(int64_t v, VarKind kind = VarKind::Int64);
    static Variant FromUInt(uint64_t v, VarKind kind = VarKind::UInt64);
    static Variant FromDouble(double v);
    static Variant FromSingle(float v);
    static Variant FromCurrency(int64_t scaled);
    static Variant FromBool(bool v);
    static Variant FromDate(double days);
    static Variant FromString(std::string v);
    static Variant FromError(int32_t code);
    static Variant FromObject(std::shared_ptr<AutomationObject> obj);

    VarKind Kind() const { return kind_; }

    bool IsEmpty() const { return kind_ == VarKind::Empty; }
    bool IsNull() const { return kind_ == VarKind::Null; }
    bool IsSignedInt() const;    // Int8 .. Int64
    bool IsUnsignedInt() const;  // UInt8 .. UInt64
    bool IsInteger() const { return IsSignedInt() || IsUnsignedInt(); }
    bool IsFloat() const;        // Single, Double, Currency
    bool IsNumeric() const { return IsInteger() || IsFloat(); }

    // Raw accessors; each is meaningful for its own kinds only.
    int64_t IntValue() const { return i_; }
    uint64_t UIntValue() const { return static_cast<uint64_t>(i_); }
    double DoubleValue() const { return d_; }   // Single, Double, Date
    int64_t CurrencyScaled() const { return i_; }
    bool BoolValue() const { return i_ != 0; }
    int32_t ErrorCode() const { return static_cast<int32_t>(i_); }
    const std::string& StringValue() const { return s_; }
    const std::shared_ptr<AutomationObject>& ObjectValue() const { return obj_; }

    // Numeric value of any numeric, boolean or date kind as a double
    // (true is -1, as the automation convention has it); 0 otherwise.
    double AsDouble() const;

    // Text of the value. Never throws: Empty, Null, Error and Object give
    // the empty text; numbers use "," as decimal separator; a date prints
    // as "dd.mm.yyyy h:nn:ss", the time left out at exactly midnight.
    std::string ToText() const noexcept;

    // Same kind and same content (texts byte for byte, objects by identity).
    bool operator==(const Variant& other) const;

private:
    VarKind kind_ = VarKind::Empty;
    int64_t i_ = 0;
    double d_ = 0;
    std::string s_;
    std::shared_ptr<AutomationObject> obj_;
};

}  // namespace platform
