/*
 * Draws one tree row's expander box and its radio, check or counter mark on a canvas, then moves X
 * past what it drew. A caller fills in the single shared drawer's state for the row, including the
 * canvas, before each call.
 */
#include "frontends/common/mark_drawer.h"

#include <string>

#include "frontends/common/selectable_nodes.h"

// A function-local static gives one drawer for every tree, created on first use.
TTreeDrawSys& SharedDrawer() {
    static TTreeDrawSys drawer;
    return drawer;
}

void TTreeDrawSys::DrawMark(int32_t& X, int32_t& Y) {
    if (!Canvas) return;
    TreeCanvas& c = *Canvas;
    c.SetPenWidth(1);
    c.SetPenColour(platform::kColourBlack);
    // The brush colour is saved so that a solid brush of the same colour can be restored after the
    // clear-brush drawing.
    const uint32_t brush = c.BrushColour();
    c.SetBrushStyle(platform::BrushStyle::Clear);

    if (IsGroup) {
        // The expander takes the 12 pixels left of X, and X is restored afterwards, so the mark
        // starts at the caller's X.
        X -= 12;
        if (HasChildren || !TreeForm().DotForChildless) {
            c.Rectangle(X, Y + 2, X + 10, Y + 12);
            c.SetPenWidth(2);
            c.MoveTo(X + 2, Y + 7);
            c.LineTo(X + 7, Y + 7);
            if (!Expanded) {  // a plus for a closed group, a minus for an open one
                c.MoveTo(X + 5, Y + 4);
                c.LineTo(X + 5, Y + 9);
            }
        } else {
            c.RoundRect(X + 2, Y + 2, X + 7, Y + 7, 3, 3);
        }
        X += 12;
    }

    c.SetPenWidth(1);
    switch (Kind) {
        case kRadioNode:
            c.Ellipse(X, Y, X + 14, Y + 14);
            break;
        case kCheckNode:
            c.Rectangle(X, Y, X + 14, Y + 14);
            break;
        case kCounterNode: {
            const std::string s = std::to_string(Value);
            const int32_t w = c.TextWidth(s);
            c.RoundRect(X, Y, X + w, Y + 14, 5, 5);
            c.TextOut(X, Y, s);
            X += w + 2;
            break;
        }
        default:
            break;
    }
    c.SetBrushStyle(platform::BrushStyle::Solid);
    c.SetBrushColour(brush);

    if (Kind == kRadioNode || Kind == kCheckNode) {
        if (Value != 0) {
            c.SetPenWidth(2);
            c.SetPenColour(kTickColour);
            c.MoveTo(X + 3, Y + 7);
            c.LineTo(X + 4, Y + 11);
            c.LineTo(X + 11, Y + 4);
        }
        // A radio or check mark takes 15 pixels: 14 for its box and one of gap.
        X += 15;
    }
}
