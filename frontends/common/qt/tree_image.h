// The tree image of the window: a widget that paints the enterprise tree
// through the Qt canvas, and the two scroll bars the tree moves its view
// with.
#pragma once

#include <functional>
#include <memory>

#include <QImage>
#include <QScrollBar>
#include <QWidget>

#include "foundation/tree/tree_surface.h"
#include "platform/qt_canvas/qt_canvas.h"

namespace frontends {

// A Qt scroll bar as the tree store sees one. A change of its position
// runs the tree's change handler, which redraws the tree's image, and then
// has View, the widget that shows that image, repainted.
class TreeBar : public TreeScrollBar {
public:
    TreeBar(QScrollBar* bar, QWidget* view);
    int32_t Position() const override;
    void SetPosition(int32_t position) override;
    int32_t Max() const override;
    void SetMax(int32_t max) override;
    void SetPage(int32_t page) override;
    void SetOnChange(std::function<void()> handler) override;

private:
    QScrollBar* bar_;
    QWidget* view_;
    std::function<void()> onChange_;
};

class TreeImage : public QWidget {
public:
    explicit TreeImage(QWidget* parent);

    platform::QtCanvas& Canvas() { return *canvas_; }
    // The drawing area's size, as the tree refers to it.
    int32_t* HeightRef() { return &height_; }
    int32_t* WidthRef() { return &width_; }

    // The image takes the keyboard focus, and the paging keys (Page Up,
    // Page Down, Home, End and the arrows up and down) it receives move BAR.
    void PageWith(QScrollBar* bar);

    // Runs after the image has taken the widget's new size (the tree redraws).
    std::function<void()> onResized;
    // Button released (with the button) and double click, in image pixels.
    std::function<void(Qt::MouseButton, int x, int y)> onMouseUp;
    std::function<void()> onDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QScrollBar* pageBar_ = nullptr;
    QImage image_;
    std::unique_ptr<platform::QtCanvas> canvas_;
    int32_t height_ = 0;
    int32_t width_ = 0;
};

}  // namespace frontends
