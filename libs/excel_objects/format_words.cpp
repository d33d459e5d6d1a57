/*
 * Maps format words to numeric codes by a linear search of small word tables, and maps codes back
 * to display names by their position in a name table. Each lookup lower-cases the input once and
 * returns a fixed fallback code on a miss. ColourIndex adds a decimal parse when the text is not a
 * colour name.
 */
#include "libs/excel_objects/format_words.h"

#include <charconv>
#include <initializer_list>

#include "platform/locale/case_tables.h"

namespace {

struct Word {
    const char* text;
    int32_t code;
};

// The code of WORD (lower-cased) in LIST; FALLBACK when it is not there.
int32_t Lookup(std::initializer_list<Word> list, const std::string& word, int32_t fallback) {
    // The table words are all lower case, so only the input needs lower-casing; "DASH" finds dash.
    const std::string w = platform::LowerLatin(word);
    for (const Word& e : list)
        if (w == e.text) return e.code;
    return fallback;
}

std::string NameOf(std::initializer_list<const char*> names, int32_t code) {
    // The code is a position in NAMES, so a negative code or one past the end, such as 8 for line
    // styles, gives empty text.
    if (code < 0 || code >= static_cast<int32_t>(names.size())) return std::string();
    return *(names.begin() + code);
}

// Returned by ColourIndex for text that yields no index in 1..40.
constexpr int32_t kAutomatic = -4105;

}  // namespace

std::optional<int32_t> EdgeCode(const std::string& word) {
    // -1 is no code in this table, so it marks the miss that becomes nullopt.
    int32_t code = Lookup({{"diagdown", 0}, {"diagup", 1}, {"bottom", 2}, {"left", 3},
                           {"right", 4}, {"top", 5}, {"horizontal", 6}, {"vertical", 7}},
                          word, -1);
    if (code < 0) return std::nullopt;
    return code;
}

int32_t LineStyleCode(const std::string& word) {
    // Each style has a word and a symbol alias with the same code; dashdot and -. both give 3.
    return Lookup({{"single", 1}, {"-", 1}, {"dash", 2}, {"--", 2}, {"dashdot", 3}, {"-.", 3},
                   {"dashdotdot", 4}, {"-..", 4}, {"dot", 5}, {".", 5}, {"double", 6}, {"=", 6},
                   {"slantdashdot", 7}, {"=-", 7}},
                  word, 0);
}

int32_t WeightCode(const std::string& word) {
    // The fallback 3 reads back as Thin in WeightName, a name with no input word here.
    return Lookup({{"hairline", 0}, {"medium", 1}, {"thick", 2}}, word, 3);
}

int32_t AlignCode(const std::string& word) {
    return Lookup({{"left", 0}, {"<", 0}, {"right", 1}, {">", 1}}, word, 2);
}

int32_t VAlignCode(const std::string& word) {
    return Lookup({{"top", 0}, {"^", 0}, {"bottom", 1}, {"v", 1}}, word, 2);
}

int32_t UnderlineCode(const std::string& word) {
    return Lookup({{"double", 1}, {"=", 1}, {"doublea", 2}, {"==", 2}, {"single", 3}, {"-", 3},
                   {"singlea", 4}, {"--", 4}},
                  word, 0);
}

int32_t ColourIndex(const std::string& text) {
    int32_t named = Lookup({{"black", 1}, {"white", 2}, {"red", 3}, {"green", 4}, {"blue", 5},
                            {"yellow", 6}, {"purpure", 7}, {"aqua", 8}, {"darkred", 9},
                            {"darkgreen", 10}, {"darkblue", 11}, {"olive", 12}, {"darkpunk", 13},
                            {"teal", 14}, {"lightgray", 15}, {"gray", 16}},
                           text, 0);
    // No colour name maps to 0, so 0 means the name lookup missed.
    if (named) return named;
    // A decimal integer, 0 when the text is none (or lies outside 32 bits).
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars rejects a leading plus sign, so it is skipped here; "+5" gives 5.
    if (first != last && *first == '+') ++first;
    int32_t n = 0;
    auto [p, ec] = std::from_chars(first, last, n);
    // Trailing text or an out-of-range number sets n to 0; "5px" gives 0 and so the automatic
    // colour.
    if (ec != std::errc() || p != last) n = 0;
    // Only the low byte counts: "259" gives 3, while "300" gives 44 and "-1" gives 255, both
    // outside 1..40 and so automatic.
    const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(n) & 0xFFu);
    return low >= 1 && low <= 40 ? low : kAutomatic;
}

std::string LineStyleName(int32_t code) {
    // The order follows the codes of LineStyleCode, so a code read back names its word; 2 gives
    // Dash.
    return NameOf({"None", "Single", "Dash", "DashDot", "DashDotDot", "Dot", "Double", "SlantDashDot"}, code);
}

std::string WeightName(int32_t code) { return NameOf({"HairLine", "Medium", "Thick", "Thin"}, code); }

std::string AlignName(int32_t code) { return NameOf({"Left", "Right", "Center"}, code); }

std::string VAlignName(int32_t code) { return NameOf({"Top", "Bottom", "Center"}, code); }

std::string UnderlineName(int32_t code) { return NameOf({"None", "Double", "DoubleA", "Single", "SingleA"}, code); }
