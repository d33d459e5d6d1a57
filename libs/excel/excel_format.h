// Formatting of one cell range: its value, font, fill, alignment, merging
// and one chosen border, exchanged with the script layer as small codes
// and sent as the spreadsheet program's constants. Nothing here is
// guarded: a failing call raises with its message. Through the placeholder
// (no range, no border) getters give their fallbacks and setters do
// nothing, without calling anything.
#pragma once

#include <cstdint>
#include <string>

#include "platform/variant/variant.h"

class TExcelTools;

class TExcelFormat {
public:
    explicit TExcelFormat(TExcelTools* tools);

    TExcelTools* Tools;           // not owned
    platform::Variant RangeRef;   // the range, or the placeholder
    platform::Variant BorderRef;  // the chosen border, or the placeholder

    void ClearBorder();
    // Codes 0..7: diagonal down, diagonal up, bottom, left, right, top,
    // inside horizontal, inside vertical. Without a range the application's
    // selection is taken.
    void SelectBorder(int32_t code);

    platform::Variant GetValue();
    bool GetBold();
    bool GetItalic();
    bool GetStrikethrough();
    std::string GetFontName();
    int32_t GetFontSize();
    int32_t GetFontColor();
    int32_t GetUnderline();
    int32_t GetInteriorColor();
    int32_t GetHorizontalAlignment();
    int32_t GetVerticalAlignment();
    int32_t GetLineStyle();
    int32_t GetWeight();
    int32_t GetBorderColor();

    void SetValue(const platform::Variant& value);
    void SetBold(bool flag);
    void SetItalic(bool flag);
    void SetStrikethrough(bool flag);
    void SetFontName(const std::string& name);
    void SetFontSize(int32_t size);
    void SetFontColor(int32_t index);
    void SetUnderline(int32_t code);
    void SetInteriorColor(int32_t index);
    void SetHorizontalAlignment(int32_t code);
    void SetVerticalAlignment(int32_t code);
    void SetLineStyle(int32_t code);
    void SetWeight(int32_t code);
    void SetBorderColor(int32_t index);
    void SetMerge(bool flag);

private:
    bool HasRange() const;
    bool HasBorder() const;
    platform::Variant Font() const;
    platform::Variant FontProp(const char* member) const;
    void SetFontProp(const char* member, const platform::Variant& value);
};
