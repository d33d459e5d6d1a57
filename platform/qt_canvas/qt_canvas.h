// The canvas over a Qt image: what the front-ends' windows draw the tree
// on. Aliased drawing (no antialiasing), so that pixels land where the
// canvas conventions put them. Needs a QGuiApplication for its fonts.
#pragma once

#include <QFont>
#include <QImage>

#include "platform/canvas/canvas.h"
#include "platform/qt_canvas/qt_fonts.h"

namespace platform {

class QtCanvas : public Canvas {
public:
    // Draws on Image, which must outlive the canvas.
    explicit QtCanvas(QImage& Image);

    void SetFont(const std::string& Name, int32_t Size) override;
    void TextOut(int32_t X, int32_t Y, const std::string& Text) override;
    int32_t TextWidth(const std::string& Text) override;
    int32_t TextHeight(const std::string& Text) override;
    void FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
    void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
    void Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
    void RoundRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t CornerW,
                   int32_t CornerH) override;
    void SetPixel(int32_t X, int32_t Y, uint32_t Colour) override;

    const QFont& Font() const { return Font_; }

protected:
    void DrawLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) override;

private:
    QImage& Image_;
    QFont Font_;
    LineCell Cell_;  // of the face named, not of its stand-in
};

// A colour value $BBGGRR as a Qt colour.
QColor ToQColor(uint32_t Colour);

}  // namespace platform
