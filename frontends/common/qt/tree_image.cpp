#include "frontends/common/qt/tree_image.h"

#include <QMouseEvent>
#include <QPainter>

namespace frontends {

TreeBar::TreeBar(QScrollBar* bar, QWidget* view) : bar_(bar), view_(view) {
    QObject::connect(bar_, &QScrollBar::valueChanged, [this] {
        if (onChange_) onChange_();
        view_->update();
    });
}

int32_t TreeBar::Position() const { return bar_->value(); }
void TreeBar::SetPosition(int32_t position) { bar_->setValue(position); }
int32_t TreeBar::Max() const { return bar_->maximum(); }
void TreeBar::SetMax(int32_t max) { bar_->setMaximum(max); }
void TreeBar::SetOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }

TreeImage::TreeImage(QWidget* parent)
    : QWidget(parent), image_(1, 1, QImage::Format_RGB32), canvas_(std::make_unique<platform::QtCanvas>(image_)) {
    image_.fill(Qt::white);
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
