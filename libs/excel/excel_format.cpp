/*
 * Reads and writes the format of the range in RangeRef, and of one border in BorderRef, through
 * TExcelTools calls. Each getter and setter first checks whether its reference still holds a
 * String, which counts as no range or border. Script codes are indices into the constant tables
 * below. Setters send table[code] after checking that the code is in range, and getters map the
 * returned constant back to an index.
 */
#include "libs/excel/excel_format.h"

#include <array>
#include <cmath>

#include "libs/excel/excel_tools.h"
#include "libs/excel/excel_values.h"

using platform::Variant;
using platform::VarKind;

namespace {

// Any String in a reference counts as none, not just this text.
const char kPlaceholder[] = "str";
// The colour index the colour getters return when nothing is selected.
constexpr int32_t kAutomatic = -4105;

Variant Int32(int32_t v) { return Variant::FromInt(v, VarKind::Int32); }
Variant Flag(bool v) { return Variant::FromBool(v); }

// Indexed by the script's code, so code 2 sends kBorderIndex[2]; the order must match the codes
// the header lists.
constexpr int32_t kBorderIndex[] = {5, 6, 9, 7, 10, 8, 12, 11};
constexpr int32_t kLineStyles[] = {-4142, 1, -4115, 4, 5, -4118, -4119, 13};
constexpr int32_t kWeights[] = {1, -4138, 4, 2};
constexpr int32_t kHorizontal[] = {-4131, -4152, -4108};
constexpr int32_t kVertical[] = {-4160, -4107, -4108};
constexpr int32_t kUnderlines[] = {-4142, -4119, 5, 2, 4};

// The code of a constant in TABLE, FALLBACK when it is not there.
template <size_t N>
int32_t CodeOf(const int32_t (&table)[N], int32_t value, int32_t fallback) {
    // Linear search: a value equal to kLineStyles[3] gives 3, and an unknown constant gives
    // FALLBACK.
    for (size_t i = 0; i < N; ++i)
        if (table[i] == value) return static_cast<int32_t>(i);
    return fallback;
}

template <size_t N>
bool InTable(const int32_t (&)[N], int32_t code) {
    // Only the array's length is used: negative codes and codes of N or above are rejected.
    return code >= 0 && static_cast<size_t>(code) < N;
}

}  // namespace

TExcelFormat::TExcelFormat(TExcelTools* tools) : Tools(tools) {
    // Both start as the placeholder, so a new format does nothing until RangeRef is set, as
    // TExcelTools::FormatOf does.
    RangeRef = Variant::FromString(kPlaceholder);
    BorderRef = Variant::FromString(kPlaceholder);
}

bool TExcelFormat::HasRange() const { return RangeRef.Kind() != VarKind::String; }
bool TExcelFormat::HasBorder() const { return BorderRef.Kind() != VarKind::String; }

void TExcelFormat::ClearBorder() { BorderRef = Variant::FromString(kPlaceholder); }

void TExcelFormat::SelectBorder(int32_t code) {
    // The old border is dropped first, so an out-of-range code leaves no border and the border
    // getters give their fallbacks.
    ClearBorder();
    // Without a range, the application's selection becomes the range for this call and every later
    // one.
    if (!HasRange()) RangeRef = TExcelTools::Call(Tools->AppRef, "Selection");
    if (InTable(kBorderIndex, code))
        BorderRef = TExcelTools::Get(RangeRef, "Borders", std::array{Int32(kBorderIndex[code])});
}

Variant TExcelFormat::Font() const { return TExcelTools::Call(RangeRef, "Font"); }
Variant TExcelFormat::FontProp(const char* member) const { return TExcelTools::Call(Font(), member); }
void TExcelFormat::SetFontProp(const char* member, const Variant& value) {
    if (HasRange()) TExcelTools::Put(Font(), member, value);
}

Variant TExcelFormat::GetValue() {
    // No range reads as an Int8 zero, not as Null.
    if (!HasRange()) return Variant::FromInt(0, VarKind::Int8);
    return TExcelTools::Call(RangeRef, "Value");
}

bool TExcelFormat::GetBold() { return HasRange() && VariantToBool(FontProp("Bold")); }
bool TExcelFormat::GetItalic() { return HasRange() && VariantToBool(FontProp("Italic")); }
bool TExcelFormat::GetStrikethrough() { return HasRange() && VariantToBool(FontProp("Strikethrough")); }

std::string TExcelFormat::GetFontName() {
    if (!HasRange()) return std::string();
    return VariantToText(FontProp("Name"));
}

int32_t TExcelFormat::GetFontSize() {
    if (!HasRange()) return 0;
    double size = std::nearbyint(VariantToDouble(FontProp("Size")));  // halves to the even neighbour
    return static_cast<int32_t>(size);
}

