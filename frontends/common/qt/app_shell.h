// What both desktop programs do around their window: exceptions that reach
// the event loop are shown through the notifier instead of ending the
// program, one that ends the program is shown first, and "--screenshot FILE [CHOSEN [N [end|run]]]" draws the window
// offscreen into a PNG with the first N enterprises of the industry group
// ticked; with "end" the industry group is open and scrolled to its end,
// with "run" the chosen script has run and the message box it left is
// drawn over the window.
#pragma once

#include <functional>

#include <QApplication>
#include <QStringList>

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
    const char* then = "";         // "end", "run" or nothing
};

// The notifier of a screenshot: the messages are kept to be drawn, and
// every question is answered no.
class KeptMessages : public Notifier {
public:
    QStringList messages;
    void Message(const QString& text) override { messages << text; }
    bool Ask(const QString&) override { return false; }
};

// Runs BODY, the life of the window, and gives its exit code. An error
// that escapes it (one that the window's creation met, say) ends the
// program with exit code 1 after a message box through NOTIFIER that names
// it, in place of an abort.
int RunGuarded(Notifier& notifier, const std::function<int()>& body);

// Reads the screenshot arguments; when they are there, Qt is told to draw
// offscreen (call before the application is made).
ScreenshotRequest ReadScreenshotRequest(int argc, char** argv);

// Shows WINDOW, ticks the enterprises of TREE, then scrolls or RUNs (which
// returns once the run has ended) as asked, and draws the window with the
// last of MESSAGES' boxes into the request's file; the program's exit code
// (0 when the file is saved).
int SaveScreenshot(QWidget& window, TTree& tree, const ScreenshotRequest& request, const KeptMessages& messages,
                   const std::function<void()>& run);

}  // namespace frontends
