// The maker of the built-in Tree's values, which the program registers in
// the engine's tree maker slot once VarTreeStartup has made the type.
#pragma once

#include <string>

class _VAR_;

// A new temporary Tree value over a new tree store named NAME (its macros
// expanded), without canvas and scroll bars.
_VAR_* MakeTreeStore(const std::string& Name);
