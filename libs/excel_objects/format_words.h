// The words and colour names of format values, turned into the small codes
// and colour indexes of the range format object and back. Words are
// compared after their Latin letters are lower-cased; a word outside a
// list gives that list's fallback and never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Border chosen by an edge word: 0..7 (diagdown, diagup, bottom, left,
// right, top, horizontal, vertical); none for any other word.
std::optional<int32_t> EdgeCode(const std::string& Word);

int32_t LineStyleCode(const std::string& Word);   // 0 (no line) when unknown
int32_t WeightCode(const std::string& Word);      // 3 (thin) when unknown
int32_t AlignCode(const std::string& Word);       // 2 (centre) when unknown
int32_t VAlignCode(const std::string& Word);      // 2 (centre) when unknown
int32_t UnderlineCode(const std::string& Word);   // 0 (none) when unknown

// A colour name, else a decimal integer whose low byte 1..40 is the index;
// the automatic colour (-4105) otherwise.
int32_t ColourIndex(const std::string& Text);

// The names read back for each code; empty text outside the table.
std::string LineStyleName(int32_t Code);
std::string WeightName(int32_t Code);
std::string AlignName(int32_t Code);
std::string VAlignName(int32_t Code);
std::string UnderlineName(int32_t Code);
