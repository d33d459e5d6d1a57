// Moving a formula: the relative cell references of a formula text move by
// a number of rows and columns, as when a formula is copied to another
// cell; references marked with "$" stay. A reference moved off the sheet
// becomes "#REF!".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::xlsx {

std::string ShiftFormula(std::string_view formula, int32_t rows, int32_t cols);

}  // namespace platform::xlsx
