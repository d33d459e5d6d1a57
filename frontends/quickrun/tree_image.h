// The tree's drawing surface in the window: an image the tree draws on
// through the Qt canvas, shown as it is, with two Qt scroll bars as the
// tree's scroll bars. Mouse releases, double clicks and the resizing of
// the image go to the tree.
#pragma once

#include <cstdint>
#include <functional>

#include <QImage>
#include <QWidget>

#include "foundation/tree/tree_surface.h"
#include "platform/qt_canvas/qt_canvas.h"

class QScrollBar;
class TTree;

namespace quickrun {

// A Qt scroll bar seen by the tree. Setting the maximum moves no handler,
// as with the tree's own scroll bars; moving the position does.
class QtTreeScrollBar : public TreeScrollBar {
public:
    explicit QtTreeScrollBar(QScrollBar* Bar);
    int32_t Position() const override;
    void SetPosition(int32_t Position) override;
    int32_t Max() const override;
    void SetMax(int32_t Max) override;
    void SetOnChange(std::function<void()> Handler) override;

private:
    QScrollBar* Bar_;
    std::function<void()> Handler_;
};

class TreeImage : public QWidget {
public:
    explicit TreeImage(QWidget* Parent);
    platform::QtCanvas& Canvas() { return Canvas_; }
    const QImage& Image() const { return Image_; }
    // The tree drawn here; its height and width references point at the
    // image's size.
    void Attach(TTree* Tree);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
    QImage Image_;
    platform::QtCanvas Canvas_{Image_};
    int32_t Height_ = 0;
    int32_t Width_ = 0;
    TTree* Tree_ = nullptr;
};

}  // namespace quickrun
