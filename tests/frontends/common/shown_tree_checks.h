// What the tests of both windows share about their trees: a turn of the
// wheel, and the check that what a window shows of its tree follows the
// tree's vertical scroll bar.
#pragma once

#include <functional>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "foundation/tree/tree_store.h"

namespace testsupport {

// Opens GROUP and every group below it, so that a window's tree is taller
// than its area.
inline void ExpandEveryGroup(TreeDir& group) {
    group.SetExpanded(true);
    for (TreeClass* c : group.Items)
        if (auto* sub = dynamic_cast<TreeDir*>(c)) ExpandEveryGroup(*sub);
}

// The widget's own rendering: QWidget::grab paints it afresh, so it shows
// what a repaint would show.
inline QImage Rendered(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// What the window shows of the widget: its area of the window's backing
// store, which changes only when the widget is repainted.
inline QImage Shown(QWidget& widget) {
    QWidget* window = widget.window();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();
    const QPoint at = widget.mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The centre of a part of the scroll bar (an arrow, the thumb) in the
// bar's coordinates.
inline QPoint PartOf(QScrollBar& bar, QStyle::SubControl part) {
    QStyleOptionSlider o;
    o.initFrom(&bar);
    o.subControls = QStyle::SC_All;
    o.orientation = bar.orientation();
    if (bar.orientation() == Qt::Horizontal) o.state |= QStyle::State_Horizontal;
    o.minimum = bar.minimum();
    o.maximum = bar.maximum();
    o.sliderPosition = bar.sliderPosition();
    o.sliderValue = bar.value();
    o.singleStep = bar.singleStep();
    o.pageStep = bar.pageStep();
    o.upsideDown = bar.invertedAppearance();
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &o, part, &bar).center();
}

// One notch of the wheel over Target: Delta 120 away from the user, -120
// towards the user.
inline void TurnWheel(QWidget& target, int delta) {
    QWheelEvent e(QPointF(5, 5), target.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &e);
}

// After a click on the bar's down arrow, a drag of its thumb and a wheel
// notch up over WheelTarget, the window's own pixels of the tree's image
// control are what the control paints now, and no longer what it showed
// before.
inline void ExpectShownTreeFollowsTheBar(QWidget& image, QScrollBar& bar, QWidget& wheelTarget) {
    auto arrow = [&bar] {
        for (int i = 0; i < 3; ++i) QTest::mouseClick(&bar, Qt::LeftButton, {}, PartOf(bar, QStyle::SC_ScrollBarAddLine));
    };
    auto drag = [&bar] {
        const QPoint from = PartOf(bar, QStyle::SC_ScrollBarSlider);
        const QPoint to = from + QPoint(0, 30);
        QTest::mousePress(&bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(&bar, to);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, to);
    };
    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {{"arrow", arrow}, {"drag", drag}, {"wheel", [&wheelTarget] { TurnWheel(wheelTarget, 120); }}};

    QImage before = Shown(image);
    ASSERT_TRUE(before == Rendered(image)) << "the window does not show the tree at the start";
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int position = bar.value();
        step.act();
        ASSERT_NE(bar.value(), position);
        const QImage now = Shown(image);
        EXPECT_TRUE(now == Rendered(image)) << "the window does not show the tree as it is drawn now";
        EXPECT_FALSE(now == before) << "the window still shows the tree as it was";
        before = now;
    }
}

// The rows of pixels of IMAGE that hold the colour of a selected row.
inline std::pair<int, int> HighlightBand(const QImage& image) {
    const QRgb highlight = qRgb(0, 192, 255);
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((row[x] & 0xFFFFFF) != (highlight & 0xFFFFFF)) continue;
            if (first < 0) first = y;
            last = y;
            break;
        }
    }
    return {first, last};
}

// With the keyboard at the tree (the focus widget after FOCUS runs), End
// takes the bar to its end, where the window shows the selected last row
// LAST whole with at most a row of blank below it; Page Up and Page Down
// move by a page, Home goes back to the start.
inline void ExpectPagingReachesTheLastRow(QWidget& image, QScrollBar& bar, TTree& tree, TreeClass& last,
                                          int rowHeight, const std::function<void()>& focus) {
    QWidget* window = image.window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    focus();
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    auto key = [](Qt::Key k) { QTest::keyClick(static_cast<QWidget*>(nullptr), k); };
    ASSERT_GT(bar.maximum(), 0);
    key(Qt::Key_End);
    EXPECT_EQ(bar.value(), bar.maximum());
    tree.SelectedRow = last.Row;
    tree.Refresh();
    image.update();
    const QImage shown = Shown(image);
    EXPECT_TRUE(shown == Rendered(image)) << "the window does not show the tree as it is drawn now";
    const auto [top, bottom] = HighlightBand(shown);
    ASSERT_GE(top, 0) << "the last row is not in view at the end of the range";
    EXPECT_EQ(bottom - top + 1, rowHeight) << "the last row is cut off";
    EXPECT_LE(image.height() - 1 - bottom, rowHeight) << "more than a row of blank below the last row";

    const int page = bar.pageStep();
    EXPECT_GT(page, 1);
    key(Qt::Key_PageUp);
    EXPECT_EQ(bar.value(), bar.maximum() - page);
    key(Qt::Key_Home);
    EXPECT_EQ(bar.value(), 0);
    key(Qt::Key_PageDown);
    EXPECT_EQ(bar.value(), page);
}

// Every caption of WINDOW (check boxes, buttons, labels) has the room its
// text needs: the whole width of a one-line caption, the height a wrapped
// one takes at its width.
inline void ExpectCaptionsWhole(QWidget& window) {
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        auto* label = qobject_cast<QLabel*>(w);
        if (label != nullptr) text = label->text();
        if (text.isEmpty()) continue;
        SCOPED_TRACE(text.toStdString());
        if (label != nullptr && label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "cut off below";
            const QFontMetrics m(label->font());
            for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
                EXPECT_LE(m.horizontalAdvance(word), label->contentsRect().width()) << "a word cut off";
        } else if (auto* push = qobject_cast<QPushButton*>(w)) {
            // A push button's hint has a least width of the style's; the text needs less.
            QStyleOptionButton o;
            o.initFrom(push);
            const QRect room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &o, push);
            EXPECT_GE(room.width(), QFontMetrics(push->font()).horizontalAdvance(text)) << "cut off";
        } else {
            EXPECT_GE(w->width(), w->sizeHint().width()) << "cut off at the right";
        }
    }
}

}  // namespace testsupport
