/*
 * Loads and saves the three paths of the ini file through ReadIniText, which decides how the
 * file's bytes are read. It drops a UTF-8 mark and refuses text with NUL bytes. Text that has a
 * mark or high bytes is turned into 1251 when it is valid UTF-8 and converts back unchanged; any
 * other bytes are kept as 1251. SaveSettings edits that 1251 text and writes it back in the
 * encoding it was read in.
 */
#include "frontends/common/settings.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ini/ini_file.h"
#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"

using namespace platform::literals;

namespace frontends {

namespace {

const std::string kUtf8Mark = "\xEF\xBB\xBF";

// The file's text in 1251, and how it was written.
struct IniText {
    std::string Text;
    bool Utf8 = false;
    std::string Mark;     // the UTF-8 mark it began with, if any
    std::string Problem;  // why it cannot be read; empty when it can
};

bool HasHighBytes(const std::string& s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// Messages show the absolute path in 1251; the given path is used when it cannot be made absolute
// or converted.
std::string ShownPath(const std::string& osPath) {
    std::error_code ec;
    const std::string path = std::filesystem::absolute(osPath, ec).string();
    std::string shown;
    return platform::Utf8ToCp1251(ec ? osPath : path, shown) ? shown : osPath;
}

IniText ReadIniText(const std::string& osPath) {
    IniText t;
    std::error_code ec;
    // A missing file gives empty text with no problem, so the defaults apply.
    if (!std::filesystem::is_regular_file(osPath, ec)) return t;
    std::ifstream in(osPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.starts_with(kUtf8Mark)) {
        t.Mark = kUtf8Mark;
        bytes.erase(0, kUtf8Mark.size());
    }
    if (bytes.find('\0') != std::string::npos) {
        t.Problem = std::string("Файл настроек "_cp1251) + ShownPath(osPath) +
                    std::string(" не прочитан: он не в кодировке 1251 и не в UTF-8 (возможно, в UTF-16). "
                                "Сохраните его в UTF-8 или в 1251; пока действуют настройки по умолчанию."_cp1251);
        return t;
    }
    std::string text;
    // Pure ASCII is the same in both encodings and stays as read.
    if ((!t.Mark.empty() || HasHighBytes(bytes)) && platform::Utf8ToCp1251(bytes, text)) {
        // Characters 1251 lacks became "?": such a path names no file here.
        if (platform::Cp1251ToUtf8(text) != bytes) {
            t.Problem = std::string("Файл настроек "_cp1251) + ShownPath(osPath) +
                        std::string(" не прочитан: в нём есть знаки, которых нет в кодовой странице 1251. "
                                    "Пока действуют настройки по умолчанию."_cp1251);
            return t;
        }
        t.Utf8 = true;
        t.Text = std::move(text);
    } else {
        // A mark found on bytes that are not valid UTF-8 goes back into the text, so saving keeps
        // it.
        t.Text = t.Mark + bytes;  // not UTF-8 after all: the bytes as they are
        t.Mark.clear();
    }
    return t;
}

}  // namespace

Settings LoadSettings(const std::string& iniOsPath, std::string* Problem) {
    const IniText text = ReadIniText(iniOsPath);
    Settings d;
    if (!text.Problem.empty()) {
        if (Problem != nullptr) *Problem = text.Problem;
        return d;
    }
    const platform::IniFile ini(text.Text);
    Settings s;
    // Each key falls back to its default from d when it is absent.
    s.DirectoryPath = ini.ReadString("Def", "SPRPR", d.DirectoryPath);
    s.ScriptDir = ini.ReadString("Def", "Script", d.ScriptDir);
    s.ResultDir = ini.ReadString("Def", "Result", d.ResultDir);
    return s;
}

bool SaveSettings(const std::string& iniOsPath, const Settings& s) {
    const IniText text = ReadIniText(iniOsPath);
    // A file that cannot be read is never overwritten.
    if (!text.Problem.empty()) return false;
    platform::IniFile ini(text.Text);
    ini.WriteString("Def", "SPRPR", s.DirectoryPath);
    ini.WriteString("Def", "Script", s.ScriptDir);
    ini.WriteString("Def", "Result", s.ResultDir);
    if (!text.Utf8) return ini.Save(iniOsPath);
    // A UTF-8 file is converted back, and its mark, if it had one, is put in front again.
    return platform::IniFile(text.Mark + platform::Cp1251ToUtf8(ini.Bytes())).Save(iniOsPath);
}

}  // namespace frontends
