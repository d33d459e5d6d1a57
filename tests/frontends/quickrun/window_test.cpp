#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/dbf/dbf_tables.h"
#include "foundation/tree/tree_store.h"
#include "frontends/common/enterprise_tree.h"
#include "frontends/common/qt/notifier.h"
#include "frontends/common/qt/tree_image.h"
#include "frontends/quickrun/quickrun_window.h"
#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/frontends/common/impossible_dates.h"
#include "tests/frontends/common/shown_tree_checks.h"
#include "tests/support/code_pages.h"
#include "tests/support/offscreen_app.h"
#include "tests/support/temp_folder.h"
#include "tests/support/file_bytes.h"

using namespace platform::literals;

using namespace quickrun;
using platform::Variant;
namespace fs = std::filesystem;

namespace {

void WriteProgram(const std::string& path, const std::string& text) {
    WriteFileBytes(path, text);
    chmod(path.c_str(), 0755);
}

using testsupport::Cp866;

struct RecordingNotifier : frontends::Notifier {
    std::vector<QString> messages;
    void Message(const QString& text) override { messages.push_back(text); }
    bool Ask(const QString&) override { return false; }
};

// A folder that is the current folder of the window: "setting.ini", a
// directory of three enterprises, two scripts and a folder named like one,
// the fake interpreter as "script" beside them and a fake viewer first on
// PATH. The fake interpreter appends its arguments, one a line and "--"
// after them, to "args.txt" and prints "output.txt"; the viewer writes
// what it was asked to open to "opened".
class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureOffscreenApplication(); }

    void SetUp() override {
        here = fs::current_path();
        path = std::getenv("PATH") ? std::getenv("PATH") : "";
        fs::current_path(t.Path());
        fs::create_directory(t / "scripts");
        fs::create_directory(t / "scripts/folder.script");
        WriteFileBytes(t / "scripts/report.script", "Output('x')\r\n");
        WriteFileBytes(t / "scripts/quiet.script", "");
        WriteFileBytes(t / "setting.ini", "[Def]\r\nSPRPR=" + t.Path() + "/SPRPR\r\nScript=" + t.Path() +
                                      "/scripts\r\nResult=" + t.Path() + "/out\r\n");
        MakeDirectory();
        fs::create_symlink(FAKE_SCRIPT, t / "script");
        fs::create_directory(t / "bin");
        WriteProgram(t / "bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + t.Path() + "/opened\"\n");
        setenv("PATH", (t.Path() + "/bin:" + path).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", path.c_str(), 1);
        fs::current_path(here);
    }

    void MakeDirectory() {
        DBFLogFlag = false;
        TDBF_Fields f;
        for (auto [name, type, len] : std::initializer_list<std::tuple<const char*, char, int>>{
                 {"EKOD", 'C', 8}, {"NAME_SOKR2", 'C', 20}, {"WD", 'N', 3}, {"KOD_OKRUG", 'N', 4}})
            AddField(f, name, type, static_cast<uint16_t>(len), 0, false);
        CreateBase(t / "SPRPR", f, false);
        TDBF_Data d;
        d.StrType = 1;
        ASSERT_TRUE(d.Open(t / "SPRPR", "rw", okOnce, true, true));
        for (auto [ekod, name, wd, okrug] : std::initializer_list<std::tuple<const char*, const char*, int, int>>{
                 {"00001", "Завод", 1, 1101}, {"00002", "Альфа", 2, 2206}, {"00003", "Бета", 8, 0}}) {
            d.Append(true);
            d.SetFieldByName("EKOD", Variant::FromString(ekod));
            d.SetFieldByName("NAME_SOKR2", Variant::FromString(testsupport::Cp1251(name)));
            d.SetFieldByName("WD", Variant::FromInt(wd));
            d.SetFieldByName("KOD_OKRUG", Variant::FromInt(okrug));
            ASSERT_TRUE(d.WriteCurrent(true, false));
        }
        d.Close();
    }

    std::unique_ptr<TForm1> Open() {
        auto w = std::make_unique<TForm1>(notifier);
        w->show();
        QApplication::processEvents();
        return w;
    }
    template <class W>
    static W* Child(TForm1& w, const char* name) {
        W* c = w.findChild<W*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static std::vector<std::string> Entries(TForm1& w) {
        std::vector<std::string> out;
        auto* lb = Child<QListWidget>(w, "LB");
        for (int i = 0; i < lb->count(); ++i) out.push_back(lb->item(i)->text().toStdString());
        return out;
    }
    static void Choose(TForm1& w, const char* entry) {
        auto* lb = Child<QListWidget>(w, "LB");
        const auto found = lb->findItems(entry, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        lb->setCurrentItem(found[0]);
    }
    // Ticks an enterprise in the group that lists every one, as a click on
    // its mark does.
    static void Tick(TForm1& w, const char* name) {
        TreeClass* leaf = w.Tree().FindByPath(std::string("Отрасль"_cp1251) + "\\" + testsupport::Cp1251(name));
        ASSERT_NE(leaf, nullptr) << name;
        leaf->ClickAt(0, 0);
    }
    static std::string Status(TForm1& w) { return Child<QLabel>(w, "StatB")->text().toStdString(); }
    // What the viewer was asked to open; empty when it did not run.
    std::string Opened(bool expectOpen) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(expectOpen ? 10 : 0);
        do {
            // The viewer makes the file before it writes to it.
            if (fs::exists(t / "opened") && !ReadFileBytes(t / "opened").empty()) return ReadFileBytes(t / "opened");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < until);
        return "";
    }

    testsupport::TempFolder t{"quickrun"};
    fs::path here;
    std::string path;
    RecordingNotifier notifier;
};

// The arguments of the fake interpreter's runs, one list per run.
std::vector<std::vector<std::string>> Runs(const std::string& text) {
    std::vector<std::vector<std::string>> out(1);
    size_t start = 0;
    for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1) {
        const std::string line = text.substr(start, at - start);
        if (line == "--") out.emplace_back();
        else out.back().push_back(line);
    }
    out.pop_back();
    return out;
}

