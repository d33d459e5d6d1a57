// Binary floating-point formats of compact numeric fields, packed byte by
// byte (little-endian) so that no host layout is relied on: the 4-byte
// IEEE single, the 6-byte 48-bit real, the 8-byte IEEE double and the
// 10-byte x87 extended number.
#pragma once

#include <cstdint>

// Stores X in SIZE bytes (4, 6, 8 or 10) at OUT. False when X lies outside
// the format's range (it is then not stored).
bool EncodeFloat(double X, int Size, uint8_t* Out);
double DecodeFloat(const uint8_t* In, int Size);

// The 48-bit real: byte 0 the exponent biased by 129 (0 means zero), bytes
// 1 to 5 the 39-bit fraction, most significant in byte 5 bits 0 to 6, and
// the sign in bit 7 of byte 5.
bool EncodeReal48(double X, uint8_t* Out);
double DecodeReal48(const uint8_t* In);

// The x87 extended number: a 64-bit significand with explicit integer bit,
// then sign and a 15-bit exponent biased by 16383.
void EncodeExtended(double X, uint8_t* Out);
double DecodeExtended(const uint8_t* In);
