// The three paths of "setting.ini" (section "Def"), code page 1251.
#pragma once

#include <string>

namespace frontends {

struct Settings {
    std::string DirectoryPath = "SPRPR";  // the enterprise table without ".dbf"
    std::string ScriptDir = ".";          // the script folder
    std::string ResultDir = ".";          // the folder handed to the scripts for results
};

// Missing file or keys give the defaults.
Settings LoadSettings(const std::string& iniOsPath);
// Writes the three keys, keeping the rest of the file; false when the file
// cannot be written.
bool SaveSettings(const std::string& iniOsPath, const Settings& s);

}  // namespace frontends
