// Arithmetic shared by the text, boolean, integer and floating-point value
// types: reading integer texts, rounding, wrapping 64-bit arithmetic, the
// shift rule of the language, bit numbers, and the run time's own math
// errors with their fixed message texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class _VAR_;

// Fixed texts of the math errors (they reach the error log).
inline constexpr const char* kDivisionByZeroText = "Division by zero";
inline constexpr const char* kFloatDivisionByZeroText = "Floating point division by zero";
inline constexpr const char* kInvalidFloatOperationText = "Invalid floating point operation";

[[noreturn]] void RaiseDivisionByZero();
[[noreturn]] void RaiseFloatDivisionByZero();
[[noreturn]] void RaiseInvalidFloatOperation();

// An integer text: leading blanks, one sign, then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X". Bits is 32 or 64: a
// decimal number must lie in the signed range of that width; hexadecimal
// digits are a bit pattern of that width (so "$FFFFFFFF" is -1 at 32 bits).
// No value for any other text or a number out of range.
std::optional<int64_t> ReadIntegerText(const std::string& Text, int Bits);

// To the nearest integer, halves to the even neighbour. NaN gives 0;
// numbers beyond the 64-bit range give its nearest end.
int64_t RoundHalfEven(double X);

// Two's complement arithmetic that wraps on overflow.
inline int64_t WrapAdd(int64_t A, int64_t B) {
    return static_cast<int64_t>(static_cast<uint64_t>(A) + static_cast<uint64_t>(B));
}
inline int64_t WrapSub(int64_t A, int64_t B) {
    return static_cast<int64_t>(static_cast<uint64_t>(A) - static_cast<uint64_t>(B));
}
inline int64_t WrapMul(int64_t A, int64_t B) {
    return static_cast<int64_t>(static_cast<uint64_t>(A) * static_cast<uint64_t>(B));
}
inline int64_t WrapNeg(int64_t A) { return static_cast<int64_t>(0 - static_cast<uint64_t>(A)); }

// Quotient truncated toward zero and its remainder (sign of X); a divisor
// of 0 raises the division-by-zero error. The smallest integer divided by
// -1 wraps to itself, with remainder 0.
int64_t IntQuotient(int64_t X, int64_t N);
int64_t IntRemainder(int64_t X, int64_t N);

// The shifts of the language: the count is the low byte c of N; c from 0
// to 63 shifts by c, 64 to 127 gives 0, 128 to 255 shifts by c mod 32.
// ShiftRight is logical (zeros come in from the top).
int64_t ShiftLeft(int64_t X, int64_t N);
int64_t ShiftRight(int64_t X, int64_t N);

// A bit number taken from a key: the low 32 bits of its integer, brought
// into range by adding BitCount while negative, then its low byte (0..255;
// 64 and above name no bit). -1 when a negative number cannot be brought
// into range (BitCount 0): such a key names no bit.
int ResolveBitNumber(_VAR_* Key, int BitCount);

// Bits A..B of Pattern moved down to bit 0 (0 when B < A or A names no
// bit; bits above 63 do not exist).
uint64_t ExtractBits(uint64_t Pattern, int A, int B);
// Bits A..B of Pattern replaced by the bits of Source from bit 0 upward;
// when B < A, every bit from A to 63. Bits above 63 are ignored.
uint64_t DepositBits(uint64_t Pattern, int A, int B, uint64_t Source);

// Longest text a value may grow to; a longer one is refused with a script
// error rather than attempted.
inline constexpr std::size_t kMaxTextLength = std::size_t{1} << 30;
// Raises a script error when a text of Length bytes is not allowed.
void CheckTextLength(uint64_t Length);
