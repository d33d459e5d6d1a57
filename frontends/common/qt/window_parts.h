// Pieces both desktop windows are built from: named widgets (the names the
// tests and the screenshots find them by), the windows' small face, a
// central row without margins for their panels, panels that grow to their
// captions, the texts of a run that failed or that the system or the
// interpreter would refuse, and messages shown once a window is up.
#pragma once

#include <algorithm>
#include <cstddef>

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QString>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QWidget>

#include "frontends/common/qt/notifier.h"

namespace frontends {

template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// Tahoma at 8 points; without it a condensed face keeps the captions
// within the panels.
inline QFont WindowFont() {
    QFont font;
    font.setFamilies({"Tahoma", "DejaVu Sans Condensed", "Liberation Sans Narrow"});
    font.setPointSize(8);
    return font;
}

// Fixes PANEL's width at the design's WIDTH, or wider where the face here
// makes one of its check boxes or one-line labels wider than that: the
// panel keeps its layout and grows to its texts; the result is how much
// it grew, by which the window grows too, so that the panels beside it
// keep their widths. Call once its controls are in place.
inline int FitPanelToCaptions(QWidget* panel, int width) {
    int needed = width;
    const QMargins m = panel->layout() != nullptr ? panel->layout()->contentsMargins() : QMargins();
    int frame = 0;
    if (auto* f = qobject_cast<QFrame*>(panel)) frame = 2 * f->frameWidth();
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        auto* label = qobject_cast<QLabel*>(w);
        if (qobject_cast<QCheckBox*>(w) == nullptr && (label == nullptr || label->wordWrap())) continue;
        needed = std::max(needed, w->sizeHint().width() + m.left() + m.right() + frame);
    }
    panel->setFixedWidth(needed);
    return needed - width;
}

// The status of a run that ended with an error or was killed.
inline const char* const kStatusFailed = "Скрипт завершился с ошибкой";

// The message of a failed run: its own error, then what else went wrong
// after it (ALSO; nothing when empty).
inline QString FailedRunText(const QString& Error, const QString& Also) {
    return Also.isEmpty() ? Error : Error + "\n\n" + Also;
}

// The status and the message of a run refused because the system would
// not start a program with so long a command line.
inline const char* const kStatusTooLong = "Скрипт не запущен: слишком длинная командная строка";
inline QString TooLongText(size_t Enterprises) {
    if (Enterprises == 0) return "Командная строка длиннее, чем принимает система: сократите дополнительные параметры.";
    return QString("Отмечено предприятий: %1. Столько система не передаст скрипту за один запуск: "
                   "отметьте меньше предприятий и запустите скрипт по частям.")
        .arg(Enterprises);
}

// The status and the message of a run refused because the interpreter
// could not open its script: it names the file in double quotes in a
// command of its own, so a double quote in the name ends the name.
inline const char* const kStatusQuoteInName = "Скрипт не запущен: кавычка в имени файла";
inline QString QuoteInNameText(const QString& Path) {
    return QString("В имени файла скрипта %1 есть двойная кавычка (\"): с ней интерпретатор не откроет файл. "
                   "Переименуйте файл.")
        .arg(Path);
}

// Shows TEXT through NOTIFIER once the events of WINDOW run, that is once
// it is up.
inline void MessageOnceUp(QWidget& Window, Notifier& Notifier, const QString& Text) {
    QMetaObject::invokeMethod(&Window, [&Notifier, Text] { Notifier.Message(Text); }, Qt::QueuedConnection);
}

// The window's central widget with a row layout that has no margins and
// no spacing.
inline QHBoxLayout* CentralRow(QMainWindow& window) {
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

}  // namespace frontends
