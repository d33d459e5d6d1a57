/*
 * Small text helpers. Trim drops bytes of value 32 or less from both ends, and FolderPrefix
 * appends "/" unless the text is empty or already ends in a slash.
 */
#include "frontends/picker/text_bits.h"

namespace picker {

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::string FolderPrefix(const std::string& dir) {
    if (dir.empty() || dir.back() == '\\' || dir.back() == '/') return dir;
    return dir + "/";
}

}  // namespace picker
