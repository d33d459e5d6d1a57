// Automation values turned into the layer's own types, failing as the
// platform's variant conversions fail: a Null (what a property mixed over
// several cells reads as) converts to nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/automation_object.h"
#include "platform/variant/variant.h"

// The failure of converting a Null: the property has no single value.
class NullValueError : public platform::AutomationError {
public:
    using platform::AutomationError::AutomationError;
};

bool VariantToBool(const platform::Variant& v);
int32_t VariantToInt(const platform::Variant& v);  // numbers rounded half to even
double VariantToDouble(const platform::Variant& v);
std::string VariantToText(const platform::Variant& v);
