/*
 * Converts automation variants to bool, 32-bit integer, double and text. When a kind cannot
 * convert, it raises AutomationError with a message naming the source kind and the target type, or
 * NullValueError when the source is Null. Numeric, Bool, Date, Empty and String variants are
 * convertible. Strings are parsed by the platform's number parser, and other kinds go through the
 * variant's own AsDouble or ToText.
 */
#include "libs/excel/excel_values.h"

#include <cmath>

#include "platform/automation/automation_object.h"
#include "platform/locale/number_text.h"
#include "platform/locale/case_tables.h"

using platform::AutomationError;
using platform::Variant;
using platform::VarKind;

namespace {

// Names each kind for the conversion messages; a kind outside the switch reads as Unknown.
const char* KindName(VarKind k) {
    switch (k) {
        case VarKind::Empty: return "Empty";
        case VarKind::Null: return "Null";
        case VarKind::Int8: return "ShortInt";
        case VarKind::Int16: return "Smallint";
        case VarKind::Int32: return "Integer";
        case VarKind::Int64: return "Int64";
        case VarKind::UInt8: return "Byte";
        case VarKind::UInt16: return "Word";
        case VarKind::UInt32: return "LongWord";
        case VarKind::UInt64: return "UInt64";
        case VarKind::Single: return "Single";
        case VarKind::Double: return "Double";
        case VarKind::Currency: return "Currency";
        case VarKind::Bool: return "Boolean";
        case VarKind::Date: return "Date";
        case VarKind::String: return "String";
        case VarKind::Error: return "Error";
        case VarKind::Object: return "Dispatch";
    }
    return "Unknown";
}

// Null raises the subclass so callers can tell a property with no single value from other failed
// conversions; both carry the same message.
[[noreturn]] void CannotConvert(const Variant& v, const char* to) {
    std::string text = std::string("Could not convert variant of type (") + KindName(v.Kind()) + ") into type (" +
                       to + ")";
    if (v.Kind() == VarKind::Null) throw NullValueError(text);
    throw AutomationError(text);
}

bool Convertible(const Variant& v) {
    return v.IsNumeric() || v.Kind() == VarKind::Bool || v.Kind() == VarKind::Date || v.IsEmpty() ||
           v.Kind() == VarKind::String;
}

// A string the platform parser rejects fails like an unconvertible kind, so "abc" to Double raises
// the message for kind String.
double Number(const Variant& v, const char* to) {
    if (!Convertible(v)) CannotConvert(v, to);
    if (v.Kind() == VarKind::String) {
        auto d = platform::TextToFloat(v.StringValue());
        if (!d) CannotConvert(v, to);
        return *d;
    }
    return v.AsDouble();
}

}  // namespace

// The words True and False are tried before numeric parsing, so "False" gives false, while "0" and
// "2" reach Number and give false and true.
bool VariantToBool(const Variant& v) {
    if (v.Kind() == VarKind::String) {
        const std::string& s = v.StringValue();
        if (platform::SameLatinText(s, "True")) return true;
        if (platform::SameLatinText(s, "False")) return false;
    }
    if (v.Kind() == VarKind::Bool) return v.BoolValue();
    return Number(v, "Boolean") != 0;
}

// Integer kinds are range-checked without passing through double, so a large Int64 is not rounded
// before the check; UInt32 4000000000 raises Overflow.
int32_t VariantToInt(const Variant& v) {
    if (v.IsSignedInt() || v.IsUnsignedInt()) {
        if (v.IsUnsignedInt() ? v.UIntValue() > INT32_MAX : (v.IntValue() < INT32_MIN || v.IntValue() > INT32_MAX))
            throw AutomationError(std::string("Overflow while converting variant of type (") + KindName(v.Kind()) +
                                  ") into type (Integer)");
        return static_cast<int32_t>(v.IntValue());
    }
    // nearbyint follows the current rounding mode; in the default mode 2.5 gives 2 and 3.5 gives
    // 4.
    double d = std::nearbyint(Number(v, "Integer"));
    // The negated test also sends NaN, which compares false both ways, to the overflow error.
    if (!(d >= INT32_MIN && d <= INT32_MAX))
        throw AutomationError(std::string("Overflow while converting variant of type (") + KindName(v.Kind()) +
                              ") into type (Integer)");
    return static_cast<int32_t>(d);
}

double VariantToDouble(const Variant& v) { return Number(v, "Double"); }

std::string VariantToText(const Variant& v) {
    // Strings return unchanged, before the Convertible check.
    if (v.Kind() == VarKind::String) return v.StringValue();
    if (!Convertible(v)) CannotConvert(v, "String");
    return v.ToText();
}
