// Whole runs of the window through the real child runner: a fake
// interpreter that records its arguments, a fake viewer first on PATH, and
// the interpreter itself on the example script.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/dbf/dbf_tables.h"
#include "frontends/common/cmd_runner.h"
#include "frontends/common/enterprise_tree.h"
#include "frontends/common/qt/notifier.h"
#include "frontends/common/qt/tree_image.h"
#include "platform/qt_canvas/qt_text.h"
#include "frontends/common/selectable_nodes.h"
#include "frontends/picker/picker_window.h"
#include "frontends/picker/process_runner.h"
#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/frontends/common/shown_tree_checks.h"
#include "tests/support/code_pages.h"
#include "tests/support/offscreen_app.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "tests/support/file_bytes.h"

using namespace platform::literals;

using namespace picker;
using platform::FromCp1251;
using frontends::Notifier;
using platform::Variant;
namespace fs = std::filesystem;

namespace {

using testsupport::Cp866;
using testsupport::WaitUntil;

// Stands in for the window's message boxes: it keeps every message, counts the questions and
// answers each with answer, which is true unless a test changes it.
struct RecordingNotifier : Notifier {
    std::vector<QString> messages;
    bool answer = true;
    int questions = 0;
    void Message(const QString& text) override { messages.push_back(text); }
    bool Ask(const QString&) override {
        ++questions;
        return answer;
    }
};

// A directory of three enterprises (texts in 866), the picker folder as
// the current folder, a viewer that records what it opens.
class PickerFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureOffscreenApplication(); }

    // SetUp moves into the temporary folder because the window and the child are given relative
    // names such as SPRPR, setting.ini, Scripts and output.txt; TearDown moves back.
    void SetUp() override {
        before_ = fs::current_path();
        fs::current_path(t.Path());
        oldPath_ = getenv("PATH");
        fs::create_directory("bin");
        // The fake viewer appends each argument it gets to opened.txt in the temporary folder, and
        // putting bin first on PATH makes it the one found under that name.
        WriteFileBytes("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + t.Path() + "/opened.txt\"\n");
        fs::permissions("bin/xdg-open", fs::perms::owner_all);
        setenv("PATH", (t.Path() + "/bin:" + oldPath_).c_str(), 1);

        DBFLogFlag = false;
        TDBF_Fields f;
        for (auto [field, type, len] : std::initializer_list<std::tuple<const char*, char, int>>{
                 {"EKOD", 'C', 8}, {"NAME_SOKR2", 'C', 20}, {"WD", 'N', 3}, {"GOS_SECTOR", 'C', 4},
                 {"KOPF", 'N', 2}, {"KOD_OKRUG", 'N', 4}})
            AddField(f, field, type, static_cast<uint16_t>(len), 0, false);
        // The SPRPR table holds three enterprises whose names, stored through Cp1251, sort Альфа,
        // Бета, Гамма, so tree places 1, 2 and 3 are the codes 00012, 00034 and 00056.
        CreateBase("SPRPR", f, false);
        TDBF_Data d;
        d.StrType = 1;
        ASSERT_TRUE(d.Open("SPRPR", "rw", okOnce, true, true));
        struct Row {
            const char *ekod, *name;
            int wd, kopf, okrug;
        } rows[] = {{"00034", "Бета \"Б\"", 2, 47, 1110}, {"00012", "Альфа", 7, 41, 2206}, {"00056", "Гамма", 1, 0, 0}};
        for (const Row& r : rows) {
            d.Append(true);
            d.SetFieldByName("EKOD", Variant::FromString(r.ekod));
            d.SetFieldByName("NAME_SOKR2", Variant::FromString(testsupport::Cp1251(r.name)));
            d.SetFieldByName("WD", Variant::FromInt(r.wd));
            d.SetFieldByName("GOS_SECTOR", Variant::FromString(std::string("Г"_cp1251)));
            d.SetFieldByName("KOPF", Variant::FromInt(r.kopf));
            d.SetFieldByName("KOD_OKRUG", Variant::FromInt(r.okrug));
            ASSERT_TRUE(d.WriteCurrent(true, false));
        }
        ASSERT_TRUE(d.Close());

        fs::create_directory("Scripts");
        // The example script goes in a folder named Scripts while setting.ini asks for scripts, so
        // each run also checks that the folder is found without regard to case.
        fs::copy_file(PROJECT_SOURCE_DIR "/examples/picker_list.script", "Scripts/picker_list.script");
        WriteFileBytes("setting.ini", "[Def]\r\nScript=scripts\r\n");  // found without regard to case
    }

    // Restores PATH and the current folder, which every later test in the process starts from.
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        fs::current_path(before_);
    }

    // A window that runs its children through RUN (the fixture's runner
    // when none): a runner a closed window has stopped starts nothing more.
    std::unique_ptr<TForm1> Open(ChildRunner* run = nullptr) {
        // The date and time are fixed so the protocol line can be compared whole; month index 2
        // then appears as '03' among the child's arguments.
        PickerEnvironment env;
        env.notifier = &notifier;
        env.runner = run != nullptr ? run : &runner;
        env.dateTime = [] { return std::string("16.12.2026 1:02:03"); };
        env.openWorkbook = OpenWorkbook;
        auto w = std::make_unique<TForm1>(std::move(env));
        w->show();
        w->ChooseScript("picker_list");
        w->findChild<QComboBox*>("CB_M")->setCurrentIndex(2);
        w->findChild<QLineEdit*>("ME_Y")->setText("2025");
        return w;
    }

    // Ticks the enterprises at these places of the "Отрасль" group (sorted by name).
    static void Tick(TForm1& w, std::initializer_list<int> places) {
        for (int p : places) {
            // A leaf is found by the path group>place under its Cp1251 name, and the tests rely on
            // a click at its origin to tick it.
            TreeClass* leaf = w.Tree().Find(std::string("Отрасль>"_cp1251) + std::to_string(p));
            ASSERT_NE(leaf, nullptr);
            leaf->ClickAt(0, 0);
        }
    }

    static QString Status(TForm1& w) { return w.findChild<QLabel*>("StatB")->text(); }

    testsupport::TempFolder t{"picker_run"};
    RecordingNotifier notifier;
    ProcessRunner runner;
    fs::path before_;
    std::string oldPath_;
};

}  // namespace

