// What the interpreter learns about its own process: its path, its
// arguments in the code page of the engine.
#pragma once

#include <string>

namespace platform {

// The program's own full path in code page 1251 (from /proc/self/exe).
std::string ProgramPath();

// A command-line argument (UTF-8 by the convention of this system) in code
// page 1251; an argument that is not valid UTF-8 passes unchanged.
std::string ArgumentToCp1251(const std::string& arg);

// The current folder in code page 1251, without a trailing separator.
std::string CurrentFolder();

}  // namespace platform
