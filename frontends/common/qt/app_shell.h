// What both desktop programs do around their window: exceptions that reach
// the event loop are shown through the notifier instead of ending the
// program, and "--screenshot FILE [CHOSEN [N]]" draws the window offscreen
// into a PNG with the first N enterprises of the industry group ticked.
#pragma once

#include <QApplication>

#include "foundation/tree/tree_store.h"
#include "frontends/common/qt/notifier.h"

namespace frontends {

class NotifyingApplication : public QApplication {
public:
    using QApplication::QApplication;
    Notifier* notifier = nullptr;

    bool notify(QObject* receiver, QEvent* event) override;
};

struct ScreenshotRequest {
    const char* file = nullptr;    // none: no screenshot asked for
    const char* chosen = nullptr;  // the script to choose first, if any
    int ticks = 0;
};

// Reads the screenshot arguments; when they are there, Qt is told to draw
// offscreen (call before the application is made).
ScreenshotRequest ReadScreenshotRequest(int argc, char** argv);

// Shows WINDOW, ticks the enterprises of TREE, draws the window into the
// request's file; the program's exit code (0 when the file is saved).
int SaveScreenshot(QWidget& window, TTree& tree, const ScreenshotRequest& request);

}  // namespace frontends
