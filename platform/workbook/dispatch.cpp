/*
 * Holds the parts of late-bound calls that are not inline: the failure for a target with no
 * object, InvokeOn with braced arguments, and creation of an application by identifier.
 */
#include "platform/workbook/dispatch.h"

#include "platform/workbook/objects.h"
#include "platform/xlsx/names.h"

namespace platform {

void FailNoObject() { throw AutomationError("Invalid variant operation"); }

Variant InvokeOn(const Variant& target, std::string_view member, CallKind kind, std::initializer_list<Variant> args) {
    return InvokeOn(target, member, kind, std::span<const Variant>(args.begin(), args.size()));
}

std::shared_ptr<AutomationObject> CreateAutomationObject(const std::string& progId) {
    // Each call gives a fresh state, so two applications share no books or clipboard.
    if (xlsx::SameMember(progId, "Excel.Application"))
        return std::make_shared<xlsx::ApplicationObject>(std::make_shared<xlsx::AppState>());
    throw AutomationError("Invalid class string");
}

}  // namespace platform
