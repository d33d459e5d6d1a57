// Late-bound automation: an object answers calls by member name, as get,
// put or method, with variant arguments and a variant result that may hold
// another object. Member names match without regard to letter case.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/variant/variant.h"

namespace platform {

enum class CallKind { Get, Put, Method };

// Raised by a failing automation call; the message is the platform's text.
class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An object answers through Dispatch, which takes the name and the
// arguments where they are (objects are called many times a second).
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // For Put the last argument is the value to store.
    virtual Variant Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) = 0;
};

}  // namespace platform
