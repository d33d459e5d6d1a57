// Letter case in code page 1251 as the Russian Windows locale has it: Latin
// letters, the Russian letters with Ё/ё, and the other Cyrillic letters of
// the code page that have a case pair. Every other byte is its own case.
#pragma once

#include <string>
#include <string_view>

namespace platform {

unsigned char UpperCase1251(unsigned char c);
unsigned char LowerCase1251(unsigned char c);

std::string Upper1251(std::string s);
std::string Lower1251(std::string s);

// Latin letters only, for words compared "without regard to Latin case"
// (keywords, commands, field and member names); other bytes unchanged.
std::string LowerLatin(std::string s);
std::string UpperLatin(std::string s);
// Inline: late-bound calls compare member names with it many times a second.
inline bool SameLatinText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace platform
