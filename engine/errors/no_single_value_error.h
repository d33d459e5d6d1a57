// The error of a member read that finds no single value to give, such as a
// setting that differs across the cells of a range. Only the read fails:
// an assignment to the member does not need the old value, so the machine
// goes on with a plain "=" to a member whose read failed so.
#pragma once

#include "engine/errors/script_error.h"

class NoSingleValueError : public ScriptError {
public:
    using ScriptError::ScriptError;
};
