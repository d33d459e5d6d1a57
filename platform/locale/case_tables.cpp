/*
 * Builds two 256-entry byte tables for letter case in code page 1251 and answers every per-byte
 * and whole-string conversion from them. Tables() keeps one function-local static, so the tables
 * are built on first use and shared by all callers after that. LowerLatin and UpperLatin skip the
 * tables and change only the ASCII letters.
 */
#include "platform/locale/case_tables.h"

#include <array>

namespace platform {
namespace {

struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    CaseTables() {
        // Every byte starts as its own case, so any byte left out of a pair maps to itself in both
        // directions.
        for (int b = 0; b < 256; ++b) upper[b] = lower[b] = static_cast<unsigned char>(b);
        // Writes only two entries: pair('A', 'a') sets upper['a'] to 'A' and lower['A'] to 'a'.
        auto pair = [this](int up, int low) {
            upper[low] = static_cast<unsigned char>(up);
            lower[up] = static_cast<unsigned char>(low);
        };
        for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
        for (int c = 0xC0; c <= 0xDF; ++c) pair(c, c + 32);  // А..Я / а..я
        static const unsigned char others[][2] = {
            {0xA8, 0xB8},  // Ё ё
            {0x80, 0x90},  // Ђ ђ
            {0x81, 0x83},  // Ѓ ѓ
            {0x8A, 0x9A},  // Љ љ
            {0x8C, 0x9C},  // Њ њ
            {0x8D, 0x9D},  // Ќ ќ
            {0x8E, 0x9E},  // Ћ ћ
            {0x8F, 0x9F},  // Џ џ
            {0xA1, 0xA2},  // Ў ў
            {0xA3, 0xBC},  // Ј ј
            {0xA5, 0xB4},  // Ґ ґ
            {0xAA, 0xBA},  // Є є
            {0xAF, 0xBF},  // Ї ї
            {0xB2, 0xB3},  // І і
            {0xBD, 0xBE},  // Ѕ ѕ
        };
        for (const auto& p : others) pair(p[0], p[1]);
    }
};

const CaseTables& Tables() {
    // Constructed once, on the first call; C++11 makes that initialization thread-safe.
    static const CaseTables tables;
    return tables;
}

}  // namespace

unsigned char UpperCase1251(unsigned char c) { return Tables().upper[c]; }
unsigned char LowerCase1251(unsigned char c) { return Tables().lower[c]; }

std::string Upper1251(std::string s) {
    const auto& t = Tables().upper;
    // The cast to unsigned char keeps bytes from 0x80 up from becoming negative indexes where char
    // is signed.
    for (char& c : s) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return s;
}

std::string Lower1251(std::string s) {
    const auto& t = Tables().lower;
    for (char& c : s) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return s;
}

std::string LowerLatin(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string UpperLatin(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace platform
