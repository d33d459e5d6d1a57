/*
 * Tests a cell text against a pattern: its first character chooses the test, its second how both
 * texts are normalised, and the rest is the operand.
 */
#include "libs/views/match_condition.h"

#include <cstdint>

#include "platform/locale/case_tables.h"
#include "platform/locale/trim_text.h"

bool MatchCondition(const std::string& Value, const std::string& Pattern) {
    const char op = Pattern.empty() ? '\0' : Pattern[0];
    const char norm = Pattern.size() > 1 ? Pattern[1] : '\0';
    std::string v = Value;
    std::string o = Pattern.size() > 2 ? Pattern.substr(2) : std::string();
    // L and U change only the value's case, and l and u also trim it; R and r lower both texts, r
    // also trimming; T trims both, t only the value; any other character changes nothing.
    switch (norm) {
        case 'L': v = platform::LowerLatin(v); break;
        case 'R':
            v = platform::LowerLatin(v);
            o = platform::LowerLatin(o);
            break;
        case 'T':
            v = platform::Trim(v);
            o = platform::Trim(o);
            break;
        case 'U': v = platform::UpperLatin(v); break;
        case 'l': v = platform::Trim(platform::LowerLatin(v)); break;
        case 'r':
            v = platform::Trim(platform::LowerLatin(v));
            o = platform::Trim(platform::LowerLatin(o));
            break;
        case 't': v = platform::Trim(v); break;
        case 'u': v = platform::Trim(platform::UpperLatin(v)); break;
        default: break;
    }
    const int64_t lv = static_cast<int64_t>(v.size());
    const int64_t lo = static_cast<int64_t>(o.size());
    const size_t found = o.empty() ? std::string::npos : v.find(o);
    // P is the 1-based place of the operand's first occurrence, 0 when absent or empty; "xab" with
    // "ab" gives 2, so '>' holds and '<' (2 < 2) fails.
    const int64_t p = found == std::string::npos ? 0 : static_cast<int64_t>(found) + 1;
    const bool begins = lo <= lv && v.compare(0, o.size(), o) == 0;
    const bool ends = lo <= lv && v.compare(v.size() - o.size(), o.size(), o) == 0;
    switch (op) {
        case '=': return v == o;
        case '!': return v != o;
        case '0': return p == 0;
        case '<': return p < lv - lo + 1;
        case '>': return p > 1;
        case '@': return begins;
        case ']': return !begins;
        case '^': return ends;
        case '[': return !ends;
        default: return p > 0;
    }
}
