/*
 * Thin helpers: Trim forwards to the platform trim.
 */
#include "frontends/common/text_bits.h"

#include "platform/locale/trim_text.h"

namespace frontends {

std::string Trim(std::string_view s) { return platform::Trim(s); }

bool StartsWith(std::string_view s, std::string_view prefix) {
    // substr clamps to the length of s, so a prefix longer than s never matches.
    return s.substr(0, prefix.size()) == prefix;
}

std::string FolderPrefix(const std::string& dir) {
    if (dir.empty() || dir.back() == '\\' || dir.back() == '/') return dir;
    return dir + "/";
}

}  // namespace frontends
