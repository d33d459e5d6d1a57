/*
 * Converts between spreadsheet column numbers 1..702 and their one- or two-letter names by base-26
 * arithmetic over a fixed A to Z alphabet.
 */
#include "engine/columns/excel_columns.h"

#include <stdexcept>

namespace {

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// 1..26 for a Latin letter of either case, else 0.
int32_t LetterPosition(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    size_t at = kAlphabet.find(c);
    return at == std::string::npos ? 0 : static_cast<int32_t>(at) + 1;
}

}  // namespace

std::string ExcelColName(int32_t N) {
    if (N < 1 || N > 702)
        throw std::out_of_range("Column number " + std::to_string(N) +
                                " has no letters: columns run from 1 (A) to 702 (ZZ)");
    const int32_t n = N - 1;
    // With n = N - 1, N = 28 gives n = 27: the last letter is kAlphabet[1] 'B' and the first
    // kAlphabet[0] 'A', so "AB".
    std::string name(1, kAlphabet[n % 26]);
    if (n >= 26) name.insert(name.begin(), kAlphabet[n / 26 - 1]);
    return name;
}

int32_t ExcelColNumber(const std::string& Letters) {
    if (Letters.empty()) return 0;
    const int32_t first = LetterPosition(Letters[0]);
    if (first == 0) return 0;
    if (Letters.size() == 1) return first;
    // "ab" gives 1 * 26 + 2 = 28; any third character is ignored.
    return first * 26 + LetterPosition(Letters[1]);
}
