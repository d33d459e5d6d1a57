// Cell formats of a book: fonts, fills, borders, number formats and
// alignment, held with the automation constants that the object model
// hands out (line style and weight apart, underline kinds, alignments),
// interned so that equal formats share one index. The parts of the file's
// style sheet that are not modelled are kept as written.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::xlsx {

// Automation constants of the properties modelled here.
namespace xl {
constexpr int32_t None = -4142;
constexpr int32_t Automatic = -4105;
// line styles
constexpr int32_t Continuous = 1, Dash = -4115, DashDot = 4, DashDotDot = 5, Dot = -4118,
                  Double = -4119, SlantDashDot = 13;
// weights
constexpr int32_t Hairline = 1, Thin = 2, Medium = -4138, Thick = 4;
// alignments
constexpr int32_t General = 1, Left = -4131, Center = -4108, Right = -4152, Fill = 5, Justify = -4130,
                  CenterAcrossSelection = 7, Distributed = -4117, Top = -4160, Bottom = -4107;
// underline kinds
constexpr int32_t UnderlineSingle = 2, UnderlineDouble = -4119, UnderlineSingleAccounting = 4,
                  UnderlineDoubleAccounting = 5;
}  // namespace xl

struct Color {
    enum Kind : uint8_t { None, Auto, Indexed, Rgb, Theme };
    Kind kind = None;
    uint32_t value = 0;  // palette index, ARGB, or theme colour number
    double tint = 0;
    bool operator==(const Color&) const = default;
};

// Children of a file's element that the model does not hold, by local name,
// each as written.
using ExtraElements = std::vector<std::pair<std::string, std::string>>;

struct Font {
    bool bold = false, italic = false, strike = false;
    int32_t underline = xl::None;
    double size = 10;
    std::string name = "Arial";  // UTF-8
    Color color;                 // None: automatic
    ExtraElements extra;
};

struct Fill {
    std::string pattern = "none";  // pattern type of the file
    Color fg, bg;
    std::string raw;  // a fill the model does not hold (gradients), as written
};

struct BorderLine {
    int32_t style = xl::None;
    int32_t weight = xl::Thin;
    Color color;  // None: automatic
};

struct Border {
    BorderLine left, right, top, bottom, diagonal;
    bool diagonalUp = false, diagonalDown = false;
    std::string attrs;  // further attributes, escaped
    ExtraElements extra;
};

struct Alignment {
    int32_t horizontal = xl::General;
    int32_t vertical = xl::Bottom;
    std::string attrs;  // further attributes (wrapping, indent, rotation), escaped
};

struct CellFormat {
    uint32_t numFmt = 0, font = 0, fill = 0, border = 0, xfId = 0;
    bool applyNumFmt = false, applyFont = false, applyFill = false, applyBorder = false,
         applyAlignment = false;
    Alignment align;
    std::string attrs;  // further attributes, escaped
    std::string inner;  // protection and extension children, as written
};

class StyleTable {
public:
    // The formats of a new book: one default font, the two fills every
    // file carries, an empty border, one cell format.
    StyleTable();

    const CellFormat& Format(uint32_t xf) const;
    const Font& FontOf(const CellFormat& f) const;
    const Fill& FillOf(const CellFormat& f) const;
    const Border& BorderOf(const CellFormat& f) const;

    uint32_t AddFont(const Font& f);
    uint32_t AddFill(const Fill& f);
    uint32_t AddBorder(const Border& b);
    uint32_t AddFormat(const CellFormat& f);

    bool IsDate(uint32_t xf) const;
    // Whether the number format of XF is General: the built-in one, or a
    // format of the file's own whose code is "General" (as other programs
    // write their default format).
    bool IsGeneral(uint32_t xf) const;
    // The number format that a date written into a General cell gets.
    static uint32_t DateNumFmt(bool withTime) { return withTime ? 22 : 14; }

    // Nearest colour index 1..56 of the palette; AUTOMATIC for an automatic
    // or unknown colour.
    int32_t ColorIndex(const Color& c, int32_t automatic) const;
    static Color FromColorIndex(int32_t index);  // 1..56

    // Re-creates the lookup of equal components after the lists were filled.
    void Reindex();

    std::vector<Font> fonts;
    std::vector<Fill> fills;
    std::vector<Border> borders;
    std::vector<CellFormat> xfs;
    std::map<uint32_t, std::string> numFmts;  // codes of the file's own number formats
    std::array<uint32_t, 64> palette{};       // RGB of the indexed colours
    std::vector<uint32_t> theme;              // RGB by theme colour number

    // The style sheet's parts kept as written, and the prefix its elements
    // carry ("x:" or none).
    std::string prefix;
    std::string rootAttrs, cellStyleXfs, cellStyles, dxfs, tableStyles, colors, extLst;

private:
    std::unordered_map<std::string, uint32_t> fontKeys_, fillKeys_, borderKeys_, xfKeys_;
};

bool IsDateFormatCode(std::string_view code);

// Between the file's border style names and the (line style, weight) pairs.
void BorderFromFile(std::string_view style, int32_t& lineStyle, int32_t& weight);
const char* BorderToFile(int32_t lineStyle, int32_t weight);

// Between the file's words and the automation constants; 0 when unknown.
int32_t HorizontalFromFile(std::string_view s);
const char* HorizontalToFile(int32_t v);
int32_t VerticalFromFile(std::string_view s);
const char* VerticalToFile(int32_t v);
int32_t UnderlineFromFile(std::string_view s);
const char* UnderlineToFile(int32_t v);

}  // namespace platform::xlsx
