// Conversions between the 8-bit code pages met inside (1251, 866) and the
// UTF-8 of the boundaries: file names on disk, terminals, XML files.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

std::string Cp1251ToUtf8(const std::string& s);
std::string Cp866ToUtf8(const std::string& s);

// A character with no byte in the target code page becomes "?". When the
// text is not valid UTF-8, no value: callers then keep the bytes.
bool Utf8ToCp1251(const std::string& s, std::string& out);
bool Utf8ToCp866(const std::string& s, std::string& out);

// UTF-16 (as from a wide ODBC column) to 1251; unpaired surrogates and
// characters outside the code page become "?".
std::string Utf16ToCp1251(const std::u16string& s);
// The same from UNITS code units in native byte order at BYTES, as a wide
// ODBC buffer holds them.
std::string Utf16BytesToCp1251(const void* bytes, size_t units);

// 1251 to UTF-16, as the wide ODBC calls take texts.
std::u16string Cp1251ToUtf16(const std::string& s);

// Appends the UTF-8 bytes of the code point CP.
void AppendUtf8(std::string& out, uint32_t cp);

}  // namespace platform
