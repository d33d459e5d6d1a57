/*
 * Decides whether typed text becomes a number or a date. A coarse character check sends
 * number-like text to TextToFloat, and any other text is tried as a day.month.year date with an
 * optional time. Text that passes the number check but gives no finite value stays text and is
 * never tried as a date; a date always holds a period, so it never passes that check.
 */
#include "platform/workbook/typed_text.h"

#include <cmath>

#include "platform/locale/number_text.h"

namespace platform::xlsx {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1..MAX digits at S[I]; false when there are none or more.
bool Digits(const std::string& s, size_t& i, size_t max, int& out) {
    size_t start = i;
    out = 0;
    while (i < s.size() && IsDigit(s[i]) && i - start < max) out = out * 10 + (s[i++] - '0');
    // The loop stops after MAX digits, and this check then fails when another digit follows: with
    // MAX 2, "123" reads 12, stops at '3' and is refused rather than split.
    return i > start && (i == s.size() || !IsDigit(s[i]));
}

bool Expect(const std::string& s, size_t& i, char c) {
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
}

// Day and month take one or two digits and the year exactly four; a date EncodeDate refuses gives
// no value.
std::optional<double> DateOf(const std::string& s) {
    size_t i = 0;
    int d, m, y;
    if (!Digits(s, i, 2, d) || !Expect(s, i, '.') || !Digits(s, i, 2, m) || !Expect(s, i, '.')) return std::nullopt;
    size_t yearStart = i;
    if (!Digits(s, i, 4, y) || i - yearStart != 4) return std::nullopt;
    std::optional<double> date = EncodeDate(y, m, d);
    if (!date) return std::nullopt;
    // A date alone ends here; otherwise one space and h:mm, with an optional :ss, must make up the
    // rest of the text.
    if (i == s.size()) return date;
    int h, mi, sec = 0;
    if (!Expect(s, i, ' ') || !Digits(s, i, 2, h) || !Expect(s, i, ':') || !Digits(s, i, 2, mi)) return std::nullopt;
    if (i < s.size() && (!Expect(s, i, ':') || !Digits(s, i, 2, sec))) return std::nullopt;
    // The time adds its fraction of a day: "1.2.2025 9:30" adds (9*3600 + 30*60) / 86400 = 34200 /
    // 86400, about 0.3958.
    if (i != s.size() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
    return *date + (h * 3600 + mi * 60 + sec) / 86400.0;
}

// Only a filter: it refuses any period, so dates fall through to DateOf, but lets through strings
// such as "1-2", which TextToFloat then accepts or refuses.
bool LooksNumeric(const std::string& s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // A first digit is required, so "+" or ",5" stays text; "0" and "0,5" still pass the zero
    // check below, which refuses only a digit right after the zero.
    if (i >= s.size() || !IsDigit(s[i])) return false;
    // A leading zero of a longer whole part: a code, not a number.
    if (s[i] == '0' && i + 1 < s.size() && IsDigit(s[i + 1])) return false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (!IsDigit(c) && c != ',' && c != 'E' && c != 'e' && c != '-' && c != '+') return false;
    }
    return true;
}

}  // namespace

std::optional<Variant> TypedText(const std::string& text) {
    if (LooksNumeric(text)) {
        std::optional<double> n = TextToFloat(text);
        if (n && std::isfinite(*n)) return Variant::FromDouble(*n);
        return std::nullopt;
    }
    if (std::optional<double> d = DateOf(text)) return Variant::FromDate(*d);
    return std::nullopt;
}

}  // namespace platform::xlsx
