// quickrun: the small desktop front-end. Lists the scripts of the script
// folder, takes extra arguments and the enterprises, runs the chosen script
// and opens the workbook its last line names.
//
//   quickrun                                  the window
//   quickrun --screenshot FILE [ENTRY [N]]    draws the window offscreen into
//                                             a PNG and ends: with ENTRY
//                                             chosen and the first N
//                                             enterprises of the industry
//                                             group ticked
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <QApplication>
#include <QPixmap>

#include "foundation/tree/tree_store.h"
#include "frontends/common/selectable_nodes.h"
#include "frontends/picker/notifier.h"
#include "frontends/picker/text_bits.h"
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

// Opens the industry group and ticks its first N enterprises.
void TickForScreenshot(quickrun::TForm1& window, int n) {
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
    QuickrunApplication app(argc, argv);
    QApplication::setApplicationName("Тальвеста");
    QApplication::setApplicationDisplayName("Тальвеста");
    picker::MessageBoxNotifier notifier;
    app.notifier = &notifier;

    quickrun::TForm1 window(notifier);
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
