/*
 * Turns each drawing call into one text entry appended to Ops, so tests compare strings rather
 * than pixels. The Canvas base keeps the brush, pen and font, and each entry records that state as
 * it stands at the call. Lines arrive through the base's LineTo as DrawLine, so a line's entry
 * starts at the pen position. Text metrics come from the fixed CharWidth and LineHeight.
 */
#include "platform/canvas/recording_canvas.h"

#include <cstdio>

namespace platform {

namespace {

std::string Point(int32_t X, int32_t Y) { return std::to_string(X) + "," + std::to_string(Y); }

std::string Box(int32_t L, int32_t T, int32_t R, int32_t B) { return Point(L, T) + "-" + Point(R, B); }

}  // namespace

std::string ColourText(uint32_t Colour) {
    char buf[16];
    // Masking to 24 bits keeps the text at six digits: 0xFFC000 gives "$FFC000", and any higher
    // byte is dropped.
    std::snprintf(buf, sizeof buf, "$%06X", Colour & 0xFFFFFFu);
    return buf;
}

std::string RecordingCanvas::Pen() const {
    return " pen " + ColourText(PenColour()) + "/" + std::to_string(PenWidth());
}

std::string RecordingCanvas::Fill() const {
    // Gives " clear" for a clear brush, else a space and the colour, such as " $FFFFFF".
    return GetBrushStyle() == BrushStyle::Clear ? " clear" : ' ' + ColourText(BrushColour());
}

void RecordingCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text) {
    std::string op = "text " + Point(X, Y) + " " + Text;
    // Only a solid brush adds " on", matching the canvas rule that it fills the text cell first.
    if (GetBrushStyle() == BrushStyle::Solid) op += " on " + ColourText(BrushColour());
    Ops.push_back(op);
}

int32_t RecordingCanvas::TextWidth(const std::string& Text) {
    // One byte per character, as in code page 1251: "Name" is 4 x 7 = 28.
    return CharWidth * static_cast<int32_t>(Text.size());
}

int32_t RecordingCanvas::TextHeight(const std::string& Text) { return Text.empty() ? 0 : LineHeight; }

void RecordingCanvas::FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    // No " clear" here, since FillRect uses the brush colour whatever its style.
    Ops.push_back("fill " + Box(Left, Top, Right, Bottom) + " " + ColourText(BrushColour()));
}

void RecordingCanvas::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    Ops.push_back("rect " + Box(Left, Top, Right, Bottom) + Pen() + Fill());
}

void RecordingCanvas::Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    Ops.push_back("ellipse " + Box(Left, Top, Right, Bottom) + Pen() + Fill());
}

void RecordingCanvas::RoundRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t CornerW,
                                int32_t CornerH) {
    Ops.push_back("round " + Box(Left, Top, Right, Bottom) + " " + std::to_string(CornerW) + "x" +
                  std::to_string(CornerH) + Pen() + Fill());
}

void RecordingCanvas::SetPixel(int32_t X, int32_t Y, uint32_t Colour) {
    Ops.push_back("pixel " + Point(X, Y) + " " + ColourText(Colour));
}

void RecordingCanvas::DrawLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    Ops.push_back("line " + Box(X1, Y1, X2, Y2) + Pen());
}

std::vector<std::string> RecordingCanvas::OpsOf(const std::string& Prefix) const {
    std::vector<std::string> out;
    for (const std::string& op : Ops)
        if (op.compare(0, Prefix.size(), Prefix) == 0) out.push_back(op);
    return out;
}

}  // namespace platform
