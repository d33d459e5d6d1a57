/*
 * Converts doubles to and from comma-separated texts, and automation dates to calendar fields and
 * texts. FloatToText takes correctly rounded digits from std::to_chars in scientific form and
 * places the comma itself. TextToFloat respells the text in the form std::from_chars reads, and
 * turns overflow close to the largest double into that double, so FloatToText's own output of it
 * reads back. Dates go through DaysFromCivil and CivilFromDays, which count from 1970, shifted by
 * kUnixEpochDays. Now builds its value from the local broken-down time.
 */
#include "platform/locale/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace platform {

std::string FloatToText(double x) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
    // Catches -0 as well, so it is written as "0".
    if (x == 0) return "0";

    // d.dddddddddddddde±XX: 15 significant digits, correctly rounded.
    char buf[64];
    // Fourteen digits after the point give 15 significant ones: 12.5 becomes
    // "1.25000000000000e+01".
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    std::string sci(buf, res.ptr);
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    size_t epos = sci.find('e');
    // Reads the signed exponent after 'e': "+01" gives 1.
    int exp10 = std::atoi(sci.c_str() + epos + 1);
    std::string digits;
    for (size_t i = 0; i < epos; ++i)
        if (sci[i] != '.') digits += sci[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out;
    if (negative) out.push_back('-');
    // Worked cases: for 12.5 the digits are "125" and point is 2, so the last branch gives "12,5".
    // For 0.0015, point is -2, which gives "0,0015". For 1200, the digits are "12" and point is 4,
    // which gives "1200".
    int point = exp10 + 1;  // digits before the decimal separator
    // Exponent form when exp10 is 15 or more, or below -4: 1e20 gives digits "1" and the text
    // "1E20".
    if (point > 15 || point < -3) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back(',');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('E');
        out.append(std::to_string(exp10));
    } else if (point <= 0) {
        out.append("0,");
        out.append(static_cast<size_t>(-point), '0');
        out.append(digits);
    } else if (static_cast<size_t>(point) >= digits.size()) {
        out.append(digits);
        out.append(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        out.append(digits, 0, static_cast<size_t>(point));
        out.push_back(',');
        out.append(digits, static_cast<size_t>(point), std::string::npos);
    }
    return out;
}

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

// Whether T, a number too large for a double spelled for from_chars,
// lies below the largest double plus half a unit of its 15th significant
// digit (1,79769313486232E308 and the like). Checked a tenth of it, which
// still fits.
bool WithinLargest(const std::string& t) {
    // Dividing the number by ten keeps it in range. For "1.79769313486232e308" the exponent
    // becomes 307, and the text parses below 1.797693134862325e307.
    std::string tenth = t;
    const size_t e = tenth.find('e');
    if (e == std::string::npos) {
        // With no exponent, appending "e-1" divides by ten.
        tenth += "e-1";
    } else {
        // Skips a '+' after the 'e', because from_chars does not accept one for an integer.
        const size_t digits = tenth.compare(e + 1, 1, "+") == 0 ? e + 2 : e + 1;
        int64_t exponent = 0;
        auto r = std::from_chars(tenth.data() + digits, tenth.data() + tenth.size(), exponent);
        // An exponent that cannot be read, or one above 400, is far past the largest double and is
        // rejected.
        if (r.ec != std::errc() || exponent > 400) return false;
        tenth.replace(e + 1, std::string::npos, std::to_string(exponent - 1));
    }
    double v = 0;
    auto r = std::from_chars(tenth.data(), tenth.data() + tenth.size(), v);
    return r.ec == std::errc() && v < 1.797693134862325e307;
}

}  // namespace

