// Taking blanks off the ends of a text. Trim and TrimRight take off every
// byte up to 32: the space and the control characters (tab, CR, LF, NUL).
// TrimSpacesAndTabs and TrimSpaces take off only what their names say.
// Bytes from 0x80 up are letters and signs of the code page and always
// stay, the no-break space 0xA0 among them.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// What Trim and TrimRight take off.
inline bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(std::string_view s);
// What Trim keeps, as a view into S.
std::string_view TrimView(std::string_view s);
std::string TrimRight(std::string_view s);
std::string TrimSpacesAndTabs(std::string_view s);
std::string TrimSpaces(std::string_view s);

}  // namespace platform
