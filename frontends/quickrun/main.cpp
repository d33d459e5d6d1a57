// quickrun: the small desktop front-end. Lists the scripts of the script
// folder, takes extra arguments and the enterprises, runs the chosen script
// and opens the workbook its last line names.
//
//   quickrun                                  the window
//   quickrun --screenshot FILE [ENTRY [N [end|run]]]
//                                             draws the window offscreen into
//                                             a PNG and ends: with ENTRY
//                                             chosen and the first N
//                                             enterprises of the industry
//                                             group ticked; "end" scrolls that
//                                             group to its end, "run" runs
//                                             ENTRY first
#include "frontends/common/qt/app_shell.h"
#include "frontends/common/qt/notifier.h"
#include "frontends/quickrun/quickrun_window.h"

int main(int argc, char** argv) {
    const frontends::ScreenshotRequest shot = frontends::ReadScreenshotRequest(argc, argv);
    frontends::NotifyingApplication app(argc, argv);
    QApplication::setApplicationName("Тальвеста");
    QApplication::setApplicationDisplayName("Тальвеста");
    frontends::MessageBoxNotifier boxes;
    frontends::KeptMessages kept;
    frontends::Notifier& notifier = shot.file != nullptr ? static_cast<frontends::Notifier&>(kept) : boxes;
    app.notifier = &notifier;

    return frontends::RunGuarded(notifier, [&] {
        quickrun::TForm1 window(notifier);
        if (shot.file != nullptr) {
            if (shot.chosen != nullptr) window.ChooseScript(QString::fromLocal8Bit(shot.chosen));
            return frontends::SaveScreenshot(window, window.Tree(), shot, kept, [&window] { window.RunBtnClick(); });
        }
        window.show();
        return QApplication::exec();
    });
}
