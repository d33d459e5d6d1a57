// Text, number and code-page helpers shared by all programs. Texts are
// 8-bit strings (code page 1251 unless said otherwise) and may hold any
// byte, zero included. Positions are 1-based; 0 means "not found".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Ars = std::vector<std::string>;

// The pieces of S between occurrences of Delim, searched from the left; the
// text after the last occurrence is the last piece (so a trailing Delim
// gives a trailing empty piece). One piece when Delim is absent or empty.
Ars SplitString(const std::string& S, const std::string& Delim);
std::string JoinStrings(const Ars& Parts, const std::string& Sep);
void AppendString(Ars& Parts, const std::string& S);
int IndexOfString(const Ars& Parts, const std::string& S);  // -1 when absent

// Adds one unit at position Pos of a number text, carrying to the left.
void IncDecimalAt(std::string& S, uint8_t Pos);

// Fixed-point text: integer part right-aligned in Width, exactly Decimals
// digits after a "." (none at 0 decimals, where the fraction is cut).
// Throws std::range_error for more than 16 decimals or an integer part
// beyond the signed 64-bit range.
std::string FormatFixed(uint8_t Width, uint8_t Decimals, long double X);

// Reads a number with "." (or ",") as decimal point; 0 when not a number.
double StrToFloatDot(const std::string& S);

int LastCharPos(const std::string& S, char Ch);
int LastPos(const std::string& Sub, const std::string& S);
std::string IntToStrZeroPad(uint8_t Width, int64_t Value);
std::string RepeatString(const std::string& S, uint16_t Count);
int64_t IntPower64(uint8_t Exp, int64_t Base);

// Russian letters and the sign "№" between code page 1251 and 866; other
// bytes unchanged (866's byte B9 reads as "№" too).
std::string WinToDos(const std::string& S);
std::string DosToWin(const std::string& S);
