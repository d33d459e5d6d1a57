// What the tree store needs of a window to draw on: a canvas (the abstract
// canvas of platform/canvas) and scroll bars. The programs that draw trees
// implement them over their window toolkit; `script` never draws.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/canvas/canvas.h"

using TreeCanvas = platform::Canvas;

// Platform colour values of the drawing.
inline constexpr uint32_t kTreeWhite = 0xFFFFFF;
inline constexpr uint32_t kTreeHighlight = 0xFFC000;  // red 0, green 192, blue 255

class TreeScrollBar {
public:
    virtual ~TreeScrollBar() = default;
    virtual int32_t Position() const = 0;
    virtual void SetPosition(int32_t Position) = 0;
    virtual int32_t Max() const = 0;
    virtual void SetMax(int32_t Max) = 0;
    // The steps of one page (a bar without paging ignores it).
    virtual void SetPage(int32_t) {}
    // The handler runs whenever the position changes.
    virtual void SetOnChange(std::function<void()> Handler) = 0;
};
