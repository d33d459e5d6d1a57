// picker: the desktop front-end. Lists the scripts of the script folder,
// takes the period and the enterprises, runs the chosen script.
//
//   picker                      the window
//   picker --screenshot FILE    draws the window offscreen into a PNG and ends
#include <cstring>
#include <exception>
#include <string>

#include <QApplication>
#include <QPixmap>

#include "frontends/picker/notifier.h"
#include "frontends/picker/picker_window.h"

namespace {

// Exceptions that reach the event loop are shown, not fatal.
class PickerApplication : public QApplication {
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
    PickerApplication app(argc, argv);
    QApplication::setApplicationName("Вельмира");
    picker::MessageBoxNotifier notifier;
    app.notifier = &notifier;

    picker::PickerEnvironment env;
    env.notifier = &notifier;
    picker::TForm1 window(std::move(env));
    if (screenshot != nullptr) {
        window.show();
        QApplication::processEvents();
        return window.grab().save(QString::fromLocal8Bit(screenshot), "PNG") ? 0 : 1;
    }
    window.show();
    return QApplication::exec();
}
