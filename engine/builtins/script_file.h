// Script files as the shell runs them and Include compiles them.
#pragma once

#include <string>

// The text of the script file at PATH (ReadWholeFile). Scripts are code
// page 1251; a text that is valid UTF-8 and holds Cyrillic letters was
// saved by an editor that writes UTF-8, and its Russian texts would come
// out garbled. Such a file is named on standard error with the way to
// convert it, once per file in a process, and is compiled as it stands.
std::string ReadScriptFile(const std::string& path);
