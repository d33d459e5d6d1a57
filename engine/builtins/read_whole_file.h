// Reading a whole file into one 8-bit text, for the shell and for included
// scripts.
#pragma once

#include <string>

// The bytes of the file at PATH (code page 1251, "\" or "/" separators).
// A file that cannot be opened or read raises a ScriptError naming it.
std::string ReadWholeFile(const std::string& path);
