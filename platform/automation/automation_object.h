// Late-bound automation: an object answers calls by member name, as get,
// put or method, with variant arguments and a variant result that may hold
// another object. Member names match without regard to letter case.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/variant/variant.h"

namespace platform {

enum class CallKind { Get, Put, Method };

// Raised by a failing automation call; the message is the platform's text.
class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An object answers by one of two forms of the same call, and overrides
// that one: Dispatch takes the name and the arguments where they are, for
// objects called many times a second; Invoke takes them as owned copies.
// Each form passes the call on to the other by default.
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // For Put the last argument is the value to store.
    virtual Variant Invoke(const std::string& member, CallKind kind, const std::vector<Variant>& args) {
        return Dispatch(member, kind, args);
    }
    virtual Variant Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) {
        return Invoke(std::string(member), kind, std::vector<Variant>(args.begin(), args.end()));
    }
};

}  // namespace platform
