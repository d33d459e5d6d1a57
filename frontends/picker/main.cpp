// picker: the desktop front-end. Lists the scripts of the script folder,
// takes the period and the enterprises, runs the chosen script.
//
//   picker                                   the window
//   picker --screenshot FILE [SCRIPT [N [end|run]]]
//                                            draws the window offscreen into a
//                                            PNG and ends: with SCRIPT chosen
//                                            and the first N enterprises of
//                                            the industry group ticked; "end"
//                                            scrolls that group to its end,
//                                            "run" runs SCRIPT first
#include <utility>

#include "frontends/common/qt/app_shell.h"
#include "frontends/common/qt/notifier.h"
#include "frontends/picker/picker_window.h"
#include "frontends/picker/process_runner.h"

int main(int argc, char** argv) {
    const frontends::ScreenshotRequest shot = frontends::ReadScreenshotRequest(argc, argv);
    frontends::NotifyingApplication app(argc, argv);
    QApplication::setApplicationName("Вельмира");
    frontends::MessageBoxNotifier boxes;
    frontends::KeptMessages kept;
    frontends::Notifier& notifier = shot.file != nullptr ? static_cast<frontends::Notifier&>(kept) : boxes;
    app.notifier = &notifier;

    picker::ProcessRunner runner;
    return frontends::RunGuarded(notifier, [&] {
        picker::PickerEnvironment env;
        env.notifier = &notifier;
        env.runner = &runner;
        env.openWorkbook = picker::OpenWorkbook;
        picker::TForm1 window(std::move(env));
        if (shot.file != nullptr) {
            if (shot.chosen != nullptr) window.ChooseScript(QString::fromLocal8Bit(shot.chosen));
            return frontends::SaveScreenshot(window, window.Tree(), shot, kept, [&window] {
                window.RunBtnClick();
                while (window.Running())
                    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            });
        }
        window.show();
        return QApplication::exec();
    });
}
