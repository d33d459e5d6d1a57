/*
 * Implements the Canvas drawing calls on a QImage through QPainter. Each call builds a new Painter
 * from the canvas's current pen and brush, so changes made through Canvas take effect on the next
 * call. Text is converted from 1251 with FromCp1251 and placed by the LineCell that SetFont
 * computes, with y at the top of the cell. SetFont keeps the base class's record, Font_ and Cell_
 * in step.
 */
#include "platform/qt_canvas/qt_canvas.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/locale/codepage.h"
#include "platform/qt_canvas/qt_fonts.h"
#include "platform/qt_canvas/qt_text.h"

namespace platform {

namespace {

// The outline of a shape from (L, T) to (R, B), right and bottom excluded:
// Qt's aliased outline of a w x h rectangle covers w + 1 by h + 1 pixels.
QRect Outline(int32_t L, int32_t T, int32_t R, int32_t B) { return QRect(L, T, R - L - 1, B - T - 1); }

}  // namespace

// The low byte is red and the third byte is blue: 0x0000FF gives pure red.
QColor ToQColor(uint32_t Colour) {
    return QColor(static_cast<int>(Colour & 0xFF), static_cast<int>((Colour >> 8) & 0xFF),
                  static_cast<int>((Colour >> 16) & 0xFF));
}

// Setting the font here gives Font_ and Cell_ values before any text is drawn or measured.
QtCanvas::QtCanvas(QImage& Image) : Image_(Image) { SetFont("Tahoma", 8); }

void QtCanvas::SetFont(const std::string& Name, int32_t Size) {
    Canvas::SetFont(Name, Size);
    Font_ = MakeFont(Name, Size);
    Cell_ = LineCellFor(Name, Font_);
}

namespace {

// A painter set up as every drawing operation wants it.
class Painter : public QPainter {
public:
    Painter(QImage& Image, const Canvas& C) : QPainter(&Image) {
        setRenderHint(QPainter::Antialiasing, false);
        setRenderHint(QPainter::TextAntialiasing, false);
        QPen pen(ToQColor(C.PenColour()));
        pen.setWidth(C.PenWidth() <= 1 ? 0 : C.PenWidth());  // 0: one-pixel cosmetic pen
        pen.setCapStyle(Qt::FlatCap);                          // a line leaves out its end point
        pen.setJoinStyle(Qt::MiterJoin);
        setPen(pen);
        if (C.GetBrushStyle() == BrushStyle::Solid)
            setBrush(ToQColor(C.BrushColour()));
        else
            setBrush(Qt::NoBrush);
    }
};

}  // namespace

void QtCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text) {
    const QString s = FromCp1251(Text);
    const QFontMetrics m(Font_);
    Painter p(Image_, *this);
    // The background is filled only under a solid brush. It is as wide as the text's advance and
    // as tall as the cell.
    if (GetBrushStyle() == BrushStyle::Solid)
        p.fillRect(QRect(X, Y, m.horizontalAdvance(s), Cell_.Ascent + Cell_.Descent), ToQColor(BrushColour()));
    p.setFont(Font_);
    // Text is drawn in black, whatever the pen colour is.
    p.setPen(ToQColor(kColourBlack));
    p.drawText(X, Y + Cell_.Ascent, s);  // y is the top of the text's cell
}

int32_t QtCanvas::TextWidth(const std::string& Text) { return QFontMetrics(Font_).horizontalAdvance(FromCp1251(Text)); }

// Empty text has no height. Any other text has the cell height, whatever its letters are.
int32_t QtCanvas::TextHeight(const std::string& Text) { return Text.empty() ? 0 : Cell_.Ascent + Cell_.Descent; }

void QtCanvas::FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    Painter p(Image_, *this);
    // Right and bottom are excluded: (0, 0, 10, 5) fills 10 by 5 pixels.
    p.fillRect(QRect(Left, Top, Right - Left, Bottom - Top), ToQColor(BrushColour()));
}

void QtCanvas::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    Painter p(Image_, *this);
    // Outline turns (0, 0, 10, 5) into QRect(0, 0, 9, 4), whose aliased outline covers the same 10
    // by 5 pixels.
    p.drawRect(Outline(Left, Top, Right, Bottom));
}

void QtCanvas::Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    Painter p(Image_, *this);
    p.drawEllipse(Outline(Left, Top, Right, Bottom));
}

void QtCanvas::RoundRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t CornerW,
                         int32_t CornerH) {
    Painter p(Image_, *this);
    // Qt takes corner radii, so the corner width and height are halved.
    p.drawRoundedRect(Outline(Left, Top, Right, Bottom), CornerW / 2.0, CornerH / 2.0);
}

void QtCanvas::SetPixel(int32_t X, int32_t Y, uint32_t Colour) {
    // Pixels outside the image are ignored.
    if (Image_.valid(X, Y)) Image_.setPixelColor(X, Y, ToQColor(Colour));
}

void QtCanvas::DrawLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    Painter p(Image_, *this);
    p.drawLine(X1, Y1, X2, Y2);
}

}  // namespace platform
