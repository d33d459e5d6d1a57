/*
 * Raises the errors the spreadsheet objects report and converts call arguments to numbers,
 * integers, booleans and text. Each conversion fails with Type mismatch when no value can be had.
 */
#include "platform/workbook/object_support.h"

#include <cmath>
#include <limits>

#include "platform/locale/number_text.h"
#include "platform/workbook/dispatch.h"

namespace platform::xlsx {

void Fail(const std::string& message) { throw AutomationError(message); }

void UnknownMember(std::string_view member) {
    Fail("Method '" + std::string(member) + "' not supported by automation object");
}

void ReadOnly(std::string_view member) { Fail("Property '" + std::string(member) + "' cannot be set"); }

bool Given(std::span<const Variant> args, size_t i) {
    // An argument counts as not given when it lies past the end or is the Error kParamNotFound,
    // which marks an omitted optional argument.
    return i < args.size() &&
           !(args[i].Kind() == VarKind::Error && args[i].ErrorCode() == kParamNotFound);
}

double ToNumber(const Variant& v) {
    if (v.IsNumeric() || v.Kind() == VarKind::Bool || v.Kind() == VarKind::Date) return v.AsDouble();
    // Empty reads as 0. A string that TextToFloat cannot read, and Null, Error and Object values,
    // fail.
    if (v.IsEmpty()) return 0;
    if (v.Kind() == VarKind::String) {
        if (auto d = TextToFloat(v.StringValue())) return *d;
    }
    Fail(kTypeMismatch);
}

int64_t ToInteger(const Variant& v) {
    if (v.IsSignedInt()) return v.IntValue();
    if (v.IsUnsignedInt()) {
        // Unsigned values above the int64 maximum fail rather than wrap.
        if (v.UIntValue() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) Fail(kTypeMismatch);
        return static_cast<int64_t>(v.UIntValue());
    }
    // nearbyint under the default rounding mode rounds half to even, so 2.5 gives 2. The bound
    // keeps the cast below the int64 maximum (about 9.22e18), and NaN fails the comparison and so
    // fails too.
    double d = std::nearbyint(ToNumber(v));
    if (!(d >= -9.2e18 && d <= 9.2e18)) Fail(kTypeMismatch);
    return static_cast<int64_t>(d);
}

bool ToBool(const Variant& v) {
    if (v.Kind() == VarKind::Bool) return v.BoolValue();
    if (v.IsNumeric()) return v.AsDouble() != 0;
    if (v.IsEmpty()) return false;
    if (v.Kind() == VarKind::String) {
        // "True" and "False" are matched before any number is read, so "1" is true and "0" is
        // false.
        if (SameMember(v.StringValue(), "True")) return true;
        if (SameMember(v.StringValue(), "False")) return false;
        if (auto d = TextToFloat(v.StringValue())) return *d != 0;
    }
    Fail(kTypeMismatch);
}

std::string ToText(const Variant& v) {
    switch (v.Kind()) {
        case VarKind::String: return v.StringValue();
        case VarKind::Null:
        case VarKind::Error:
        case VarKind::Object: Fail(kTypeMismatch);
        // Every other kind goes through Variant::ToText, so Empty gives the empty text.
        default: return v.ToText();
    }
}

}  // namespace platform::xlsx
