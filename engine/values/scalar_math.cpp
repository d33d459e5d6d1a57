/*
 * Carries out the integer and text arithmetic the value types share: reading integer texts of 32
 * or 64 bits, rounding floats half to even, division with its zero and -1 cases, the language's
 * shift counts, bit numbers and bit ranges, and the text length limit. Every error goes through
 * RaiseScriptError with a fixed or a built message. The functions keep no state and may be called
 * in any order.
 */
#include "engine/values/scalar_math.h"

#include <cmath>
#include <limits>

#include "engine/errors/script_error.h"
#include "engine/values/var.h"

// Each raiser passes its fixed text, so the raised messages match the constants exactly.
void RaiseDivisionByZero() { RaiseScriptError(kDivisionByZeroText); }
void RaiseFloatDivisionByZero() { RaiseScriptError(kFloatDivisionByZeroText); }
void RaiseInvalidFloatOperation() { RaiseScriptError(kInvalidFloatOperationText); }

namespace {

// -1 marks a byte that is not a hexadecimal digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<int64_t> ReadIntegerText(const std::string& Text, int Bits) {
    const std::size_t n = Text.size();
    std::size_t i = 0;
    while (i < n && Text[i] == ' ') ++i;
    bool negative = false;
    // Only one sign is read; a blank after it is met later as an invalid digit and the text has no
    // value.
    if (i < n && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';

    bool hex = false;
    // "0x" is tested before the one-byte prefixes, so "0x1F" reads as hexadecimal while "0" alone
    // stays decimal 0.
    if (i + 1 < n && Text[i] == '0' && (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    } else if (i < n && (Text[i] == '$' || Text[i] == 'x' || Text[i] == 'X')) {
        hex = true;
        ++i;
    }
    // A sign or prefix with no digits after it, or an all-blank text, has no value.
    if (i == n) return std::nullopt;

    const uint64_t patternMax = Bits >= 64 ? std::numeric_limits<uint64_t>::max()
                                           : (uint64_t{1} << Bits) - 1;
    uint64_t v = 0;
    if (hex) {
        for (; i < n; ++i) {
            const int d = HexValue(Text[i]);
            if (d < 0) return std::nullopt;
            // Refuses a digit that would push the pattern past Bits bits: at 32 bits "$123456789"
            // is refused at its ninth digit.
            if (v > (patternMax >> 4)) return std::nullopt;
            v = (v << 4) | static_cast<uint64_t>(d);
        }
        // The pattern read as a signed number of the width.
        int64_t s = Bits >= 64 ? static_cast<int64_t>(v)
                               : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v)));
        // A minus sign negates the pattern with wrapping: "-$1" is -1, and "-$FFFFFFFF" at 32 bits
        // is 1.
        return negative ? WrapNeg(s) : s;
    }
    // Decimal: the magnitude may reach 2^(Bits-1) for a negative number.
    const uint64_t limit = (uint64_t{1} << (Bits - 1)) - (negative ? 0 : 1);
    // The limit is 2^(Bits-1) - 1 for a positive number and 2^(Bits-1) for a negative one: at 32
    // bits "2147483648" is refused and "-2147483648" is read.
    for (; i < n; ++i) {
        const char c = Text[i];
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Rearranged so it cannot overflow: v * 10 + d stays within limit exactly when v <= (limit
        // - d) / 10.
        if (v > (limit - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    // Negating in unsigned form lets the magnitude 2^63 become the smallest 64-bit integer.
    return negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

int64_t RoundHalfEven(double X) {
    if (std::isnan(X)) return 0;
    // 2^63 is exact as a double; everything at or above it does not fit.
    if (X >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    // -2^63 itself fits, so only numbers below it are clamped.
    if (X < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    const double r = std::nearbyint(X);  // the default mode: to nearest, ties to even
    if (r >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(r);
}

int64_t IntQuotient(int64_t X, int64_t N) {
    if (N == 0) RaiseDivisionByZero();
    // X / -1 is done as a wrapping negation because dividing the smallest integer by -1 is
    // undefined in C++.
    if (N == -1) return WrapNeg(X);
    return X / N;
}

int64_t IntRemainder(int64_t X, int64_t N) {
    if (N == 0) RaiseDivisionByZero();
    // The remainder by -1 is 0 for every X, so no division is done.
    if (N == -1) return 0;
    return X % N;
}

namespace {

// The shift count of the language, or -1 for "the result is 0".
int ShiftCount(int64_t N) {
    // Only the low byte of N counts: N = 300 gives 44, and N = -1 gives 255 and thus a shift of
    // 31.
    const int c = static_cast<int>(static_cast<uint64_t>(N) & 0xFF);
    if (c < 64) return c;
    if (c < 128) return -1;
    return c % 32;
}

}  // namespace

int64_t ShiftLeft(int64_t X, int64_t N) {
    const int c = ShiftCount(N);
    // Shifting the unsigned pattern keeps a negative X defined and makes ShiftRight bring zeros
    // in.
    return c < 0 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(X) << c);
}

int64_t ShiftRight(int64_t X, int64_t N) {
    const int c = ShiftCount(N);
    return c < 0 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(X) >> c);
}

int ResolveBitNumber(_VAR_* Key, int BitCount) {
    // A null key counts as bit 0.
    int64_t k = Key ? static_cast<int32_t>(static_cast<uint32_t>(Key->AsInt())) : 0;
    if (k < 0) {
        if (BitCount <= 0) return -1;
        // The same as adding BitCount until k is not negative.
        k %= BitCount;
        // Example: k = -3 with BitCount 8 gives -3 % 8 = -3, then 5.
        if (k < 0) k += BitCount;
    }
    // Example: a key of 260 gives bit 4.
    return static_cast<int>(k & 0xFF);
}

uint64_t ExtractBits(uint64_t Pattern, int A, int B) {
    // A range starting outside 0..63 or reversed gives 0; an upper bound past 63 is cut to 63.
    if (A < 0 || A > 63 || B < A) return 0;
    if (B > 63) B = 63;
    const int width = B - A + 1;
    // The full-width case is separate because shifting a 64-bit value by 64 is undefined.
    const uint64_t mask = width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
    return (Pattern >> A) & mask;
}

uint64_t DepositBits(uint64_t Pattern, int A, int B, uint64_t Source) {
    if (A < 0 || A > 63) return Pattern;
    if (B < A || B > 63) B = 63;
    const int width = B - A + 1;
    const uint64_t mask = (width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1) << A;
    // Example: Pattern 0xFF, A = 4, B = 7 and Source 0 give 0x0F; bits of Source above the width
    // are dropped by the mask.
    return (Pattern & ~mask) | ((Source << A) & mask);
}

void CheckTextLength(uint64_t Length) {
    // The message carries both numbers, so the log shows how far over the limit the text was.
    if (Length > kMaxTextLength)
        RaiseScriptError("A text of " + std::to_string(Length) +
                         " characters is beyond the limit of " + std::to_string(kMaxTextLength));
}
