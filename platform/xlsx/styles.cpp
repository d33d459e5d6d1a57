/*
 * StyleTable keeps fonts, fills, borders and cell formats as vectors. AddFont, AddFill, AddBorder
 * and AddFormat intern an item through a key string built by KeyOf, so equal items share one
 * index. Reindex rebuilds those key maps after the vectors are filled directly, and it guarantees
 * the entry at index 0 that the lookup accessors fall back to. ColorIndex reduces any colour, with
 * its tint applied, to the nearest palette index. Free functions translate between the file's
 * words and the automation constants.
 */
#include "platform/xlsx/styles.h"

#include <algorithm>
#include <cmath>

#include "platform/locale/case_tables.h"

namespace platform::xlsx {
namespace {

// The indexed colours every file starts with (0-7 the eight basic colours,
// 8-63 the palette that colour indexes 1-56 name).
constexpr std::array<uint32_t, 64> kDefaultPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

// Each colour ends with "|", so two colours written in a row cannot run together into the same
// key.
void KeyColor(std::string& k, const Color& c) {
    k += std::to_string(c.kind);
    k += ':';
    k += std::to_string(c.value);
    k += ':';
    k += std::to_string(c.tint);
    k += '|';
}

// Extra elements enter the key in the order they were read, so the same elements in another order
// give a different key.
void KeyExtra(std::string& k, const ExtraElements& e) {
    for (const auto& [name, xml] : e) {
        k += name;
        k += '=';
        k += xml;
        k += '\x1F';
    }
}

// The key must cover every field. A field left out would merge fonts that differ in that field.
std::string KeyOf(const Font& f) {
    std::string k;
    k += f.bold ? 'b' : '-';
    k += f.italic ? 'i' : '-';
    k += f.strike ? 's' : '-';
    k += std::to_string(f.underline) + '|' + std::to_string(f.size) + '|' + f.name + '\x1F';
    KeyColor(k, f.color);
    KeyExtra(k, f.extra);
    return k;
}

// raw goes last. A gradient fill has an empty pattern part, so raw alone separates gradients from
// one another.
std::string KeyOf(const Fill& f) {
    std::string k = f.pattern + '|';
    KeyColor(k, f.fg);
    KeyColor(k, f.bg);
    k += f.raw;
    return k;
}

void KeyLine(std::string& k, const BorderLine& l) {
    k += std::to_string(l.style) + ',' + std::to_string(l.weight) + ',';
    KeyColor(k, l.color);
}

std::string KeyOf(const Border& b) {
    std::string k;
    for (const BorderLine* l : {&b.left, &b.right, &b.top, &b.bottom, &b.diagonal}) KeyLine(k, *l);
    k += b.diagonalUp ? 'u' : '-';
    k += b.diagonalDown ? 'd' : '-';
    k += b.attrs + '\x1F';
    KeyExtra(k, b.extra);
    return k;
}

// All five indexes and all five apply flags enter in a fixed order, followed by alignment and the
// kept attribute and child texts.
std::string KeyOf(const CellFormat& f) {
    std::string k;
    for (uint32_t v : {f.numFmt, f.font, f.fill, f.border, f.xfId}) k += std::to_string(v) + ',';
    for (bool v : {f.applyNumFmt, f.applyFont, f.applyFill, f.applyBorder, f.applyAlignment}) k += v ? '1' : '0';
    k += std::to_string(f.align.horizontal) + ',' + std::to_string(f.align.vertical) + ',' + f.align.attrs;
    k += '\x1F' + f.attrs + '\x1F' + f.inner;
    return k;
}

// Returns the index of an equal item if one is known. Otherwise the item is appended and its new
// index recorded. For example, adding a default Font to a new table returns 0.
template <class T>
uint32_t Intern(std::vector<T>& list, std::unordered_map<std::string, uint32_t>& keys, const T& v) {
    std::string k = KeyOf(v);
    auto it = keys.find(k);
    if (it != keys.end()) return it->second;
    list.push_back(v);
    uint32_t id = static_cast<uint32_t>(list.size() - 1);
    keys.emplace(std::move(k), id);
    return id;
}

// These are the built-in number format ids taken as dates when the file gives no code of its own
// for them.
bool IsBuiltinDate(uint32_t id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Hue, lightness and saturation for the tint of a colour.
uint32_t ApplyTint(uint32_t rgb, double tint) {
    if (tint == 0) return rgb;
    double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double l = (mx + mn) / 2, h = 0, s = 0;
    if (mx != mn) {
        double d = mx - mn;
        // The saturation formula depends on which half of the lightness range l lies in.
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        if (mx == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        // h now lies in 0..1, as the hue helper expects.
        h /= 6;
    }
    l = tint < 0 ? l * (1 + tint) : l * (1 - tint) + tint;
    l = std::clamp(l, 0.0, 1.0);
    // Gives one channel from p, q and a hue offset, with t wrapped into 0..1.
    auto hue = [](double p, double q, double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    // A grey has no saturation, so all three channels take the new lightness.
    if (s == 0) {
        r = g = b = l;
    } else {
        double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
        r = hue(p, q, h + 1.0 / 3);
        g = hue(p, q, h);
        b = hue(p, q, h - 1.0 / 3);
    }
    // Each channel is clamped to 0..1 before rounding. 0.5 gives lround(127.5) = 128.
    auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

}  // namespace

// The second fill gets pattern "gray125". Reindex runs so that adding a default font, fill, border
// or format returns index 0.
StyleTable::StyleTable() : palette(kDefaultPalette) {
    fonts.emplace_back();
    fills.emplace_back();
    Fill gray;
    gray.pattern = "gray125";
    fills.push_back(gray);
    borders.emplace_back();
    xfs.emplace_back();
    Reindex();
}

// Empty lists get a default entry, so index 0 always exists for the fallbacks in Format and the
// other lookups. try_emplace keeps the first index of duplicate items, so Add returns the lowest
// one.
void StyleTable::Reindex() {
    if (fonts.empty()) fonts.emplace_back();
    if (fills.empty()) fills.emplace_back();
    if (borders.empty()) borders.emplace_back();
    if (xfs.empty()) xfs.emplace_back();
    fontKeys_.clear();
    fillKeys_.clear();
    borderKeys_.clear();
    xfKeys_.clear();
    for (size_t i = 0; i < fonts.size(); ++i) fontKeys_.try_emplace(KeyOf(fonts[i]), uint32_t(i));
    for (size_t i = 0; i < fills.size(); ++i) fillKeys_.try_emplace(KeyOf(fills[i]), uint32_t(i));
    for (size_t i = 0; i < borders.size(); ++i) borderKeys_.try_emplace(KeyOf(borders[i]), uint32_t(i));
    for (size_t i = 0; i < xfs.size(); ++i) xfKeys_.try_emplace(KeyOf(xfs[i]), uint32_t(i));
}

// An index out of range falls back to entry 0 rather than failing.
const CellFormat& StyleTable::Format(uint32_t xf) const { return xfs[xf < xfs.size() ? xf : 0]; }
const Font& StyleTable::FontOf(const CellFormat& f) const { return fonts[f.font < fonts.size() ? f.font : 0]; }
const Fill& StyleTable::FillOf(const CellFormat& f) const { return fills[f.fill < fills.size() ? f.fill : 0]; }
const Border& StyleTable::BorderOf(const CellFormat& f) const {
    return borders[f.border < borders.size() ? f.border : 0];
}

uint32_t StyleTable::AddFont(const Font& f) { return Intern(fonts, fontKeys_, f); }
uint32_t StyleTable::AddFill(const Fill& f) { return Intern(fills, fillKeys_, f); }
uint32_t StyleTable::AddBorder(const Border& b) { return Intern(borders, borderKeys_, b); }
uint32_t StyleTable::AddFormat(const CellFormat& f) { return Intern(xfs, xfKeys_, f); }

// The file's own code for an id is checked before the built-in ranges.
bool StyleTable::IsDate(uint32_t xf) const {
    uint32_t id = Format(xf).numFmt;
    auto it = numFmts.find(id);
    if (it != numFmts.end()) return IsDateFormatCode(it->second);
    return IsBuiltinDate(id);
}

// An id the file does not define counts as General only when it is 0.
bool StyleTable::IsGeneral(uint32_t xf) const {
    uint32_t id = Format(xf).numFmt;
    auto it = numFmts.find(id);
    if (it == numFmts.end()) return id == 0;
    return SameLatinText(it->second, "general");
}

// Indexed colours 8..63 map straight to index - 7, so 8 gives 1 and 63 gives 56. Indexed values of
// 64 and above give automatic. Values 0..7 are looked up in the palette and then matched like RGB.
// An Rgb colour drops its alpha byte. A theme number past the theme list, and the Auto and None
// kinds, give automatic.
int32_t StyleTable::ColorIndex(const Color& c, int32_t automatic) const {
    uint32_t rgb;
    switch (c.kind) {
        case Color::Indexed:
            if (c.value >= 8 && c.value < 64) return static_cast<int32_t>(c.value) - 7;
            if (c.value >= 8) return automatic;
            rgb = palette[c.value];
            break;
        case Color::Rgb: rgb = c.value & 0xFFFFFF; break;
        case Color::Theme:
            if (c.value >= theme.size()) return automatic;
            rgb = theme[c.value];
            break;
        default: return automatic;
    }
    rgb = ApplyTint(rgb, c.tint);
    // Picks the nearest entry of 8..63 by squared RGB distance. The strict "<" keeps the lower
    // index when two entries tie.
    int32_t best = 1;
    int64_t bestDist = INT64_MAX;
    for (int i = 8; i < 64; ++i) {
        int64_t dr = int64_t((rgb >> 16) & 0xFF) - ((palette[i] >> 16) & 0xFF);
        int64_t dg = int64_t((rgb >> 8) & 0xFF) - ((palette[i] >> 8) & 0xFF);
        int64_t db = int64_t(rgb & 0xFF) - (palette[i] & 0xFF);
        int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = i - 7;
        }
    }
    return best;
}

// Inverse of the direct mapping: index 1 becomes indexed colour 8.
Color StyleTable::FromColorIndex(int32_t index) {
    Color c;
    c.kind = Color::Indexed;
    c.value = static_cast<uint32_t>(index + 7);
    return c;
}

// Only the first section is examined, since scanning stops at ";". Quoted text, the character
// after "\", "_" or "*", and bracketed parts are skipped. A bracket made only of h, m and s
// letters is elapsed time and counts as a date. Otherwise any d, m, y, h or s letter does. For
// example, "0.00" is not a date, "[h]:mm" and "yyyy-mm-dd" are, and "[Red]0" is not.
bool IsDateFormatCode(std::string_view code) {
    for (size_t i = 0; i < code.size(); ++i) {
        char ch = code[i];
        if (ch == '"') {
            size_t close = code.find('"', i + 1);
            // An unterminated quote ends the scan with no date found.
            if (close == std::string_view::npos) return false;
            i = close;
            continue;
        }
        if (ch == '\\' || ch == '_' || ch == '*') {
            ++i;
            continue;
        }
        if (ch == '[') {
            size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) return false;
            std::string_view inner = code.substr(i + 1, close - i - 1);
            // Elapsed time: [h], [mm], [ss].
            if (!inner.empty() && inner.find_first_not_of("hHmMsS") == std::string_view::npos) return true;
            i = close;
            continue;
        }
        if (ch == ';') break;
        // OR with 0x20 lowers ASCII letters, so "D" and "d" compare alike.
        char low = static_cast<char>(ch | 0x20);
        if (low == 'd' || low == 'm' || low == 'y' || low == 'h' || low == 's') return true;
    }
    return false;
}

// Any unknown name, "none" included, gives style None with weight Thin.
void BorderFromFile(std::string_view s, int32_t& style, int32_t& weight) {
    struct Row {
        const char* name;
        int32_t style, weight;
    };
    static const Row rows[] = {
        {"thin", xl::Continuous, xl::Thin},       {"medium", xl::Continuous, xl::Medium},
        {"thick", xl::Continuous, xl::Thick},     {"hair", xl::Continuous, xl::Hairline},
        {"dashed", xl::Dash, xl::Thin},           {"mediumDashed", xl::Dash, xl::Medium},
        {"dotted", xl::Dot, xl::Thin},            {"dashDot", xl::DashDot, xl::Thin},
        {"mediumDashDot", xl::DashDot, xl::Medium}, {"dashDotDot", xl::DashDotDot, xl::Thin},
        {"mediumDashDotDot", xl::DashDotDot, xl::Medium}, {"double", xl::Double, xl::Thick},
        {"slantDashDot", xl::SlantDashDot, xl::Medium},
    };
    for (const Row& r : rows)
        if (s == r.name) {
            style = r.style;
            weight = r.weight;
            return;
        }
    style = xl::None;
    weight = xl::Thin;
}

// Medium and Thick weights select the medium variants of the dashed styles. Dot, Double and
// SlantDashDot ignore the weight. For example, "double" reads as (Double, Thick) and writes back
// as "double". An unknown style gives nullptr.
const char* BorderToFile(int32_t style, int32_t weight) {
    bool heavy = weight == xl::Medium || weight == xl::Thick;
    switch (style) {
        case xl::Continuous:
            switch (weight) {
                case xl::Hairline: return "hair";
                case xl::Medium: return "medium";
                case xl::Thick: return "thick";
                default: return "thin";
            }
        case xl::Dash: return heavy ? "mediumDashed" : "dashed";
        case xl::Dot: return "dotted";
        case xl::DashDot: return heavy ? "mediumDashDot" : "dashDot";
        case xl::DashDotDot: return heavy ? "mediumDashDotDot" : "dashDotDot";
        case xl::Double: return "double";
        case xl::SlantDashDot: return "slantDashDot";
        default: return nullptr;
    }
}

namespace {
// Center, Justify and Distributed appear in both the horizontal and the vertical table.
struct Word {
    const char* word;
    int32_t value;
};
const Word kHorizontal[] = {{"general", xl::General}, {"left", xl::Left},
                            {"center", xl::Center},   {"right", xl::Right},
                            {"fill", xl::Fill},       {"justify", xl::Justify},
                            {"centerContinuous", xl::CenterAcrossSelection},
                            {"distributed", xl::Distributed}};
const Word kVertical[] = {{"top", xl::Top},
                          {"center", xl::Center},
                          {"bottom", xl::Bottom},
                          {"justify", xl::Justify},
                          {"distributed", xl::Distributed}};
const Word kUnderline[] = {{"single", xl::UnderlineSingle},
                           {"double", xl::UnderlineDouble},
                           {"singleAccounting", xl::UnderlineSingleAccounting},
                           {"doubleAccounting", xl::UnderlineDoubleAccounting},
                           {"none", xl::None}};

// Compares the word exactly, with case significant.
template <size_t N>
int32_t FromWord(const Word (&t)[N], std::string_view s) {
    for (const Word& w : t)
        if (s == w.word) return w.value;
    return 0;
}
// The first table entry with that value supplies the word.
template <size_t N>
const char* ToWord(const Word (&t)[N], int32_t v) {
    for (const Word& w : t)
        if (v == w.value) return w.word;
    return nullptr;
}
}  // namespace

int32_t HorizontalFromFile(std::string_view s) { return FromWord(kHorizontal, s); }
const char* HorizontalToFile(int32_t v) { return ToWord(kHorizontal, v); }
int32_t VerticalFromFile(std::string_view s) { return FromWord(kVertical, s); }
const char* VerticalToFile(int32_t v) { return ToWord(kVertical, v); }
// An empty value means a single underline. "none" gives None, and an unknown word gives 0.
int32_t UnderlineFromFile(std::string_view s) { return s.empty() ? xl::UnderlineSingle : FromWord(kUnderline, s); }
const char* UnderlineToFile(int32_t v) { return ToWord(kUnderline, v); }

}  // namespace platform::xlsx
