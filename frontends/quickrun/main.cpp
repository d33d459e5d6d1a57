// quickrun: the small desktop front-end. Lists the scripts of the script
// folder, takes extra arguments and the enterprises, runs the chosen script
// and opens the workbook its last line names.
//
//   quickrun                      the window
//   quickrun --screenshot FILE    draws the window offscreen into a PNG and ends
#include <cstring>
#include <exception>

#include <QApplication>
#include <QPixmap>

#include "frontends/picker/notifier.h"
#include "frontends/quickrun/quickrun_window.h"

namespace {

// Exceptions that reach the event loop are shown, not fatal.
class QuickrunApplication : public QApplication {
public:
    using QApplication::QApplication;
    picker::Notifier* notifier = nullptr;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            if (notifier != nullptr) notifier->Message(QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const char* screenshot = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--screenshot") == 0) {
        screenshot = argv[2];
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QuickrunApplication app(argc, argv);
    QApplication::setApplicationName("Тальвеста");
    QApplication::setApplicationDisplayName("Тальвеста");
    picker::MessageBoxNotifier notifier;
    app.notifier = &notifier;

    quickrun::TForm1 window(notifier);
    window.show();
    if (screenshot != nullptr) {
        QApplication::processEvents();
        return window.grab().save(QString::fromLocal8Bit(screenshot), "PNG") ? 0 : 1;
    }
    return QApplication::exec();
}