TEST_F(Window, StartStates) {
    auto w = Open();
    EXPECT_EQ(w->windowTitle().toStdString(), "Тальвеста");
    EXPECT_EQ(w->size(), QSize(658, 438));
    EXPECT_EQ(Entries(*w), (std::vector<std::string>{"folder.script", "quiet.script", "report.script"}));
    EXPECT_TRUE(Child<QListWidget>(*w, "LB")->selectedItems().isEmpty());
    EXPECT_FALSE(Child<QPushButton>(*w, "RunBtn")->isEnabled());
    EXPECT_EQ(Child<QPushButton>(*w, "RunBtn")->text().toStdString(), "Выполнить");
    EXPECT_TRUE(Child<QCheckBox>(*w, "CB")->isChecked());
    EXPECT_EQ(Child<QCheckBox>(*w, "CB")->text().toStdString(), "Открывать Excel по завершению");
    EXPECT_FALSE(Child<QCheckBox>(*w, "CB2")->isChecked());
    EXPECT_EQ(Child<QCheckBox>(*w, "CB2")->text().toStdString(), "Запустить без списка -->");
    EXPECT_TRUE(Child<QLineEdit>(*w, "Epar")->text().isEmpty());
    EXPECT_TRUE(Child<QWidget>(*w, "TreeCanvas")->isVisible());
    EXPECT_EQ(Child<QWidget>(*w, "Panel2")->width(), 277);
    EXPECT_EQ(w->Recs().size(), 3u);
    EXPECT_EQ(Status(*w), "");

    Choose(*w, "report.script");
    EXPECT_TRUE(Child<QPushButton>(*w, "RunBtn")->isEnabled());
    Child<QListWidget>(*w, "LB")->clearSelection();
    EXPECT_FALSE(Child<QPushButton>(*w, "RunBtn")->isEnabled());
}

