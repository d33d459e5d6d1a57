// The drawing surface of the front-ends' windows, without any toolkit: the
// tree drawing writes through it, the Qt canvas paints an image with it and
// the recording canvas lists what was drawn for the tests.
//
// Conventions of every implementation: coordinates in pixels, (0, 0) at the
// top left; a rectangle's right and bottom edges are excluded; a line leaves
// out its end point; a text's y is the top of its cell, and with a solid
// brush the cell is filled in the brush colour first. Colours are platform
// colour values $BBGGRR. Texts are code page 1251.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

inline constexpr uint32_t kColourWhite = 0xFFFFFF;
inline constexpr uint32_t kColourBlack = 0x000000;

enum class BrushStyle : uint8_t { Solid, Clear };

// The state (brush, pen, pen position, font) lives here; the drawing
// operations are the implementation's.
class Canvas {
public:
    virtual ~Canvas() = default;

    uint32_t BrushColour() const { return BrushColour_; }
    BrushStyle GetBrushStyle() const { return BrushStyle_; }
    uint32_t PenColour() const { return PenColour_; }
    int32_t PenWidth() const { return PenWidth_; }
    const std::string& FontName() const { return FontName_; }
    int32_t FontSize() const { return FontSize_; }

    void SetBrushColour(uint32_t Colour) { BrushColour_ = Colour; }
    void SetBrushStyle(BrushStyle Style) { BrushStyle_ = Style; }
    void SetPenColour(uint32_t Colour) { PenColour_ = Colour; }
    void SetPenWidth(int32_t Width) { PenWidth_ = Width < 1 ? 1 : Width; }
    // Point size; the implementation picks the face or its fallback.
    virtual void SetFont(const std::string& Name, int32_t Size) {
        FontName_ = Name;
        FontSize_ = Size;
    }

    void MoveTo(int32_t X, int32_t Y) {
        PenX_ = X;
        PenY_ = Y;
    }
    // From the pen position to (X, Y), which becomes the pen position.
    void LineTo(int32_t X, int32_t Y) {
        DrawLine(PenX_, PenY_, X, Y);
        MoveTo(X, Y);
    }

    virtual void TextOut(int32_t X, int32_t Y, const std::string& Text) = 0;
    virtual int32_t TextWidth(const std::string& Text) = 0;
    // 0 for the empty text.
    virtual int32_t TextHeight(const std::string& Text) = 0;
    // Filled with the brush colour, whatever the brush style; no outline.
    virtual void FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) = 0;
    // Outlined with the pen, filled with the brush unless it is clear.
    virtual void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) = 0;
    virtual void Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) = 0;
    // Corners rounded by ellipses of CornerW x CornerH.
    virtual void RoundRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t CornerW,
                           int32_t CornerH) = 0;
    virtual void SetPixel(int32_t X, int32_t Y, uint32_t Colour) = 0;

protected:
    virtual void DrawLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) = 0;

private:
    uint32_t BrushColour_ = kColourWhite;
    BrushStyle BrushStyle_ = BrushStyle::Solid;
    uint32_t PenColour_ = kColourBlack;
    int32_t PenWidth_ = 1;
    int32_t PenX_ = 0;
    int32_t PenY_ = 0;
    std::string FontName_;
    int32_t FontSize_ = 8;
};

}  // namespace platform
