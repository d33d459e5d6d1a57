// Pieces both desktop windows are built from: named widgets (the names the
// tests and the screenshots find them by), the windows' small face and a
// central row without margins for their panels.
#pragma once

#include <QFont>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QWidget>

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
