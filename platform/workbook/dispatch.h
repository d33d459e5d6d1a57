// Late-bound calls on what a variant holds, and the automation objects
// this process can create by programmatic identifier.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation/automation_object.h"

namespace platform {

// The error code that marks an optional argument as not given.
constexpr int32_t kParamNotFound = static_cast<int32_t>(0x80020004u);

[[noreturn]] void FailNoObject();

// Calls MEMBER on the object that TARGET holds; a target that holds no
// object fails with "Invalid variant operation". Inline, so that each
// place that calls has its own guess of which object answers.
inline Variant InvokeOn(const Variant& target, std::string_view member, CallKind kind,
                        std::span<const Variant> args = {}) {
    if (target.Kind() != VarKind::Object || !target.ObjectValue()) FailNoObject();
    return target.ObjectValue()->Dispatch(member, kind, args);
}
// The same, with the arguments listed in braces.
Variant InvokeOn(const Variant& target, std::string_view member, CallKind kind, std::initializer_list<Variant> args);

// "Excel.Application" (letter case aside) gives a new spreadsheet
// application of this process with no workbooks open; anything else fails
// with "Invalid class string". Nothing runs before this call.
std::shared_ptr<AutomationObject> CreateAutomationObject(const std::string& progId);

}  // namespace platform