TEST_F(PickerFolder, FakeChildGetsItsArgumentsAndItsDirectivesAreActedOn) {
    // The fake interpreter is linked in under the name script, the program a non-debug run starts,
    // and it is found in the current folder since no other copy is placed on PATH.
    fs::create_symlink(FAKE_SCRIPT, "script");
    WriteFileBytes("Book.xlsx", "x");
    // output.txt holds, in 866, the output the fake child is made to give: a workbook directive
    // with the book's name in other letter case and a message directive.
    WriteFileBytes("output.txt", Cp866("Programm Run\r\nout:excel: ") + t.Path() + "/BOOK.XLSX\r\n" +
                            Cp866("out:message:Готово\r\n\r\n"));
    auto w = Open();
    w->findChild<QCheckBox*>("CB_XL")->setEnabled(true);  // this script does not allow Excel
    w->findChild<QCheckBox*>("CB_XL")->setChecked(true);
    w->findChild<QLineEdit*>("Epar")->setText("-v \"two words\"");
    ASSERT_EQ(w->Recs().size(), 3u);
    Tick(*w, {1, 2});
    w->RunBtnClick();
    // The run goes on apart from the test, so Running is polled until it turns false, for up to
    // twenty seconds.
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 20000)) << "the run did not end";

    EXPECT_EQ(Status(*w), "Выполнение скрипта завершено");
    // What the child received, in UTF-8: one argument per piece.
    EXPECT_EQ(ReadFileBytes("args.txt"), "scripts/picker_list.script\n./\nscripts/\n'03'\n2025\n2\n-v\ntwo words\n"
                                 "'00012,7,Альфа'\n'00034,2,Бета 'Б''\n--\n");
    EXPECT_EQ(ReadFileBytes("protocol.log"), "16.12.2026 1:02:03 picker_list 03 2025 2 Pred:2 ( 00012 00034 )\r\n");
    // result.log keeps the child's whole output converted to 1251, while the message box gets only
    // the text of the message directive.
    EXPECT_EQ(ReadFileBytes("result.log"), "Programm Run\r\nout:excel: " + t.Path() + "/BOOK.XLSX\r\n" +
                                       std::string("out:message:Готово\r\n\r\n"_cp1251));
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0], "Готово\r\n");
    // The script's header does not allow workbooks: the viewer is not asked.
    QTest::qWait(200);
    // The wait above gives a viewer that was started anyway time to write before the absence of
    // opened.txt is checked.
    EXPECT_FALSE(fs::exists("opened.txt"));
}

