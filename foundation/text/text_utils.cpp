/*
 * Splits, joins, searches and pads 8-bit texts, formats fixed-point numbers and maps bytes between
 * code pages 1251 and 866. FormatFixed builds the integer part, keeps one decimal more than asked
 * for and rounds on it through IncDecimalAtWide, whose carry runs left through digits, the point
 * and padding blanks. Both code-page maps come from one pair of 256-byte tables built on first
 * use.
 */
#include "foundation/text/text_utils.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "platform/locale/number_text.h"

Ars SplitString(const std::string& S, const std::string& Delim) {
    Ars parts;
    if (Delim.empty()) {
        parts.push_back(S);
        return parts;
    }
    size_t start = 0;
    // Searching resumes after each whole Delim, so matches never overlap: "aaa" split on "aa"
    // gives "" and "a".
    for (size_t hit; (hit = S.find(Delim, start)) != std::string::npos; start = hit + Delim.size())
        parts.push_back(S.substr(start, hit - start));
    parts.push_back(S.substr(start));
    return parts;
}

std::string JoinStrings(const Ars& Parts, const std::string& Sep) {
    std::string out;
    for (size_t i = 0; i < Parts.size(); ++i) {
        if (i > 0) out += Sep;
        out += Parts[i];
    }
    return out;
}

void AppendString(Ars& Parts, const std::string& S) { Parts.push_back(S); }

int IndexOfString(const Ars& Parts, const std::string& S) {
    for (size_t i = 0; i < Parts.size(); ++i)
        if (Parts[i] == S) return static_cast<int>(i);
    return -1;
}

namespace {

// IncDecimalAt on a position of any size; FormatFixed may build texts
// longer than an 8-bit position reaches (a wide field with decimals).
void IncDecimalAtWide(std::string& S, size_t Pos) {
    if (Pos > S.size()) return;  // nothing there to add to
    // Pos is 1-based, naming S[Pos - 1], and the loop moves left while a carry remains. From Pos
    // 4, "9.99" becomes "10.00": both 9s after the point turn to 0, the point is passed, the first
    // 9 turns to 0 and Pos 0 puts a 1 in front.
    for (;;) {
        if (Pos == 0) {
            S.insert(S.begin(), '1');
            return;
        }
        char& c = S[Pos - 1];
        switch (c) {
            // A padding blank takes the carry, so a right-aligned field keeps its width: " 99.9"
            // from Pos 5 becomes "100.0".
            case ' ':
                c = '1';
                return;
            // A carry reaching the sign turns it into 1 and moves the sign one byte left, onto the
            // byte before it or into a new first byte.
            case '-':
                c = '1';
                if (Pos > 1)
                    S[Pos - 2] = '-';
                else
                    S.insert(S.begin(), '-');
                return;
            case '.':
                --Pos;
                break;
            case '9':
                c = '0';
                --Pos;
                break;
            default:
                c = static_cast<char>(c + 1);
                return;
        }
    }
}

}  // namespace

void IncDecimalAt(std::string& S, uint8_t Pos) { IncDecimalAtWide(S, Pos); }

std::string FormatFixed(uint8_t Width, uint8_t Decimals, long double X) {
    if (Decimals > 16)
        throw std::range_error("FormatFixed: " + std::to_string(Decimals) +
                               " decimals asked for, at most 16 are possible");
    const long double whole = std::truncl(X);
    // Both bounds are exact in extended precision.
    if (!(whole >= -9223372036854775808.0L && whole <= 9223372036854775807.0L))
        throw std::range_error("FormatFixed: the integer part of the number does not fit 64 bits");

    const int64_t I = static_cast<int64_t>(whole);
    std::string S = std::to_string(I);
    // to_string of a zero integer part loses the sign of values such as -0.5, so it is put back.
    if (S == "0" && X < 0) S = "-0";
    if (S.size() < Width) S.insert(0, Width - S.size(), ' ');
    if (Decimals == 0) return S;

    // P is 10^(Decimals + 2), at most 10^18, within int64_t. Rounding to Decimals + 2 digits and
    // dividing by 10 leaves Decimals + 1 digits, the last being the extra digit used for rounding
    // below.
    const int64_t P = IntPower64(Decimals + 2, 10);
    int64_t F = static_cast<int64_t>(std::nearbyintl((X - I) * P)) / 10;
    const uint64_t absF = F < 0 ? 0 - static_cast<uint64_t>(F) : static_cast<uint64_t>(F);
    std::string T;
    // A fraction that rounds up to one whole (0.999996 at 3 decimals gives F = 10000 = P / 10)
    // becomes zeros plus a carry into the integer part.
    if (absF == static_cast<uint64_t>(P / 10)) {
        T.assign(Decimals + 1, '0');
        IncDecimalAtWide(S, S.size());
    } else {
        T = std::to_string(absF);
        if (T.size() < size_t(Decimals) + 1) T.insert(0, Decimals + 1 - T.size(), '0');
    }
    S += '.';
    S += T;
    // Half-up rounding on the extra digit, which is then dropped: 1.995 at 2 decimals gives
    // "1.995", the 5 carries through to "2.005" and pop_back leaves "2.00".
    if (S.back() >= '5') IncDecimalAtWide(S, S.size() - 1);
    S.pop_back();
    return S;
}

