/*
 * Keeps an INI file as its list of lines, each with its own line ending, so that Bytes rebuilds
 * the bytes exactly and an edit changes only the lines it touches. Load reads the file and Parse
 * splits it. ReadString and WriteString find a section by its header, then a key among the lines
 * up to the next header. Names are compared after Lower1251, and lines that WriteString adds end
 * in CRLF.
 */
#include "platform/ini/ini_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/locale/case_tables.h"
#include "platform/locale/trim_text.h"

namespace platform {

namespace {

bool SameText(const std::string& a, const std::string& b) {
    return Lower1251(a) == Lower1251(b);
}

// The name of a "[name]" line.
std::optional<std::string> SectionName(const std::string& line) {
    const std::string t = TrimSpacesAndTabs(line);
    if (t.empty() || t[0] != '[') return std::nullopt;
    // Text after the first ']' is ignored. A line like "[name" with no ']' is no header, so
    // FindKey treats it as an ordinary line.
    const size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return TrimSpacesAndTabs(t.substr(1, close - 1));
}

// The key of a "key=value" line.
std::optional<std::string> KeyName(const std::string& line) {
    // The key is what precedes the first '=', so a value may itself hold '='. A line without '='
    // has no key.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return TrimSpacesAndTabs(line.substr(0, eq));
}

}  // namespace

void IniFile::Parse(const std::string& bytes) {
    lines_.clear();
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t lf = bytes.find('\n', pos);
        if (lf == std::string::npos) {
            // A last line with no line feed keeps an empty ending, so Bytes writes none back.
            lines_.push_back({bytes.substr(pos), ""});
            break;
        }
        // The lf > pos test stops an empty line from taking the previous line's '\r'. For example,
        // "a=1\r\nb" gives ("a=1", "\r\n") and ("b", "").
        const bool cr = lf > pos && bytes[lf - 1] == '\r';
        lines_.push_back({bytes.substr(pos, lf - pos - (cr ? 1 : 0)), cr ? "\r\n" : "\n"});
        pos = lf + 1;
    }
}

bool IniFile::Load(const std::string& osPath) {
    // Cleared first, so a failed load leaves no lines.
    lines_.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(osPath, ec)) return false;
    std::ifstream in(osPath, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    Parse(bytes);
    return true;
}

bool IniFile::Save(const std::string& osPath) const {
    std::ofstream out(osPath, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << Bytes();
    out.close();
    return !out.fail();
}

std::string IniFile::Bytes() const {
    std::string s;
    for (const Line& l : lines_) s += l.text + l.end;
    return s;
}

int IniFile::FindSection(const std::string& section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i].text);
        if (name && SameText(*name, section)) return static_cast<int>(i);
    }
    return -1;
}

int IniFile::FindKey(int from, const std::string& key) const {
    // The scan stops at the next header, so a key of a later section never counts for this one.
    for (size_t i = from + 1; i < lines_.size() && !SectionName(lines_[i].text); ++i) {
        const auto name = KeyName(lines_[i].text);
        if (name && SameText(*name, key)) return static_cast<int>(i);
    }
    return -1;
}

int IniFile::SectionEnd(int header) const {
    // One past the last non-blank line, so a new key goes before the blank lines that part
    // sections. It is header + 1 when the section holds none.
    int end = header + 1;
    for (size_t i = header + 1; i < lines_.size() && !SectionName(lines_[i].text); ++i)
        if (!TrimSpacesAndTabs(lines_[i].text).empty()) end = static_cast<int>(i) + 1;
    return end;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    const int header = FindSection(section);
    if (header < 0) return def;
    const int at = FindKey(header, key);
    if (at < 0) return def;
    const std::string& text = lines_[at].text;
    // find succeeds here, since FindKey returns only lines holding '='.
    return TrimSpacesAndTabs(text.substr(text.find('=') + 1));
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const Line line{key + "=" + value, "\r\n"};
    int header = FindSection(section);
    if (header < 0) {
        // A last line without an ending gets CRLF, so the new header starts a line of its own.
        if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = "\r\n";
        lines_.push_back({"[" + section + "]", "\r\n"});
        lines_.push_back(line);
        return;
    }
    const int at = FindKey(header, key);
    if (at >= 0) {
        lines_[at] = line;
        return;
    }
    const int end = SectionEnd(header);
    // end - 1 is at least the header. Without the CRLF, a section whose last line ends the file
    // would be joined to the new line.
    if (lines_[end - 1].end.empty()) lines_[end - 1].end = "\r\n";
    lines_.insert(lines_.begin() + end, line);
}

}  // namespace platform
