/*
 * Shows exceptions through a notifier, both those that escape event handlers and those that escape
 * the program's body. It also drives the offscreen screenshot mode: the arguments are read before
 * the application is made. Then the window is shown, ticked, scrolled or run, and grabbed into a
 * PNG, with the last kept message box painted over its centre.
 */
#include "frontends/common/qt/app_shell.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "frontends/common/enterprise_tree.h"
#include "frontends/common/selectable_nodes.h"
#include "platform/qt_canvas/qt_text.h"

namespace frontends {

bool NotifyingApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // The exception is swallowed and the event reported as unhandled, so the event loop keeps
        // running.
        if (notifier != nullptr) notifier->Message(platform::FromCp1251(e.what()));
    }
    return false;
}

int RunGuarded(Notifier& notifier, const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        notifier.Message(QString("Программа остановлена из-за ошибки: %1").arg(platform::FromCp1251(e.what())));
    } catch (...) {
        notifier.Message("Программа остановлена из-за неизвестной ошибки.");
    }
    return 1;
}

ScreenshotRequest ReadScreenshotRequest(int argc, char** argv) {
    ScreenshotRequest r;
    if (argc >= 3 && argc <= 6 && std::strcmp(argv[1], "--screenshot") == 0) {
        r.file = argv[2];
        r.chosen = argc >= 4 ? argv[3] : nullptr;
        // atoi gives 0 for a non-numeric count, which ticks nothing.
        r.ticks = argc >= 5 ? std::atoi(argv[4]) : 0;
        r.then = argc == 6 ? argv[5] : "";
        // This must happen before the QApplication exists, because Qt picks its platform plugin
        // then.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return r;
}

namespace {

// Opens the industry group and ticks its first N enterprises.
void TickIndustry(TTree& tree, int n) {
    const std::string& group = IndustryGroupName();
    if (auto* g = dynamic_cast<TTreeDirSys*>(tree.Find(group))) g->SetExpanded(true);
    for (int i = 1; i <= n; ++i) {
        // Leaves are looked up by the group name, ">" and an index from 1; absent ones are
        // skipped, so an N beyond the group ticks only the leaves that exist.
        if (TreeClass* leaf = tree.Find(group + ">" + std::to_string(i))) leaf->ClickAt(0, 0);
    }
    tree.Refresh();
}

}  // namespace

int SaveScreenshot(QWidget& window, TTree& tree, const ScreenshotRequest& request, const KeptMessages& messages,
                   const std::function<void()>& run) {
    window.show();
    const std::string then = request.then;
    // With "end", the group is opened even when N is 0 and nothing is ticked.
    if (request.ticks > 0 || then == "end") TickIndustry(tree, request.ticks);
    QApplication::processEvents();
    if (then == "end" && tree.ScrollY != nullptr) tree.ScrollY->SetPosition(tree.ScrollY->Max());
    if (then == "run" && run) run();
    QApplication::processEvents();
    QImage shot = window.grab().toImage();
    if (!messages.messages.isEmpty()) {
        // The box as the user would see it, over the middle of the window.
        InformationBox box(messages.messages.back(), &window);
        box.show();
        QApplication::processEvents();
        const QImage b = box.grab().toImage();
        QPainter p(&shot);
        p.drawImage((shot.width() - b.width()) / 2, (shot.height() - b.height()) / 2, b);
    }
    return shot.save(QString::fromLocal8Bit(request.file), "PNG") ? 0 : 1;
}

}  // namespace frontends
