// A settings file of "[section]" and "key=value" lines in code page 1251.
// Sections and keys are found without regard to letter case (Latin and
// Cyrillic); writing a key changes its own line only, every other line
// keeps its bytes, and new lines end in CR LF.
#pragma once

#include <string>
#include <vector>

namespace platform {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const std::string& bytes) { Parse(bytes); }

    // Reads the file at an operating-system path; false (and an empty
    // file) when it cannot be read.
    bool Load(const std::string& osPath);
    // Writes the whole file; false when it cannot be written.
    bool Save(const std::string& osPath) const;

    // The value of KEY in SECTION with blanks trimmed; DEF when the key is
    // not there.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Replaces the key's line, or adds it at the end of its section, or
    // adds the section at the end of the file.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

    std::string Bytes() const;

private:
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\r\n", "\n" or "" for a last line without one
    };
    void Parse(const std::string& bytes);
    // The index of the section's header line, or -1.
    int FindSection(const std::string& section) const;
    // The index of the key's line in the section that starts after FROM.
    int FindKey(int from, const std::string& key) const;
    // One past the section's last line that is not blank.
    int SectionEnd(int header) const;

    std::vector<Line> lines_;
};

}  // namespace platform
