// quickrun_screenshot FILE: the window drawn offscreen into a PNG, over a
// small directory of enterprises made in a temporary folder, with the
// example scripts listed, one chosen, and three enterprises ticked.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include <QApplication>
#include <QListWidget>
#include <QPixmap>

#include "foundation/dbf/dbf_data.h"
#include "foundation/dbf/dbf_tables.h"
#include "foundation/tree/tree_store.h"
#include "frontends/picker/notifier.h"
#include "frontends/picker/text_bits.h"
#include "frontends/quickrun/quickrun_window.h"

namespace fs = std::filesystem;
using picker::Cp1251;
using platform::Variant;

namespace {

// Shows nothing and answers every question with no, so the offscreen run never waits on a message
// box.
struct QuietNotifier : picker::Notifier {
    void Message(const QString&) override {}
    bool Ask(const QString&) override { return false; }
};

// Builds a dBase directory table of six enterprise records; returns false when the new table
// cannot be opened or a record cannot be written.
bool MakeDirectory(const std::string& base) {
    DBFLogFlag = false;
    TDBF_Fields f;
    for (auto [name, type, len] : std::initializer_list<std::tuple<const char*, char, int>>{
             {"EKOD", 'C', 8}, {"NAME_SOKR2", 'C', 30}, {"WD", 'N', 3}, {"GOS_SECTOR", 'C', 4},
             {"KOPF", 'N', 2}, {"KOD_OKRUG", 'N', 4}})
        AddField(f, name, type, static_cast<uint16_t>(len), 0, false);
    CreateBase(base, f, false);
    TDBF_Data d;
    d.StrType = 1;
    if (!d.Open(base, "rw", okOnce, true, true)) return false;
    for (auto [ekod, name, wd, gos, kopf, okrug] :
         std::initializer_list<std::tuple<const char*, const char*, int, const char*, int, int>>{
             {"00101", "Северный завод", 1, "Г", 41, 1101},
             {"00102", "Ромашка", 2, "А", 65, 2206},
             {"00103", "Стройресурс", 8, "А", 67, 1105},
             {"00104", "Водоканал", 1, "Г", 42, 7703},
             {"00105", "Институт связи", 2, "Г", 41, 1101},
             {"00106", "Механика", 8, "А", 47, 4404}}) {
        d.Append(true);
        d.SetFieldByName("EKOD", Variant::FromString(ekod));
        // Text fields take 1251 bytes, converted from the literals in the source.
        d.SetFieldByName("NAME_SOKR2", Variant::FromString(Cp1251(name)));
        d.SetFieldByName("WD", Variant::FromInt(wd));
        d.SetFieldByName("GOS_SECTOR", Variant::FromString(Cp1251(gos)));
        d.SetFieldByName("KOPF", Variant::FromInt(kopf));
        d.SetFieldByName("KOD_OKRUG", Variant::FromInt(okrug));
        if (!d.WriteCurrent(true, false)) return false;
    }
    d.Close();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the PNG path; any other count exits with 2, and later failures exit
    // with 1.
    if (argc != 2) return 2;
    // Made absolute before the current folder moves, so a relative path still lands where the
    // caller meant.
    const fs::path out = fs::absolute(argv[1]);
    const fs::path examples = fs::path(PROJECT_SOURCE_DIR) / "examples";
    char pattern[] = "/tmp/quickrun_shot_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path dir = pattern;
    // The window reads setting.ini from the current folder, so the temporary folder is entered
    // first; the settings point the directory at the new table and the scripts at the project's
    // examples.
    fs::current_path(dir);
    std::ofstream("setting.ini", std::ios::binary)
        << "[Def]\r\nSPRPR=" << (dir / "SPRPR").string() << "\r\nScript=" << examples.string() << "\r\n";
    int code = 1;
    if (MakeDirectory((dir / "SPRPR").string())) {
        // Set before QApplication is built, since the platform is chosen when it starts.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        QApplication::setApplicationName("Тальвеста");
        QuietNotifier notifier;
        quickrun::TForm1 window(notifier);
        window.show();
        // Pending events, the first show among them, are processed before the list and tree are
        // touched.
        QApplication::processEvents();
        if (auto* lb = window.findChild<QListWidget*>("LB"); lb && lb->count() > 0) lb->setCurrentRow(0);
        TTree& tree = window.Tree();
        const std::string industry = Cp1251("Отрасль");
        if (auto* group = dynamic_cast<TreeDir*>(tree.FindByPath(industry))) group->SetExpanded(true);
        for (const char* name : {"Северный завод", "Ромашка", "Водоканал"})
            if (TreeClass* leaf = tree.FindByPath(industry + "\\" + Cp1251(name))) leaf->ClickAt(0, 0);
        // The tree is redrawn after the clicks and events are processed again, so the grab sees
        // the new drawing.
        tree.Refresh();
        QApplication::processEvents();
        code = window.grab().save(QString::fromStdString(out.string()), "PNG") ? 0 : 1;
    }
    // Leaves the temporary folder before removing it; this runs whether or not the table was made.
    fs::current_path("/");
    fs::remove_all(dir);
    return code;
}
