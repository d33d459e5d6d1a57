// picker: the desktop front-end. Lists the scripts of the script folder,
// takes the period and the enterprises, runs the chosen script.
//
//   picker                                   the window
//   picker --screenshot FILE [SCRIPT [N]]    draws the window offscreen into a
//                                            PNG and ends: with SCRIPT chosen
//                                            and the first N enterprises of
//                                            the industry group ticked
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <QApplication>
#include <QPixmap>

#include "frontends/picker/notifier.h"
#include "frontends/common/cmd_runner.h"
#include "frontends/common/selectable_nodes.h"
#include "frontends/picker/text_bits.h"
#include "frontends/picker/picker_window.h"
#include "frontends/picker/process_runner.h"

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

// Opens the industry group and ticks its first N enterprises.
void TickForScreenshot(picker::TForm1& window, int n) {
    const std::string group = picker::Cp1251("Отрасль");
    if (auto* g = dynamic_cast<TTreeDirSys*>(window.Tree().Find(group))) g->SetExpanded(true);
    for (int i = 1; i <= n; ++i) {
        if (TreeClass* leaf = window.Tree().Find(group + ">" + std::to_string(i))) leaf->ClickAt(0, 0);
    }
    window.Tree().Refresh();
}

}  // namespace

int main(int argc, char** argv) {
    const char* screenshot = nullptr;
    const char* chosen = nullptr;
    int ticks = 0;
    if (argc >= 3 && argc <= 5 && std::strcmp(argv[1], "--screenshot") == 0) {
        screenshot = argv[2];
        chosen = argc >= 4 ? argv[3] : nullptr;
        ticks = argc == 5 ? std::atoi(argv[4]) : 0;
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    PickerApplication app(argc, argv);
    QApplication::setApplicationName("Вельмира");
    picker::MessageBoxNotifier notifier;
    app.notifier = &notifier;

    picker::ProcessRunner runner;
    picker::PickerEnvironment env;
    env.notifier = &notifier;
    env.runner = &runner;
    env.openWorkbook = [](const std::string& path) { return RunApplication("Excel.exe", path); };
    picker::TForm1 window(std::move(env));
    if (screenshot != nullptr) {
        if (chosen != nullptr) window.ChooseScript(QString::fromLocal8Bit(chosen));
        window.show();
        if (ticks > 0) TickForScreenshot(window, ticks);
        QApplication::processEvents();
        return window.grab().save(QString::fromLocal8Bit(screenshot), "PNG") ? 0 : 1;
    }
    window.show();
    return QApplication::exec();
}
