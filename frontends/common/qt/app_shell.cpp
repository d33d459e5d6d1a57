#include "frontends/common/qt/app_shell.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <QPixmap>
#include <QWidget>

#include "frontends/common/enterprise_tree.h"
#include "frontends/common/selectable_nodes.h"

namespace frontends {

bool NotifyingApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (notifier != nullptr) notifier->Message(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

ScreenshotRequest ReadScreenshotRequest(int argc, char** argv) {
    ScreenshotRequest r;
    if (argc >= 3 && argc <= 5 && std::strcmp(argv[1], "--screenshot") == 0) {
        r.file = argv[2];
        r.chosen = argc >= 4 ? argv[3] : nullptr;
        r.ticks = argc == 5 ? std::atoi(argv[4]) : 0;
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
        if (TreeClass* leaf = tree.Find(group + ">" + std::to_string(i))) leaf->ClickAt(0, 0);
    }
    tree.Refresh();
}

}  // namespace

int SaveScreenshot(QWidget& window, TTree& tree, const ScreenshotRequest& request) {
    window.show();
    if (request.ticks > 0) TickIndustry(tree, request.ticks);
    QApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(request.file), "PNG") ? 0 : 1;
}

}  // namespace frontends
