/*
 * Builds and reads the automation variant. Each factory sets the kind tag and stores the value in
 * one field: integers, booleans, currency and error codes in i_, floating and date values in d_,
 * text in s_ and objects in obj_. The readers choose the field by the kind. AsDouble and ToText
 * convert the value, and equality compares only the field that the kind uses.
 */
#include "platform/variant/variant.h"

#include "platform/locale/number_text.h"

namespace platform {

Variant Variant::Null() {
    Variant v;
    v.kind_ = VarKind::Null;
    return v;
}

Variant Variant::FromInt(int64_t x, VarKind kind) {
    Variant v;
    v.kind_ = kind;
    v.i_ = x;
    return v;
}

Variant Variant::FromUInt(uint64_t x, VarKind kind) {
    Variant v;
    v.kind_ = kind;
    // The bits are kept as they are and UIntValue casts them back, so the largest UInt64 is held
    // as -1 in i_ and reads back unchanged.
    v.i_ = static_cast<int64_t>(x);
    return v;
}

Variant Variant::FromDouble(double x) {
    Variant v;
    v.kind_ = VarKind::Double;
    v.d_ = x;
    return v;
}

Variant Variant::FromSingle(float x) {
    Variant v;
    v.kind_ = VarKind::Single;
    // Single is widened into the same d_ that Double uses, so both read and print the same way.
    v.d_ = x;
    return v;
}

Variant Variant::FromCurrency(int64_t scaled) {
    Variant v;
    v.kind_ = VarKind::Currency;
    v.i_ = scaled;
    return v;
}

Variant Variant::FromBool(bool x) {
    Variant v;
    v.kind_ = VarKind::Bool;
    // Stored as 1 or 0, while AsDouble still reads true as -1.
    v.i_ = x ? 1 : 0;
    return v;
}

Variant Variant::FromDate(double days) {
    Variant v;
    v.kind_ = VarKind::Date;
    v.d_ = days;
    return v;
}

Variant Variant::FromString(std::string x) {
    Variant v;
    v.kind_ = VarKind::String;
    v.s_ = std::move(x);
    return v;
}

Variant Variant::FromError(int32_t code) {
    Variant v;
    v.kind_ = VarKind::Error;
    v.i_ = code;
    return v;
}

Variant Variant::FromObject(std::shared_ptr<AutomationObject> obj) {
    Variant v;
    v.kind_ = VarKind::Object;
    v.obj_ = std::move(obj);
    return v;
}

bool Variant::IsSignedInt() const {
    return kind_ == VarKind::Int8 || kind_ == VarKind::Int16 || kind_ == VarKind::Int32 ||
           kind_ == VarKind::Int64;
}

bool Variant::IsUnsignedInt() const {
    return kind_ == VarKind::UInt8 || kind_ == VarKind::UInt16 || kind_ == VarKind::UInt32 ||
           kind_ == VarKind::UInt64;
}

bool Variant::IsFloat() const {
    return kind_ == VarKind::Single || kind_ == VarKind::Double || kind_ == VarKind::Currency;
}

double Variant::AsDouble() const {
    if (IsSignedInt()) return static_cast<double>(i_);
    if (IsUnsignedInt()) return static_cast<double>(UIntValue());
    switch (kind_) {
        case VarKind::Single:
        case VarKind::Double:
        case VarKind::Date: return d_;
        // Scaled back: a currency stored as 12345 reads as 1.2345.
        case VarKind::Currency: return static_cast<double>(i_) / 10000.0;
        case VarKind::Bool: return i_ ? -1.0 : 0.0;
        default: return 0;
    }
}

std::string Variant::ToText() const noexcept {
    try {
        if (IsSignedInt()) return std::to_string(i_);
        if (IsUnsignedInt()) return std::to_string(UIntValue());
        switch (kind_) {
            case VarKind::Single:
            case VarKind::Double: return FloatToText(d_);
            // Currency keeps its value in i_, so it must go through AsDouble; formatting d_ would
            // print 0.
            case VarKind::Currency: return FloatToText(AsDouble());
            case VarKind::Bool: return i_ ? "True" : "False";
            case VarKind::Date: return DateTimeToText(d_);
            case VarKind::String: return s_;
            default: return std::string();
        }
    } catch (...) {
        // Turning a variant into text is one of the fallbacks that end an
        // error quietly: a text that cannot be made (no memory for it)
        // reads as the empty text, as the header promises.
        return std::string();
    }
}

bool Variant::operator==(const Variant& o) const {
    // Kinds must match first: an Int32 1 and an Int64 1, or a Single and a Double of one value,
    // are unequal.
    if (kind_ != o.kind_) return false;
    switch (kind_) {
        case VarKind::Empty:
        case VarKind::Null: return true;
        case VarKind::Single:
        case VarKind::Double:
        case VarKind::Date: return d_ == o.d_;
        case VarKind::String: return s_ == o.s_;
        case VarKind::Object: return obj_ == o.obj_;
        // Integers, currency, Bool and Error all keep their value in i_.
        default: return i_ == o.i_;
    }
}

}  // namespace platform
