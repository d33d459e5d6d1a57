// What every object of the spreadsheet stand-in shares: its error texts
// and the conversion of call arguments.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation/automation_object.h"
#include "platform/xlsx/names.h"

namespace platform::xlsx {

inline constexpr const char* kBadIndex = "Invalid index";
inline constexpr const char* kTypeMismatch = "Type mismatch";
inline constexpr const char* kBadParamCount = "Invalid number of parameters";
inline constexpr const char* kDisconnected = "The object invoked has disconnected from its clients";

[[noreturn]] void Fail(const std::string& message);
[[noreturn]] void UnknownMember(std::string_view member);
[[noreturn]] void ReadOnly(std::string_view member);

// Fails unless MIN <= count <= MAX.
inline void ArgCount(std::span<const Variant> args, size_t min, size_t max) {
    if (args.size() < min || args.size() > max) Fail(kBadParamCount);
}
// Whether argument I is there and not marked as not given.
bool Given(std::span<const Variant> args, size_t i);

int64_t ToInteger(const Variant& v);  // numbers rounded half to even
double ToNumber(const Variant& v);
bool ToBool(const Variant& v);
std::string ToText(const Variant& v);  // code page 1251

inline Variant Int(int32_t v) { return Variant::FromInt(v, VarKind::Int32); }

}  // namespace platform::xlsx