std::optional<double> TextToFloat(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    // An empty or all-space text is not a number.
    if (b == e) return std::nullopt;

    std::string t;  // the same number spelled for from_chars
    size_t i = b;
    bool negative = false;
    // The sign is kept out of T and applied at the end, because from_chars takes no '+'. This also
    // lets overflow yield either signed largest value.
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
    size_t mantissa_digits = 0;
    while (i < e && s[i] >= '0' && s[i] <= '9') t += s[i++], ++mantissa_digits;
    if (i < e && s[i] == ',') {
        t += '.';
        ++i;
        while (i < e && s[i] >= '0' && s[i] <= '9') t += s[i++], ++mantissa_digits;
    }
    // Needs at least one digit on either side of the comma: ",5" and "5," are read, but "," and
    // "-" are not.
    if (mantissa_digits == 0) return std::nullopt;
    if (i < e && (s[i] == 'e' || s[i] == 'E')) {
        t += 'e';
        ++i;
        if (i < e && (s[i] == '+' || s[i] == '-')) t += s[i++];
        size_t exp_digits = 0;
        while (i < e && s[i] >= '0' && s[i] <= '9') t += s[i++], ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    // Any byte left over makes the whole text invalid; "1.5" stops at the '.' here.
    if (i != e) return std::nullopt;

    double v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec == std::errc::invalid_argument || res.ptr != t.data() + t.size())
        return std::nullopt;
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow is not a number, except for the texts that round to the
        // largest number at 15 significant digits, as FloatToText writes
        // it; underflow reads as zero.
        bool huge = t.find("e-") == std::string::npos;
        if (huge) return WithinLargest(t) ? std::optional<double>(negative ? -kLargest : kLargest) : std::nullopt;
        // from_chars leaves V unspecified on underflow, so it is set to zero here.
        v = 0;
    }
    return negative ? -v : v;
}

namespace {

constexpr int64_t kUnixEpochDays = 25569;  // 1970-01-01 as an automation date

// Days since 1970-01-01 for a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day falls at the end of its year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Floors the division for negative years, so each 400-year era of 146097 days starts on a
    // multiple of 400.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 come out as 0; EncodeDate(1970, 1, 1) then gives 25569.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

std::string Pad2(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::optional<double> EncodeDate(int year, int month, int day) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Only years 1 to 9999 are accepted.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
    // February gets 29 days only in leap years: EncodeDate(1900, 2, 29) gives no value.
    int last = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
    if (day > last) return std::nullopt;
    return static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDays);
}

void DecodeDate(double days, int& year, int& month, int& day) {
    // Non-finite values and values beyond three million days give all-zero fields. This also keeps
    // the year within an int.
    if (!std::isfinite(days) || std::fabs(days) > 3e6) {
        year = month = day = 0;
        return;
    }
    // Truncates toward zero, so a negative value takes the day nearer to zero.
    int64_t whole = static_cast<int64_t>(std::trunc(days));
    CivilFromDays(whole - kUnixEpochDays, year, month, day);
}

void DecodeTime(double days, int& hour, int& minute, int& second, int& msec) {
    // The time is taken from the absolute fraction, so negative values still give a time of day.
    double frac = std::isfinite(days) ? std::fabs(days - std::trunc(days)) : 0;
    int64_t ms = std::llround(frac * 86400000.0);
    // Clamps a fraction that rounds up to a whole day, so the result stays at 23:59:59.999 instead
    // of 24:00:00.
    if (ms >= 86400000) ms = 86399999;
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

std::string DateToText(double days) {
    int y, m, d;
    DecodeDate(days, y, m, d);
    std::string year = std::to_string(y);
    while (year.size() < 4) year = "0" + year;
    return Pad2(d) + "." + Pad2(m) + "." + year;
}

std::string TimeToText(double days) {
    int h, mi, s, ms;
    DecodeTime(days, h, mi, s, ms);
    return std::to_string(h) + ":" + Pad2(mi) + ":" + Pad2(s);
}

std::string DateTimeToText(double days) {
    int h, mi, s, ms;
    DecodeTime(days, h, mi, s, ms);
    // Leaves the time out only when it rounds to exactly 00:00:00.000.
    if (h == 0 && mi == 0 && s == 0 && ms == 0) return DateToText(days);
    return DateToText(days) + " " + TimeToText(days);
}

double Today() { return std::trunc(Now()); }

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t t = ts.tv_sec;
    tm local{};
    localtime_r(&t, &local);
    double date = static_cast<double>(
        DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + kUnixEpochDays);
    double secs = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                  static_cast<double>(ts.tv_nsec / 1000000) / 1000.0;
    return date + secs / 86400.0;
}

}  // namespace platform
