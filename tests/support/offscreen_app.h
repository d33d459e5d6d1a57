// The widget application of a Qt test, made once per process and drawn
// offscreen; never destroyed, since Qt's own thread storage is gone by the
// time static objects are.
#pragma once

#include <QApplication>

namespace testsupport {

inline void EnsureOffscreenApplication() {
    if (QApplication::instance() != nullptr) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qt_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}  // namespace testsupport
