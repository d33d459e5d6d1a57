#include "platform/locale/trim_text.h"

namespace platform {

namespace {

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' '; }

// S without the bytes IsCut picks at its end, and at its start too when left.
template <bool (*IsCut)(char)>
std::string_view Cut(std::string_view s, bool left) {
    size_t b = 0, e = s.size();
    while (left && b < e && IsCut(s[b])) ++b;
    while (e > b && IsCut(s[e - 1])) --e;
    return s.substr(b, e - b);
}

}  // namespace

std::string Trim(std::string_view s) { return std::string(Cut<IsBlankOrControl>(s, true)); }
std::string_view TrimView(std::string_view s) { return Cut<IsBlankOrControl>(s, true); }
std::string TrimRight(std::string_view s) { return std::string(Cut<IsBlankOrControl>(s, false)); }
std::string TrimSpacesAndTabs(std::string_view s) { return std::string(Cut<IsSpaceOrTab>(s, true)); }
std::string TrimSpaces(std::string_view s) { return std::string(Cut<IsSpace>(s, true)); }

}  // namespace platform
