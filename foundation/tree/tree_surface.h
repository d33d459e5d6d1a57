// What the tree store needs of a drawing surface and the seam through which
// the tree drawing module plugs in. The programs that draw trees implement
// the two surfaces over their window toolkit; `script` never draws.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

class TTree;
class TTreeDir;

// Platform colour value of white.
inline constexpr uint32_t kTreeWhite = 0xFFFFFF;

class TreeCanvas {
public:
    virtual ~TreeCanvas() = default;
    virtual void SetPixel(int32_t X, int32_t Y, uint32_t Colour) = 0;
};

class TreeScrollBar {
public:
    virtual ~TreeScrollBar() = default;
    virtual int32_t Position() const = 0;
    virtual void SetPosition(int32_t Position) = 0;
    virtual int32_t Max() const = 0;
    virtual void SetMax(int32_t Max) = 0;
    // The handler runs whenever the position changes.
    virtual void SetOnChange(std::function<void()> Handler) = 0;
};

// Installed by the drawing module when a program that draws starts. Until
// then a group's draw handler draws nothing and a scroll bar change does
// nothing.
struct TreeDrawingHooks {
    // The draw handler of a TTreeDir (its own row and its children).
    std::function<int32_t(TTreeDir& Node, int32_t Height, int32_t X, int32_t& Y, int32_t Row,
                          int32_t SelectedRow, int32_t& SelectedX)>
        DrawDir;
    // The change event of a tree's scroll bars; SenderClass is the class
    // name of what sent it.
    std::function<void(TTree& Tree, std::string_view SenderClass)> Change;
};

TreeDrawingHooks& TreeDrawing();
