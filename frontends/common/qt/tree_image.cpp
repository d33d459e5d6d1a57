/*
 * Adapts Qt scroll bars to the tree store's scroll-bar interface and holds an image that the tree
 * draws into through a canvas. The widget paints that image, rebuilds it on resize, and passes
 * mouse and paging-key events to callbacks or to the scroll bar.
 */
#include "frontends/common/qt/tree_image.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace frontends {

TreeBar::TreeBar(QScrollBar* bar, QWidget* view) : bar_(bar), view_(view) {
    // Every value change, from the user or from SetPosition, runs the tree's handler before the
    // repaint, so the image is redrawn first.
    QObject::connect(bar_, &QScrollBar::valueChanged, [this] {
        if (onChange_) onChange_();
        view_->update();
    });
}

int32_t TreeBar::Position() const { return bar_->value(); }
void TreeBar::SetPosition(int32_t position) { bar_->setValue(position); }
int32_t TreeBar::Max() const { return bar_->maximum(); }
void TreeBar::SetMax(int32_t max) { bar_->setMaximum(max); }
void TreeBar::SetPage(int32_t page) { bar_->setPageStep(page); }
void TreeBar::SetOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }

TreeImage::TreeImage(QWidget* parent)
    : QWidget(parent), image_(1, 1, QImage::Format_RGB32), canvas_(std::make_unique<platform::QtCanvas>(image_)) {
    image_.fill(Qt::white);
}

void TreeImage::PageWith(QScrollBar* bar) {
    pageBar_ = bar;
    setFocusPolicy(Qt::StrongFocus);
}

void TreeImage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (pageBar_ != nullptr) {
                // The key goes to the scroll bar, whose value change redraws the tree; any other
                // key falls through to QWidget.
                QApplication::sendEvent(pageBar_, event);
                return;
            }
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

void TreeImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

void TreeImage::resizeEvent(QResizeEvent*) {
    // The image is replaced in place: the canvas keeps referring to it.
    image_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image_.fill(Qt::white);
    height_ = height();
    width_ = width();
    if (onResized) onResized();
    update();
}

void TreeImage::mouseReleaseEvent(QMouseEvent* event) {
    if (onMouseUp) onMouseUp(event->button(), event->position().toPoint().x(), event->position().toPoint().y());
    update();
}

void TreeImage::mouseDoubleClickEvent(QMouseEvent*) {
    if (onDoubleClick) onDoubleClick();
    update();
}

}  // namespace frontends