TEST_F(Window, NothingRunsWithoutAnEnterprise) {
    auto w = Open();
    WriteFileBytes(t / "output.txt", "Programm Run\r\n\r\n");
    w->RunBtnClick();  // nothing chosen
    EXPECT_FALSE(fs::exists(t / "args.txt"));
    EXPECT_EQ(Status(*w), "");
    Choose(*w, "report.script");
    w->RunBtnClick();
    EXPECT_EQ(Status(*w), "Параметры не заданны!!!");
    EXPECT_FALSE(fs::exists(t / "args.txt"));
    EXPECT_FALSE(fs::exists(t / "result.log"));
}

// The filter edit, the wheel over any control and a release on the image
// all reach the tree.
TEST_F(Window, TreeEvents) {
    auto w = Open();
    TTree& tree = w->Tree();
    const std::string industry{"Отрасль"_cp1251};
    static_cast<TreeDir*>(tree.FindByPath(industry))->SetExpanded(true);
    tree.Refresh();

    Child<QLineEdit>(*w, "E")->setText("Завод");
    QTest::keyClick(Child<QLineEdit>(*w, "E"), Qt::Key_End);  // applied when the key is released
    EXPECT_TRUE(tree.FindByPath(industry + "\\" + std::string("Завод"_cp1251))->Matched);
    EXPECT_FALSE(tree.FindByPath(industry + "\\" + std::string("Альфа"_cp1251))->Matched);
    Child<QLineEdit>(*w, "E")->clear();
    QTest::keyClick(Child<QLineEdit>(*w, "E"), Qt::Key_End);
    EXPECT_TRUE(tree.FindByPath(industry + "\\" + std::string("Альфа"_cp1251))->Matched);

    auto* sby = Child<QScrollBar>(*w, "SBY");
    ASSERT_EQ(sby->value(), 0);
    testsupport::ExpandEveryGroup(tree);  // taller than the area
    tree.Refresh();
    QWidget* list = Child<QListWidget>(*w, "LB")->viewport();
    testsupport::TurnWheel(*list, -120);
    EXPECT_GT(sby->value(), 0);
    sby->setValue(0);
    for (TreeClass* top : tree.Items)
        if (auto* g = dynamic_cast<TreeDir*>(top)) g->SetExpanded(false);
    tree.Refresh();

    // The root's row comes first, then the groups; the fifth group's round
    // mark lies right of its expander box.
    auto* image = Child<frontends::TreeImage>(*w, "TreeCanvas");
    const int h = image->Canvas().TextHeight("T");
    NodeState state;
    tree.FindByPath(industry)->GetState(state);
    ASSERT_EQ(state.Value, 0);
    QTest::mouseClick(image, Qt::RightButton, Qt::NoModifier, QPoint(28, 5 * h + h / 2));
    tree.FindByPath(industry)->GetState(state);
    EXPECT_EQ(state.Value, 1);
}

// The wheel turns the tree wherever the mouse is.
TEST_F(Window, TheTreeShownFollowsItsScrollBarAndTheWheel) {
    auto w = Open();
    testsupport::ExpandEveryGroup(w->Tree());
    w->Tree().Refresh();
    testsupport::ExpectShownTreeFollowsTheBar(*Child<QWidget>(*w, "TreeCanvas"), *Child<QScrollBar>(*w, "SBY"),
                                              *Child<QListWidget>(*w, "LB")->viewport());
}

// Five thousand enterprises in one group: with the tree clicked (it then
// has the keyboard) End shows the last of them whole, and the pages move
// by the area's height.
TEST_F(Window, TheEndOfALongGroupComesIntoView) {
    auto w = Open();
    std::vector<TRec> recs(5000);
    for (size_t i = 0; i < recs.size(); ++i) {
        recs[i].EKOD = std::to_string(10000 + i);
        recs[i].NAME_SOKR2 = "z" + std::to_string(10000 + i);
        AddEnterpriseLeaves(w->Tree(), recs[i], "");
    }
    auto* group = static_cast<TreeDir*>(w->Tree().FindByPath(std::string("Отрасль"_cp1251)));
    group->SetExpanded(true);
    w->Tree().Refresh();
    auto* image = Child<frontends::TreeImage>(*w, "TreeCanvas");
    TreeClass* last = group->Items.back();
    ASSERT_EQ(last->Name, "z14999");
    testsupport::ExpectPagingReachesTheLastRow(*image, *Child<QScrollBar>(*w, "SBY"), w->Tree(), *last,
                                               image->Canvas().TextHeight("T"), [&] {
                                                   // Left of the tree's own row: only the focus changes.
                                                   QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(0, 4));
                                                   EXPECT_EQ(QApplication::focusWidget(), image);
                                               });
}

