// Texts of the tests written in UTF-8, in the code pages the programs
// keep them in.
#pragma once

#include <string>

#include "platform/locale/codepage.h"

namespace testsupport {

inline std::string Cp866(const char* utf8) {
    std::string out;
    platform::Utf8ToCp866(utf8, out);
    return out;
}

inline std::string Cp1251(const char* utf8) {
    std::string out;
    platform::Utf8ToCp1251(utf8, out);
    return out;
}

}  // namespace testsupport