int32_t TExcelFormat::GetFontColor() {
    if (!HasRange()) return kAutomatic;
    return VariantToInt(FontProp("ColorIndex"));
}

int32_t TExcelFormat::GetUnderline() {
    if (!HasRange()) return 0;
    return CodeOf(kUnderlines, VariantToInt(FontProp("Underline")), 0);
}

int32_t TExcelFormat::GetInteriorColor() {
    if (!HasRange()) return kAutomatic;
    return VariantToInt(TExcelTools::Call(TExcelTools::Call(RangeRef, "Interior"), "ColorIndex"));
}

int32_t TExcelFormat::GetHorizontalAlignment() {
    if (!HasRange()) return 2;
    int32_t v = VariantToInt(TExcelTools::Call(RangeRef, "HorizontalAlignment"));
    // The two listed constants give 1 and 0; any other value gives 2, the same code as no range.
    return v == -4152 ? 1 : v == -4131 ? 0 : 2;
}

int32_t TExcelFormat::GetVerticalAlignment() {
    if (!HasRange()) return 2;
    int32_t v = VariantToInt(TExcelTools::Call(RangeRef, "VerticalAlignment"));
    return v == -4160 ? 0 : v == -4107 ? 1 : 2;
}

int32_t TExcelFormat::GetLineStyle() {
    if (!HasBorder()) return 0;
    return CodeOf(kLineStyles, VariantToInt(TExcelTools::Call(BorderRef, "LineStyle")), 0);
}

int32_t TExcelFormat::GetWeight() {
    if (!HasBorder()) return 0;
    int32_t v = VariantToInt(TExcelTools::Call(BorderRef, "Weight"));
    // Maps back to codes 3, 2 and 1; any other value, or no border, gives 0.
    return v == 2 ? 3 : v == 4 ? 2 : v == -4138 ? 1 : 0;
}

int32_t TExcelFormat::GetBorderColor() {
    if (!HasBorder()) return kAutomatic;
    return VariantToInt(TExcelTools::Call(BorderRef, "ColorIndex"));
}

void TExcelFormat::SetValue(const Variant& value) {
    if (HasRange()) TExcelTools::Put(RangeRef, "Value", value);
}

void TExcelFormat::SetBold(bool flag) { SetFontProp("Bold", Flag(flag)); }
void TExcelFormat::SetItalic(bool flag) { SetFontProp("Italic", Flag(flag)); }
void TExcelFormat::SetStrikethrough(bool flag) { SetFontProp("Strikethrough", Flag(flag)); }
void TExcelFormat::SetFontName(const std::string& name) { SetFontProp("Name", Variant::FromString(name)); }
void TExcelFormat::SetFontSize(int32_t size) { SetFontProp("Size", Int32(size)); }
void TExcelFormat::SetFontColor(int32_t index) { SetFontProp("ColorIndex", Int32(index)); }

void TExcelFormat::SetUnderline(int32_t code) {
    // Only the code is checked here; SetFontProp then skips the call when there is no range.
    if (InTable(kUnderlines, code)) SetFontProp("Underline", Int32(kUnderlines[code]));
}

void TExcelFormat::SetInteriorColor(int32_t index) {
    if (HasRange()) TExcelTools::Put(TExcelTools::Call(RangeRef, "Interior"), "ColorIndex", Int32(index));
}

void TExcelFormat::SetHorizontalAlignment(int32_t code) {
    if (HasRange() && InTable(kHorizontal, code))
        TExcelTools::Put(RangeRef, "HorizontalAlignment", Int32(kHorizontal[code]));
}

void TExcelFormat::SetVerticalAlignment(int32_t code) {
    if (HasRange() && InTable(kVertical, code))
        TExcelTools::Put(RangeRef, "VerticalAlignment", Int32(kVertical[code]));
}

void TExcelFormat::SetLineStyle(int32_t code) {
    if (HasBorder() && InTable(kLineStyles, code)) TExcelTools::Put(BorderRef, "LineStyle", Int32(kLineStyles[code]));
}

void TExcelFormat::SetWeight(int32_t code) {
    if (HasBorder() && InTable(kWeights, code)) TExcelTools::Put(BorderRef, "Weight", Int32(kWeights[code]));
}

void TExcelFormat::SetBorderColor(int32_t index) {
    if (HasBorder()) TExcelTools::Put(BorderRef, "ColorIndex", Int32(index));
}

void TExcelFormat::SetMerge(bool flag) {
    // Alerts are switched off and on again even without a range, though then no merge call is
    // made.
    Tools->AlertsOff();
    if (HasRange()) TExcelTools::Call(RangeRef, flag ? "Merge" : "UnMerge");
    Tools->AlertsOn();
}
