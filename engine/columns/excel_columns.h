// Spreadsheet column numbers and their letters: 1 is "A", 26 "Z", 27 "AA",
// up to 702, "ZZ".
#pragma once

#include <cstdint>
#include <string>

// One or two letters for 1..702; throws std::out_of_range for any other N.
std::string ExcelColName(int32_t N);

// The number of the column named by the first one or two characters of
// Letters (Latin letters, either case); 0 when the text does not begin with
// a letter. A second character that is not a letter counts 0, so "A1" is 26.
int32_t ExcelColNumber(const std::string& Letters);
