#include "frontends/quickrun/tree_image.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include "foundation/tree/tree_store.h"

namespace quickrun {

QtTreeScrollBar::QtTreeScrollBar(QScrollBar* Bar) : Bar_(Bar) {
    QObject::connect(Bar_, &QScrollBar::valueChanged, Bar_, [this] {
        if (Handler_) Handler_();
    });
}

int32_t QtTreeScrollBar::Position() const { return Bar_->value(); }
void QtTreeScrollBar::SetPosition(int32_t Position) { Bar_->setValue(Position); }
int32_t QtTreeScrollBar::Max() const { return Bar_->maximum(); }

void QtTreeScrollBar::SetMax(int32_t Max) {
    const QSignalBlocker quiet(Bar_);
    Bar_->setMaximum(Max);
}

void QtTreeScrollBar::SetOnChange(std::function<void()> Handler) { Handler_ = std::move(Handler); }

TreeImage::TreeImage(QWidget* Parent) : QWidget(Parent) {
    // Never a null image: the tree may draw before the first resize.
    Image_ = QImage(1, 1, QImage::Format_RGB32);
    Image_.fill(Qt::white);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TreeImage::Attach(TTree* Tree) {
    Tree_ = Tree;
    Tree_->HeightRef = &Height_;
    Tree_->WidthRef = &Width_;
    Tree_->OnAfterDraw = [this](TTree&) { update(); };
}

void TreeImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Image_);
}

// The image takes the widget's size and the tree is drawn again.
void TreeImage::resizeEvent(QResizeEvent*) {
    Image_ = QImage(size(), QImage::Format_RGB32);
    Image_.fill(Qt::white);
    Height_ = height();
    Width_ = width();
    if (Tree_) Tree_->Refresh();
}

// Every button acts alike: the mark or expander under the mouse.
void TreeImage::mouseReleaseEvent(QMouseEvent* Event) {
    const QPoint at = Event->position().toPoint();
    if (Tree_) Tree_->Click(at.x(), at.y());
}

void TreeImage::mouseDoubleClickEvent(QMouseEvent*) {
    if (Tree_) Tree_->ToggleSelected();
}

}  // namespace quickrun
