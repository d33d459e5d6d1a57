// Names as the spreadsheet program compares them: member names without
// regard to Latin letter case; book and sheet names without regard to
// case, Cyrillic included. Names are held in UTF-8 (the file's form) and
// cross to callers in code page 1251.
#pragma once

#include <string>
#include <string_view>

#include "platform/locale/case_tables.h"

namespace platform::xlsx {

inline bool SameMember(std::string_view a, std::string_view b) { return SameLatinText(a, b); }

// Both names in UTF-8.
bool SameName(const std::string& a, const std::string& b);

std::string ToUtf8(const std::string& text1251);
// ToUtf8 of the last text given, kept for the next call with the same text:
// a script names the same book and sheet in call after call.
class Utf8Memo {
public:
    const std::string& Of(const std::string& text1251) {
        if (text1251 != from_) {
            to_ = ToUtf8(text1251);
            from_ = text1251;
        }
        return to_;
    }

private:
    std::string from_, to_;  // empty texts at first, which agree
};
// Characters outside the code page become "?"; bytes that are not UTF-8
// are kept as they are.
std::string To1251(const std::string& utf8);

// Number of characters of a UTF-8 text.
size_t CharCount(const std::string& utf8);

}  // namespace platform::xlsx