TEST_F(PickerFolder, WorkbooksGoToTheViewerFoundWithoutRegardToCase) {
    fs::create_symlink(FAKE_SCRIPT, "script");
    // This header allows Excel, so the box needs no forcing; the book's name mixes letter case and
    // Cyrillic so that its lookup must ignore case.
    WriteFileBytes("Scripts/picker_list.script", "#>excel\r\n");
    WriteFileBytes("Book Книга.xlsx", "x");
    WriteFileBytes("output.txt", "Programm Run\r\nout:excel: " + t.Path() + Cp866("/BOOK Книга.XLSX\r\nx\r\n\r\n"));
    auto w = Open();
    w->findChild<QCheckBox*>("CB_XL")->setChecked(true);
    w->RunBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 20000)) << "the run did not end";
    const std::string book = t.Path() + "/Book Книга.xlsx\n";
    // The viewer runs apart from the window, so its file is polled until it holds the name the
    // book has in the folder, not the upper-case one the child printed.
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes("opened.txt") == book; }, 20000))
        << "the viewer was not asked for the book";
    EXPECT_EQ(ReadFileBytes("opened.txt"), book);
}

// No interpreter is linked here, so starting the child fails: the status names the program,
// result.log stays empty and no message box is shown.
TEST_F(PickerFolder, AMissingInterpreterIsNamed) {
    auto w = Open();
    Tick(*w, {1});
    w->RunBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 20000)) << "the run did not end";
    EXPECT_EQ(Status(*w), "Не удалось запустить программу script");
    EXPECT_EQ(ReadFileBytes("result.log"), "");
    EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(PickerFolder, ClosingDuringARunKillsTheChild) {
    fs::create_symlink(FAKE_SCRIPT, "script");
    // With hold present the fake child is expected to keep running, as the Running check after its
    // start requires.
    WriteFileBytes("hold", "");
    auto w = Open();
    Tick(*w, {3});
    w->RunBtnClick();
    ASSERT_TRUE(WaitUntil([] { return fs::exists("args.txt"); }, 20000)) << "the child did not start";
    EXPECT_TRUE(w->Running());
    const auto start = std::chrono::steady_clock::now();
    // Closing asks one question through the notifier, whose answer is true, and close and
    // destruction together must finish within ten seconds, which they can only if the child is
    // ended.
    EXPECT_TRUE(w->close());
    w.reset();
    EXPECT_EQ(notifier.questions, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(PickerFolder, TheInterpreterRunsTheExampleScript) {
    // SCRIPT_PROGRAM is the real interpreter, so the log below is what the example script itself
    // writes, and the wait is raised to sixty seconds.
    fs::create_symlink(SCRIPT_PROGRAM, "script");
    auto w = Open();
    Tick(*w, {1, 2});
    w->RunBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 60000)) << "the run did not end";
    EXPECT_EQ(Status(*w), "Выполнение скрипта завершено");
    EXPECT_EQ(ReadFileBytes("result.log"), "Programm Run\r\nМесяц 03, год 2025, предприятий 2\r\n"
                                          "out:message:00012,7,Альфа\r\nout:message:00034,2,Бета 'Б'\r\n\r\n"_cp1251);
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0], "00012,7,Альфа\r\n00034,2,Бета 'Б'\r\n");
}

namespace {

// Reads the Value of a node whichever selectable kind it is, group or leaf; a path that finds
// neither fails the test and gives 0.
uint8_t ValueOf(TForm1& w, const char* utf8Path) {
    TreeClass* n = w.Tree().Find(testsupport::Cp1251(utf8Path));
    if (auto* g = dynamic_cast<TTreeDirSys*>(n)) return g->Value;
    if (auto* l = dynamic_cast<TTreeSys*>(n)) return l->Value;
    ADD_FAILURE() << "no selectable node " << utf8Path;
    return 0;
}

// The row of the node named NAME in the drawn tree: its y and the x of its mark.
bool RowOf(TForm1& w, const char* utf8Name, int& x, int& y) {
    // Scans the canvas every second row of pixels with a mouse up at x 1 until the selected node
    // has the name, then sets x two pixels to the right of its mark; the selection is left on that
    // node.
    auto* image = w.findChild<QWidget*>("TreeCanvas");
    for (y = 1; y < image->height(); y += 2) {
        w.Tree().MouseUp(1, y);
        if (w.Tree().Selected != nullptr && w.Tree().Selected->Name == testsupport::Cp1251(utf8Name)) {
            x = w.Tree().SelectedX + 2;
            return true;
        }
    }
    return false;
}

}  // namespace

