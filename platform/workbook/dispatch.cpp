#include "platform/workbook/dispatch.h"

#include "platform/workbook/names.h"
#include "platform/workbook/objects.h"

namespace platform {

Variant InvokeOn(const Variant& target, const std::string& member, CallKind kind, const std::vector<Variant>& args) {
    if (target.Kind() != VarKind::Object || !target.ObjectValue())
        throw AutomationError("Invalid variant operation");
    return target.ObjectValue()->Invoke(member, kind, args);
}

std::shared_ptr<AutomationObject> CreateAutomationObject(const std::string& progId) {
    if (xlsx::SameMember(progId, "Excel.Application"))
        return std::make_shared<xlsx::ApplicationObject>(std::make_shared<xlsx::AppState>());
    throw AutomationError("Invalid class string");
}

}  // namespace platform