// Whole runs: what the interpreter receives, "result.log", and whether the
// workbook is opened.
TEST_F(Window, Runs) {
    WriteFileBytes(t / "Book.xlsx", "x");
    const std::string book = t / "Book.xlsx";
    struct Case {
        const char* what;
        std::string output;  // the interpreter's standard output
        bool withoutList, openExcel;
        std::string extra;
        std::vector<std::string> enterprises;  // arguments after the folders and extras
        std::string log;
        std::string opened;
        std::string status;
    } cases[] = {
        {"the last line names the workbook", "Programm Run\r\n" + Cp866("итог") + "\r\n" + book + "\r\n\r\n", false,
         true, "", {"00002,2,2206", "00001,1,1101"}, "Programm Run\n" + std::string("итог"_cp1251) + "\n" + book + "\n\n", book,
         "Выполнение скрипта завершено"},
        {"the workbook's name in another letter case", "Programm Run\r\n" + t.Path() + "/BOOK.XLSX\r\n\r\n", true,
         true, "", {}, "Programm Run\n" + t.Path() + "/BOOK.XLSX\n\n", book, "Выполнение скрипта завершено"},
        {"without the list, extra arguments", "Programm Run\r\n\r\n", true, true, " 7 \"a b\" ", {"7", "a b"},
         "Programm Run\n\n", "", "Выполнение скрипта завершено; нет файла книги Programm Run"},
        {"a workbook that is not there", "Programm Run\r\n/nowhere/x.xlsx\r\n\r\n", false, true, "",
         {"00002,2,2206", "00001,1,1101"}, "Programm Run\n/nowhere/x.xlsx\n\n", "",
         "Выполнение скрипта завершено; нет файла книги /nowhere/x.xlsx"},
        {"no output at all", "", true, true, "", {}, "", "", "Выполнение скрипта завершено; книга не названа"},
        {"the box unticked", "Programm Run\r\n" + book + "\r\n\r\n", true, false, "", {},
         "Programm Run\n" + book + "\n\n", "", "Выполнение скрипта завершено"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(t / "opened");
        fs::remove(t / "args.txt");
        WriteFileBytes(t / "output.txt", c.output);
        auto w = Open();
        Tick(*w, "Завод");
        Tick(*w, "Альфа");
        Choose(*w, "report.script");
        Child<QCheckBox>(*w, "CB2")->setChecked(c.withoutList);
        Child<QCheckBox>(*w, "CB")->setChecked(c.openExcel);
        Child<QLineEdit>(*w, "Epar")->setText(QString::fromStdString(c.extra));
        w->RunBtnClick();

        std::vector<std::string> args = {t.Path() + "/scripts/report.script", t.Path() + "/out/",
                                         t.Path() + "/scripts/"};
        args.insert(args.end(), c.enterprises.begin(), c.enterprises.end());
        EXPECT_EQ(Runs(ReadFileBytes(t / "args.txt")), std::vector<std::vector<std::string>>{args});
        EXPECT_EQ(ReadFileBytes(t / "result.log"), c.log);
        EXPECT_EQ(Opened(!c.opened.empty()), c.opened);
        EXPECT_EQ(Status(*w), c.status);
        EXPECT_TRUE(notifier.messages.empty());
    }
}

TEST_F(Window, EnterpriseArgumentsInUtf8) {
    WriteFileBytes(t / "output.txt", "Programm Run\r\n\r\n");
    WriteFileBytes(t / "setting.ini", "[Def]\r\nSPRPR=" + t.Path() + "/SPRPR\r\nScript=" + t.Path() + "/scripts\r\n");
    auto w = Open();
    Choose(*w, "report.script");
    Child<QCheckBox>(*w, "CB2")->setChecked(true);
    Child<QLineEdit>(*w, "Epar")->setText("Отчёт");
    w->RunBtnClick();
    // The result folder defaults to the current one.
    EXPECT_EQ(Runs(ReadFileBytes(t / "args.txt")),
              (std::vector<std::vector<std::string>>{
                  {t.Path() + "/scripts/report.script", "./", t.Path() + "/scripts/", "Отчёт"}}));
}

TEST_F(Window, FailuresAreReported) {
    WriteFileBytes(t / "Book.xlsx", "x");
    WriteFileBytes(t / "output.txt", "Programm Run\r\n" + t.Path() + "/Book.xlsx\r\n\r\n");
    {
        // No viewer: the message box says so.
        setenv("PATH", (t.Path() + "/empty").c_str(), 1);
        auto w = Open();
        Choose(*w, "report.script");
        Child<QCheckBox>(*w, "CB2")->setChecked(true);
        w->RunBtnClick();
        EXPECT_EQ(notifier.messages, (std::vector<QString>{"ERROR"}));
        setenv("PATH", (t.Path() + "/bin:" + path).c_str(), 1);
    }
    notifier.messages.clear();
    {
        // No interpreter: named in the status, an empty result.log, nothing opened.
        fs::remove(t / "script");
        WriteFileBytes(t / "result.log", "old");
        auto w = Open();
        Choose(*w, "report.script");
        Child<QCheckBox>(*w, "CB2")->setChecked(true);
        w->RunBtnClick();
        EXPECT_EQ(Status(*w), "Не удалось запустить программу script");
        EXPECT_EQ(ReadFileBytes(t / "result.log"), "");
        EXPECT_EQ(Opened(false), "");
        EXPECT_TRUE(notifier.messages.empty());
    }
    {
        // result.log cannot be written: shown, and nothing opened.
        fs::create_symlink(FAKE_SCRIPT, t / "script");
        fs::remove(t / "result.log");
        fs::create_directory(t / "result.log");
        auto w = Open();
        Choose(*w, "report.script");
        Child<QCheckBox>(*w, "CB2")->setChecked(true);
        w->RunBtnClick();
        EXPECT_EQ(notifier.messages.size(), 1u);
        EXPECT_EQ(Opened(false), "");
    }
}

// A run that ends with an error, whose script is missing, or whose child
// is killed is shown as failed, with the start of the error log it wrote
// (or how it ended) in the message box; its workbook is not opened.
TEST_F(Window, AFailedRunIsShownAsFailed) {
    WriteFileBytes(t / "Book.xlsx", "x");
    WriteFileBytes(t / "output.txt", "Programm Run\r\n" + t.Path() + "/Book.xlsx\r\n\r\n");
    auto interpreter = [this] {
        // Its own copy: the error log it writes beside itself is this test's alone.
        fs::remove(t / "script");
        std::error_code ec;
        fs::create_hard_link(SCRIPT_PROGRAM, t / "script", ec);
        if (ec) fs::copy_file(SCRIPT_PROGRAM, t / "script");
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string shown;  // the start of the message
        std::string also = "";  // its end
    } cases[] = {
        {"the script fails", [this] { WriteFileBytes(t / "fail.txt", "ERROR: division by zero\r\n\r\nParam: x\r\n"); },
         "ERROR: division by zero\r\n\r\nParam: x"},
        {"the script fails and result.log cannot be written",
         [this] {
             WriteFileBytes(t / "fail.txt", "ERROR: division by zero\r\n");
             fs::create_directory(t / "result.log");
         },
         "ERROR: division by zero", "ERROR: division by zero\n\nНе удалось записать result.log"},
        {"the child is killed",
         [this] {
             WriteFileBytes(t / "hold", "");
             std::thread([this] {
                 for (int i = 0; i < 2000 && ReadFileBytes(t / "pid").empty(); ++i)
                     std::this_thread::sleep_for(std::chrono::milliseconds(10));
                 kill(std::stoi("0" + ReadFileBytes(t / "pid")), SIGKILL);
             }).detach();
         },
         "Прерван сигналом 9"},
        {"the script file is missing", [&] { interpreter(); fs::remove(t / "scripts/report.script"); },
         "ERROR: Cannot open file \"" + t.Path() + "/scripts/report.script\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notifier.messages.clear();
        auto w = Open();
        Choose(*w, "report.script");
        Child<QCheckBox>(*w, "CB2")->setChecked(true);
        c.prepare();
        w->RunBtnClick();
        EXPECT_EQ(Status(*w), "Скрипт завершился с ошибкой");
        ASSERT_EQ(notifier.messages.size(), 1u);
        EXPECT_TRUE(notifier.messages[0].startsWith(QString::fromStdString(c.shown))) << notifier.messages[0].toStdString();
        EXPECT_TRUE(notifier.messages[0].endsWith(QString::fromStdString(c.also))) << notifier.messages[0].toStdString();
        EXPECT_EQ(Opened(false), "");
        for (const char* f : {"fail.txt", "hold", "pid", "result.log"}) fs::remove(t / f);
    }
}

// In a folder the run cannot write to, the interpreter cannot make its
// trace: the box shows that error, and after it that result.log could not
// be written either. Root ignores file modes: as root the interpreter runs
// as nobody, and result.log is a folder.
TEST_F(Window, ARunInAReadOnlyFolderShowsItsOwnError) {
    fs::remove(t / "script");
    if (geteuid() == 0) {
        ASSERT_TRUE(fs::exists("/usr/sbin/runuser") || fs::exists("/sbin/runuser")) << "runuser is needed as root";
        WriteProgram(t / "script", "#!/bin/sh\nexec runuser -u nobody -- " SCRIPT_PROGRAM " \"$@\"\n");
        fs::permissions(t.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
        fs::create_directory(t / "result.log");
    } else {
        fs::create_symlink(SCRIPT_PROGRAM, t / "script");
        fs::permissions(t.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    }
    auto w = Open();
    Choose(*w, "report.script");
    Child<QCheckBox>(*w, "CB2")->setChecked(true);
    w->RunBtnClick();
    fs::permissions(t.Path(), fs::perms::owner_all);
    EXPECT_EQ(Status(*w), "Скрипт завершился с ошибкой");
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].toStdString(),
              "Cannot create the trace log \"resultTestRunVar.log\": Permission denied\n\nНе удалось записать result.log");
}

// With the keyboard's focus on the run button, Enter runs as Space does.
TEST_F(Window, EnterOnTheRunButtonRuns) {
    WriteFileBytes(t / "output.txt", "Programm Run\r\n\r\n");
    auto w = Open();
    Choose(*w, "report.script");
    Child<QCheckBox>(*w, "CB2")->setChecked(true);
    Child<QCheckBox>(*w, "CB")->setChecked(false);
    auto* run = Child<QPushButton>(*w, "RunBtn");
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        run->setFocus();
        QTest::keyClick(run, key);
    }
    EXPECT_EQ(Runs(ReadFileBytes(t / "args.txt")).size(), 3u);
}

// The interpreter names its script in double quotes: a name that holds one
// is refused before anything starts, with a message.
TEST_F(Window, AScriptNameWithADoubleQuoteIsRefused) {
    WriteFileBytes(t / "scripts/say \"hi\".script", "Output('x')\r\n");
    auto w = Open();
    Choose(*w, "say \"hi\".script");
    Child<QCheckBox>(*w, "CB2")->setChecked(true);
    w->RunBtnClick();
    EXPECT_FALSE(fs::exists(t / "args.txt"));
    EXPECT_EQ(Status(*w), "Скрипт не запущен: кавычка в имени файла");
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].toStdString(), "В имени файла скрипта " + t.Path() +
                                                      "/scripts/say \"hi\".script есть двойная кавычка (\"): с ней "
                                                      "интерпретатор не откроет файл. Переименуйте файл.");
}

