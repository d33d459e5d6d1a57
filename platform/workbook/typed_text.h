// Texts put into a cell that the spreadsheet program reads as something
// else, as a user typing them in the Russian locale would have them read:
// numbers with a decimal comma ("12,5", "-3", "1,5E-7") and dates
// ("31.12.2024", "1.2.2025 9:30" or "9:30:15"). A number with a leading
// zero ("007", "-01,5") stays text, so that codes keep their zeros.
#pragma once

#include <optional>
#include <string>

#include "platform/variant/variant.h"

namespace platform::xlsx {

// The number or date TEXT (1251) reads as; none when it stays text.
std::optional<Variant> TypedText(const std::string& text);

}  // namespace platform::xlsx
