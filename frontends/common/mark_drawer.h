// The drawer of the expander boxes and marks of the selectable tree's rows.
// One shared instance; it takes the canvas of the tree whose row it draws.
#pragma once

#include <cstdint>

#include "foundation/tree/tree_surface.h"

inline constexpr uint32_t kTickColour = 0x000080;  // maroon

struct TTreeDrawSys {
    bool IsGroup = false;
    bool Expanded = false;  // the group has a shown, matched child
    bool HasChildren = false;
    uint8_t Value = 0;
    uint8_t Kind = 0;
    TreeCanvas* Canvas = nullptr;

    // Draws the expander (groups: 12 pixels left of X) and the mark at
    // (X, Y), and moves X past the mark.
    void DrawMark(int32_t& X, int32_t& Y);
};

TTreeDrawSys& SharedDrawer();
