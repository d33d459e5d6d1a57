// Texts of the tests written in UTF-8, in the code pages the programs
// keep them in.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/locale/codepage.h"

namespace testsupport {

inline std::string Cp866(const char* utf8) {
    std::string out;
    platform::Utf8ToCp866(utf8, out);
    return out;
}

// For texts made while the test runs; a text of the source is written
// "..."_cp1251. A text that is not UTF-8, or holds a character the code
// page lacks, is a fault of the test.
inline std::string Cp1251(const std::string& utf8) {
    std::string out;
    if (!platform::Utf8ToCp1251(utf8, out) || platform::Cp1251ToUtf8(out) != utf8)
        throw std::invalid_argument("not a code page 1251 text: " + utf8);
    return out;
}

}  // namespace testsupport
