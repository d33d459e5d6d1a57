// The three paths of "setting.ini" (section "Def"), code page 1251.
#pragma once

#include <string>

namespace frontends {

struct Settings {
    std::string DirectoryPath = "SPRPR";  // the enterprise table without ".dbf"
    std::string ScriptDir = ".";          // the script folder
    std::string ResultDir = ".";          // the folder handed to the scripts for results
};

// Missing file or keys give the defaults. The file is 1251 text, or UTF-8
// (what editors on Linux save), told apart by its bytes: a UTF-8 mark, or
// non-ASCII bytes that are all valid UTF-8. A file that is neither (NUL
// bytes, as UTF-16 has) or that holds characters 1251 lacks gives the
// defaults, and Problem (when given) the message that names the file
// (1251); Problem is left as it is otherwise.
Settings LoadSettings(const std::string& iniOsPath, std::string* Problem = nullptr);
// Writes the three keys, keeping the rest of the file and its encoding;
// false when the file cannot be written, or cannot be read as LoadSettings
// reads it.
bool SaveSettings(const std::string& iniOsPath, const Settings& s);

}  // namespace frontends