double StrToFloatDot(const std::string& S) {
    std::string t = S;
    size_t dot = t.find('.');
    // Only the first '.' becomes ',' before platform::TextToFloat reads the text; a failed read
    // gives 0.0.
    if (dot != std::string::npos) t[dot] = ',';
    return platform::TextToFloat(t).value_or(0.0);
}

int LastCharPos(const std::string& S, char Ch) {
    for (size_t i = S.size(); i > 0; --i)
        if (S[i - 1] == Ch) return static_cast<int>(i);
    return 0;
}

int LastPos(const std::string& Sub, const std::string& S) {
    if (Sub.size() > S.size()) return 0;
    // Starts are tried from the rightmost possible one down to 1, so the result is the last match:
    // "ab" in "abab" gives 3, and an empty Sub gives S.size() + 1.
    for (size_t start = S.size() - Sub.size() + 1; start >= 1; --start)
        if (S.compare(start - 1, Sub.size(), Sub) == 0) return static_cast<int>(start);
    return 0;
}

std::string IntToStrZeroPad(uint8_t Width, int64_t Value) {
    std::string s = std::to_string(Value);
    if (s.size() < Width) s.insert(0, Width - s.size(), '0');
    return s;
}

std::string RepeatString(const std::string& S, uint16_t Count) {
    std::string out;
    out.reserve(S.size() * Count);
    for (uint16_t i = 0; i < Count; ++i) out += S;
    return out;
}

int64_t IntPower64(uint8_t Exp, int64_t Base) {
    uint64_t r = 1;  // unsigned, so that overflow wraps instead of being undefined
    for (uint8_t i = 0; i < Exp; ++i) r *= static_cast<uint64_t>(Base);
    return static_cast<int64_t>(r);
}

namespace {

struct CodePageTables {
    std::array<unsigned char, 256> toDos{};
    std::array<unsigned char, 256> toWin{};
    // Both tables start as the identity and each pair call writes both directions, so a paired
    // byte maps there and back while unpaired bytes stay as they are.
    CodePageTables() {
        for (int b = 0; b < 256; ++b) toDos[b] = toWin[b] = static_cast<unsigned char>(b);
        auto pair = [this](int win, int dos) {
            toDos[win] = static_cast<unsigned char>(dos);
            toWin[dos] = static_cast<unsigned char>(win);
        };
        for (int w = 0xC0; w <= 0xEF; ++w) pair(w, w - 0x40);  // А..Я, а..п
        for (int w = 0xF0; w <= 0xFF; ++w) pair(w, w - 0x10);  // р..я
        pair(0xA8, 0xF0);                                      // Ё
        pair(0xB8, 0xF1);                                      // ё
        pair(0xB9, 0xFC);                                      // №
        // Tables written before № was converted hold its 1251 byte there;
        // it still reads as №.
        toWin[0xB9] = 0xB9;
    }
};

const CodePageTables& Tables() {
    static const CodePageTables tables;
    return tables;
}

std::string MapBytes(const std::string& S, const std::array<unsigned char, 256>& map) {
    std::string out = S;
    // Bytes are read as unsigned char so those from 0x80 up index the table correctly; the length
    // and any zero bytes are kept.
    for (char& c : out) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return out;
}

}  // namespace

std::string WinToDos(const std::string& S) { return MapBytes(S, Tables().toDos); }
std::string DosToWin(const std::string& S) { return MapBytes(S, Tables().toWin); }