// A date field that cannot be read reads as empty: the window opens with
// every enterprise and, once it is up, says in one message how many
// records were affected.
TEST_F(Window, ADirectoryWithImpossibleDatesOpens) {
    fs::remove(t / "SPRPR.dbf");
    testsupport::WriteDirectoryWithImpossibleDates(t / "SPRPR");
    auto w = std::make_unique<TForm1>(notifier);
    ASSERT_EQ(w->Recs().size(), 3u);
    EXPECT_EQ(w->Recs()[0].NAME_SOKR2, std::string("Завод"_cp1251));
    EXPECT_TRUE(notifier.messages.empty());  // it waits for the window
    w->show();
    QApplication::processEvents();
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].toStdString(), testsupport::ImpossibleDatesMessage(t / "SPRPR"));
}

// More enterprises than the system passes to one program: refused before
// anything starts, with how many were ticked.
TEST_F(Window, ACommandLineTooLongForTheSystemStartsNothing) {
    auto w = Open();
    std::vector<TRec> recs(30);
    for (TRec& r : recs) {
        r.EKOD = std::string(100000, '7');
        r.NAME_SOKR2 = "long";
        AddEnterpriseLeaves(w->Tree(), r, "");
    }
    w->Tree().FindByPath(std::string("Отрасль"_cp1251))->ClickAt(0, 0);  // ticks them and the three others
    Choose(*w, "report.script");
    w->RunBtnClick();
    EXPECT_FALSE(fs::exists(t / "args.txt"));
    EXPECT_EQ(Status(*w), "Скрипт не запущен: слишком длинная командная строка");
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_TRUE(notifier.messages[0].startsWith("Отмечено предприятий: 33.")) << notifier.messages[0].toStdString();
}

