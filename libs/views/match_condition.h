// The test of one cell text against a condition pattern, used by the views'
// Filter and by DBF.ReVal. A pattern is an operator character, a
// normaliser character and the operand:
//   operators  "=" equal, "!" differs, "0" does not contain, "<" see below,
//              ">" found after the first character, "@" begins with,
//              "]" does not begin with, "^" ends with, "[" does not end
//              with, anything else contains;
//   normalisers "L" value lower-cased, "R" both lower-cased, "T" both
//              trimmed, "U" value upper-cased, "l" value lower-cased and
//              trimmed, "r" both lower-cased and trimmed, "t" value
//              trimmed, "u" value upper-cased and trimmed; any other
//              character changes nothing.
// Casing touches Latin letters only; trimming removes blanks and control
// characters at both ends. "<" is true when the first occurrence of the
// operand starts before the last place it could start, and so also when
// the operand does not occur at all. An empty operand occurs nowhere; an
// empty pattern is a "contains" test of an empty operand and never matches.
#pragma once

#include <string>

bool MatchCondition(const std::string& Value, const std::string& Pattern);
