/*
 * Splits by repeated find; an empty Delim returns S whole, and "a" CR LF split at CR LF gives "a"
 * and LF.
 */
#include "frontends/common/split_one_char.h"

Ars SplitStringOneChar(const std::string& S, const std::string& Delim) {
    if (Delim.empty()) return {S};
    Ars out;
    size_t start = 0;
    for (size_t at; (at = S.find(Delim, start)) != std::string::npos; start = at + 1)
        out.push_back(S.substr(start, at - start));
    out.push_back(S.substr(start));
    return out;
}
