// "Регионы"_cp1251: a text of the sources, written in UTF-8, as the code
// page 1251 bytes the system keeps its texts in. The conversion runs while
// compiling, with the table of codepage_tables.h; the result is a
// std::string_view over constant bytes, followed by a zero. A character the
// code page lacks, or malformed UTF-8, stops the build at the literal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/locale/codepage_tables.h"

// The literal reads the bytes the compiler made of the source text: both the
// source and the narrow literals must be UTF-8.
static_assert(sizeof("Ё") == 3 && "Ё"[0] == '\xD0' && "Ё"[1] == '\x81',
              "the sources are read, and narrow literals written, as UTF-8");

namespace platform {
namespace cp1251_literal {

// The UTF-8 bytes of a literal, as a template argument (N counts the
// closing zero).
template <size_t N>
struct Utf8Text {
    char bytes[N];
    constexpr Utf8Text(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
    constexpr std::string_view View() const { return {bytes, N - 1}; }
};

// The bytes of TEXT in 1251, into OUT when it is given; the count of them.
// Run only in constant evaluation, where a throw is a compile error that
// names the line of the literal holding the fault.
constexpr size_t Convert(std::string_view text, char* out) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) {
        uint32_t cp = 0;
        if (!codepage::NextUtf8(text, i, cp)) throw "a _cp1251 literal is not valid UTF-8";
        const int b = codepage::ByteOf(cp, codepage::kCp1251High);
        if (b < 0) throw "a _cp1251 literal holds a character code page 1251 lacks";
        if (out != nullptr) out[n] = static_cast<char>(b);
    }
    return n;
}

// One constant array of bytes for each text, with a closing zero after
// them so that data() may go where a C string is asked for.
template <Utf8Text Text>
struct Bytes {
    static constexpr size_t kSize = Convert(Text.View(), nullptr);
    static constexpr std::array<char, kSize + 1> kValue = [] {
        std::array<char, kSize + 1> out{};
        Convert(Text.View(), out.data());
        return out;
    }();
};

}  // namespace cp1251_literal

inline namespace literals {

template <cp1251_literal::Utf8Text Text>
consteval std::string_view operator""_cp1251() {
    using Bytes = cp1251_literal::Bytes<Text>;
    return {Bytes::kValue.data(), Bytes::kSize};
}

}  // namespace literals
}  // namespace platform
