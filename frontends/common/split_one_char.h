// The older split one front-end reads the child's output with.
#pragma once

#include <string>

#include "foundation/text/text_utils.h"

// As SplitString, but after each piece only the first character of Delim
// is removed, so the rest of a longer delimiter begins the next piece
// (split at CR LF, every piece after the first begins with LF).
Ars SplitStringOneChar(const std::string& S, const std::string& Delim);