TEST_F(PickerFolder, MouseButtonsOnAGroup) {
    auto w = Open();
    int x, y;
    ASSERT_TRUE(RowOf(*w, "Форма собственности", x, y));
    // Right button: the group is set, its children are not.
    w->TreeCanvasMouseUp(Qt::RightButton, x, y);
    EXPECT_NE(ValueOf(*w, "Форма собственности"), 0);
    EXPECT_EQ(ValueOf(*w, "Форма собственности>1"), 0);
    // A right-button release sets the group without its children, and PropagateDown must still be
    // true after it.
    EXPECT_TRUE(PropagateDown);
    // The release that ends a double click ticks the direct children.
    w->TreeCanvasDblClick();
    w->TreeCanvasMouseUp(Qt::LeftButton, x, y);
    EXPECT_NE(ValueOf(*w, "Форма собственности>1"), 0);
    EXPECT_NE(ValueOf(*w, "Форма собственности>5"), 0);
    // The middle button unticks them.
    ASSERT_TRUE(RowOf(*w, "Форма собственности", x, y));
    w->TreeCanvasMouseUp(Qt::MiddleButton, x, y);
    EXPECT_EQ(ValueOf(*w, "Форма собственности>1"), 0);
    EXPECT_EQ(ValueOf(*w, "Форма собственности>5"), 0);
}

TEST_F(PickerFolder, TheWheelScrollsTheTreeOnlyWhileTheMouseIsOverIt) {
    auto w = Open();
    auto* image = w->findChild<QWidget*>("TreeCanvas");
    auto* bar = w->findChild<QScrollBar*>("SBY");
    auto* list = w->findChild<QWidget*>("LB");
    ASSERT_TRUE(image->isVisible());
    // Every group is opened so that the tree is taller than its area and the bar's range exceeds
    // 2.
    testsupport::ExpandEveryGroup(w->Tree());
    w->Tree().Refresh();
    ASSERT_GT(bar->maximum(), 2);
    auto wheel = [](QWidget* target) { testsupport::TurnWheel(*target, -120); };
    // Before the mouse enters the tree, a wheel notch over the list leaves the bar at 0.
    wheel(list);
    EXPECT_EQ(bar->value(), 0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), image->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(image, &enter);
    wheel(list);  // over the tree the wheel goes to it, whichever control gets the event
    wheel(image);
    // Two notches towards the user, one sent to the list and one to the tree while the mouse is
    // over it, move the bar from 0 to 2.
    EXPECT_EQ(bar->value(), 2);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(image, &leave);
    wheel(image);
    // After the Leave event a notch over the tree no longer moves the bar.
    EXPECT_EQ(bar->value(), 2);
}

TEST_F(PickerFolder, TheTreeShownFollowsItsScrollBarAndTheWheel) {
    auto w = Open();
    auto* image = w->findChild<QWidget*>("TreeCanvas");
    testsupport::ExpandEveryGroup(w->Tree());
    w->Tree().Refresh();
    image->update();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), image->mapToGlobal(QPointF(5, 5)));
    // The enter event puts the mouse over the tree, so the wheel step of the shared check reaches
    // it.
    QApplication::sendEvent(image, &enter);
    testsupport::ExpectShownTreeFollowsTheBar(*image, *w->findChild<QScrollBar*>("SBY"), *image);
}

TEST_F(PickerFolder, KeysInTheFilterNarrowTheTree) {
    auto w = Open();
    auto* filter = w->findChild<QLineEdit*>("E");
    TreeClass* first = w->Tree().Find(std::string("Отрасль>1"_cp1251));
    TreeClass* last = w->Tree().Find(std::string("Отрасль>3"_cp1251));
    ASSERT_TRUE(first && last);
    filter->setText(FromCp1251(last->Name));
    // The filter acts on a key release, which setText does not send, so a release is sent by hand;
    // only the leaf whose full name was typed must match.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(filter, &release);
    EXPECT_TRUE(last->Matched);
    EXPECT_FALSE(first->Matched);
}

