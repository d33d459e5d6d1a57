#include "engine/builtins/script_file.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "engine/builtins/read_whole_file.h"
#include "engine/errors/stderr_line.h"
#include "platform/console/console.h"
#include "platform/files/os_path.h"
#include "platform/locale/codepage_tables.h"

namespace {

// The files warned of in this process, by their full path.
std::set<std::string>& Warned() {
    static std::set<std::string> files;
    return files;
}

std::string FullPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::weakly_canonical(platform::OsPath(path), ec);
    return ec ? platform::OsPath(path) : full.string();
}

// PATH with "-1251" before its extension: the name the converted copy
// is suggested under.
std::string ConvertedName(const std::string& path) {
    const std::size_t folder = path.find_last_of("\\/");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (folder != std::string::npos && dot < folder) || dot == folder + 1)
        return path + "-1251";
    return path.substr(0, dot) + "-1251" + path.substr(dot);
}

// Whether TEXT is valid UTF-8 holding at least one Cyrillic letter. A
// Russian word in code page 1251 is never valid UTF-8: its letters are
// bytes that begin a UTF-8 sequence (or are none), never ones that go on.
bool IsUtf8Cyrillic(std::string_view text) {
    bool cyrillic = false;
    for (std::size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        if (!platform::codepage::NextUtf8(text, i, cp)) return false;
        if (cp >= 0x400 && cp <= 0x4FF) cyrillic = true;
    }
    return cyrillic;
}

// The warning for the UTF-8 script file PATH (code page 1251).
std::string Utf8ScriptWarning(const std::string& path) {
    return "Warning: the script \"" + path +
           "\" is saved in UTF-8, but scripts are read in code page 1251, so its Russian texts come out "
           "garbled. Convert it: iconv -f UTF-8 -t CP1251 \"" + path + "\" > \"" + ConvertedName(path) + "\"";
}

}  // namespace

std::string ReadScriptFile(const std::string& path) {
    std::string text = ReadWholeFile(path);
    if (IsUtf8Cyrillic(text) && Warned().insert(FullPath(path)).second)
        WriteStderrLine(Utf8ScriptWarning(path));
    return text;
}
