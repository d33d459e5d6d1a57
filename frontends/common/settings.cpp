#include "frontends/common/settings.h"

#include "platform/ini/ini_file.h"

namespace frontends {

Settings LoadSettings(const std::string& iniOsPath) {
    platform::IniFile ini;
    ini.Load(iniOsPath);
    Settings d;
    Settings s;
    s.DirectoryPath = ini.ReadString("Def", "SPRPR", d.DirectoryPath);
    s.ScriptDir = ini.ReadString("Def", "Script", d.ScriptDir);
    s.ResultDir = ini.ReadString("Def", "Result", d.ResultDir);
    return s;
}

bool SaveSettings(const std::string& iniOsPath, const Settings& s) {
    platform::IniFile ini;
    ini.Load(iniOsPath);
    ini.WriteString("Def", "SPRPR", s.DirectoryPath);
    ini.WriteString("Def", "Script", s.ScriptDir);
    ini.WriteString("Def", "Result", s.ResultDir);
    return ini.Save(iniOsPath);
}

}  // namespace frontends