// Five thousand enterprises in one group: End on the keyboard shows the
// last of them whole; the pages move by the area's height.
TEST_F(PickerFolder, TheEndOfALongGroupComesIntoView) {
    auto w = Open();
    std::vector<TRec> recs(5000);
    for (size_t i = 0; i < recs.size(); ++i) {
        // Codes and names run from 10000, so the last leaf added is z14999, and its z prefix puts
        // it last in the group.
        recs[i].EKOD = std::to_string(10000 + i);
        recs[i].NAME_SOKR2 = "z" + std::to_string(10000 + i);  // after the three of the directory
        AddEnterpriseLeaves(w->Tree(), recs[i], "");
    }
    auto* group = static_cast<TreeDir*>(w->Tree().Find(std::string("Отрасль"_cp1251)));
    group->SetExpanded(true);
    w->Tree().Refresh();
    auto* image = w->findChild<QWidget*>("TreeCanvas");
    TreeClass* last = group->Items.back();
    ASSERT_EQ(last->Name, "z14999");
    // The row height passed is the canvas's text height of T, the height HighlightBand must find
    // for the selected last row.
    testsupport::ExpectPagingReachesTheLastRow(
        *image, *w->findChild<QScrollBar*>("SBY"), w->Tree(), *last,
        static_cast<frontends::TreeImage*>(image)->Canvas().TextHeight("T"), [&] {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), image->mapToGlobal(QPointF(5, 5)));
            QApplication::sendEvent(image, &enter);  // the mouse over the tree gives its bar the keyboard
        });
}

namespace {

// The interpreter's own copy in the folder, so that the error log it
// writes beside itself is this test's alone.
void CopyInterpreter() {
    std::error_code ec;
    // A hard link is tried first and a copy made only when it fails, for example across file
    // systems.
    fs::create_hard_link(SCRIPT_PROGRAM, "script", ec);
    if (ec) fs::copy_file(SCRIPT_PROGRAM, "script");
}

}  // namespace

// A run that ends with an error, whose script is missing, or whose child
// is killed is shown as failed, with the start of the error log it wrote
// (or how it ended) in the message box; its directives are not acted on.
TEST_F(PickerFolder, AFailedRunIsShownAsFailed) {
    struct Case {
        const char* what;
        std::function<void()> prepare;  // before the window opens
        std::function<void()> during;   // after the run has started
        std::string shown;              // the start of the message
    } cases[] = {
        {"the script fails",
         [] {
             fs::create_symlink(FAKE_SCRIPT, "script");
             WriteFileBytes("fail.txt", "ERROR: division by zero\r\n\r\nParam: x\r\n");
         },
         [] {}, "ERROR: division by zero\r\n\r\nParam: x"},
        {"the script file is missing", CopyInterpreter, [] {},
         "ERROR: Cannot open file \"scripts/picker_list.script\""},
        {"the child is killed",
         [] {
             fs::create_symlink(FAKE_SCRIPT, "script");
             WriteFileBytes("hold", "");
         },
         [] {
             // The fake child writes its pid once running; SIGKILL then ends it, so the run must
             // report signal 9.
             ASSERT_TRUE(WaitUntil([] { return !ReadFileBytes("pid").empty(); }, 20000)) << "the child did not start";
             kill(std::stoi(ReadFileBytes("pid")), SIGKILL);
         },
         "Прерван сигналом 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a clean folder, since files left by the previous case would change
        // what the child does or what the message says.
        for (const char* f : {"script", "fail.txt", "hold", "pid", "ErrorScript.log", "opened.txt"}) fs::remove(f);
        notifier.messages.clear();
        WriteFileBytes("output.txt", "Programm Run\r\nout:message:done\r\n\r\n");
        c.prepare();
        // Each case gets its own runner, so it never uses a runner that the previous case's closed
        // window has stopped.
        ProcessRunner own;
        auto w = Open(&own);
        Tick(*w, {1});
        // The script is removed after the window has listed it, so the run is started for a script
        // file that no longer exists.
        if (c.shown.starts_with("ERROR: Cannot")) fs::remove("Scripts/picker_list.script");
        w->RunBtnClick();
        c.during();
        ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 60000)) << "the run did not end";
        EXPECT_EQ(Status(*w), "Скрипт завершился с ошибкой");
        ASSERT_EQ(notifier.messages.size(), 1u);
        EXPECT_TRUE(notifier.messages[0].startsWith(QString::fromStdString(c.shown))) << notifier.messages[0].toStdString();
        // Restores the example script that the missing-file case removed, for the cases that
        // follow.
        fs::copy_file(PROJECT_SOURCE_DIR "/examples/picker_list.script", "Scripts/picker_list.script",
                      fs::copy_options::overwrite_existing);
    }
}