TEST_F(Window, FolderNamedLikeAScriptRuns) {
    WriteFileBytes(t / "output.txt", "Programm Run\r\n\r\n");
    auto w = Open();
    Choose(*w, "folder.script");
    Child<QCheckBox>(*w, "CB2")->setChecked(true);
    w->RunBtnClick();
    EXPECT_EQ(Runs(ReadFileBytes(t / "args.txt")).at(0).at(0), t.Path() + "/scripts/folder.script");
}

// At the window's first size every caption shows whole.
TEST_F(Window, CaptionsShowWhole) {
    auto w = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    testsupport::ExpectCaptionsWhole(*w);
}

}  // namespace

// The real interpreter on the example that writes a workbook of the
// enterprises it was given and names the workbook last.
TEST_F(Window, RealInterpreterOpensTheWorkbookTheScriptWrote) {
    fs::remove(t / "script");
    fs::create_symlink(SCRIPT_PROGRAM, t / "script");
    fs::create_directory(t / "out");
    WriteFileBytes(t / "setting.ini", "[Def]\r\nSPRPR=" + t.Path() + "/SPRPR\r\nScript=" PROJECT_SOURCE_DIR "/examples\r\nResult=" +
                                  t.Path() + "/out/\r\n");
    auto w = Open();
    Tick(*w, "Завод");
    Tick(*w, "Бета");
    Choose(*w, "quickrun_chosen.script");
    w->RunBtnClick();
    const std::string book = t / "out/chosen.xlsx";
    EXPECT_EQ(Status(*w), "Выполнение скрипта завершено");
    std::string backslashed = book;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    EXPECT_EQ(ReadFileBytes(t / "result.log"), "Programm Run\nCreating Excel: " + backslashed + "\n" + std::string("Предприятие"_cp1251) +
                                           " 00003\n" + std::string("Предприятие"_cp1251) + " 00001\n" + std::string("Предприятий"_cp1251) +
                                           ": 2\n" + book + "\n\n");
    EXPECT_EQ(Opened(true), book);
    EXPECT_EQ(ReadFileBytes(book).substr(0, 2), "PK");
}
