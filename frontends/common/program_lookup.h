// Where the front-ends find the programs they start (`script`,
// `script_dbg`): beside their own executable, then in the current folder,
// never through PATH, where another program of the same name may be.
#pragma once

#include <string>

// The absolute path of the executable file Name in ExeFolder, else in
// CurrentFolder; empty when neither holds one.
std::string FindProgramIn(const std::string& Name, const std::string& ExeFolder, const std::string& CurrentFolder);
// The same with the folder of the running program and the current folder.
std::string FindProgram(const std::string& Name);
