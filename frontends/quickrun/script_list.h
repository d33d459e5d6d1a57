// The entries of the script folder the window lists.
#pragma once

#include <string>
#include <vector>

namespace quickrun {

// The names (1251, with their extension) of every entry of ScriptDir whose
// name ends in ".script" in any letter case: folders and empty files too,
// since the list does not look inside. In byte order of the names.
std::vector<std::string> ListScripts(const std::string& ScriptDir);

}  // namespace quickrun
