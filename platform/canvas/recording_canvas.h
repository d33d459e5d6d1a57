// A canvas that draws nothing and lists its drawing operations as texts,
// with fixed text metrics, so that tests can compare what was drawn.
#pragma once

#include <string>
#include <vector>

#include "platform/canvas/canvas.h"

namespace platform {

class RecordingCanvas : public Canvas {
public:
    // Metrics: every character CharWidth wide, every non-empty text
    // LineHeight high.
    int32_t CharWidth = 7;
    int32_t LineHeight = 14;

    // One entry per operation, for example
    //   "text 22,2 Name on $FFC000"   (" on ..." only with a solid brush)
    //   "fill 0,0-100,50 $FFFFFF"
    //   "rect 10,4-20,14 pen $000000/1 clear"
    //   "line 12,9-17,9 pen $000000/2"
    //   "round 12,4-17,9 3x3 pen $000000/1 clear"
    //   "ellipse ...", "pixel 0,0 $FFFFFF"
    std::vector<std::string> Ops;

    void TextOut(int32_t X, int32_t Y, const std::string& Text) override;
    int32_t TextWidth(const std::string& Text) override;
    int32_t TextHeight(const std::string& Text) override;
    void FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
    void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
    void Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
    void RoundRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t CornerW,
                   int32_t CornerH) override;
    void SetPixel(int32_t X, int32_t Y, uint32_t Colour) override;

    // The entries that begin with Prefix ("text", "line", ...).
    std::vector<std::string> OpsOf(const std::string& Prefix) const;

protected:
    void DrawLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) override;

private:
    std::string Pen() const;
    std::string Fill() const;
};

// "$BBGGRR" with six hexadecimal digits.
std::string ColourText(uint32_t Colour);

}  // namespace platform
