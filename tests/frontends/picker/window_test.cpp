#include <condition_variable>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "foundation/dbf/dbf_errors.h"
#include "frontends/common/qt/app_shell.h"
#include "frontends/common/qt/notifier.h"
#include "frontends/picker/picker_window.h"
#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/frontends/common/impossible_dates.h"
#include "tests/frontends/common/shown_tree_checks.h"
#include "tests/support/code_pages.h"
#include "tests/support/offscreen_app.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "tests/support/file_bytes.h"

using namespace platform::literals;

using namespace picker;
using frontends::Notifier;
namespace fs = std::filesystem;

namespace {

using testsupport::Cp866;
using testsupport::WaitUntil;

struct RecordingNotifier : Notifier {
    std::vector<QString> messages;
    std::vector<QString> questions;
    bool answer = false;
    // When set, a question stays open, the events running, until it is
    // taken back (then the answer is no) or ten seconds pass; ONASK runs
    // once it is open.
    bool modal = false;
    std::function<void()> onAsk;
    QEventLoop* open = nullptr;
    int cancelled = 0;
    void Message(const QString& text) override { messages.push_back(text); }
    bool Ask(const QString& text) override {
        questions.push_back(text);
        if (!modal) return answer;
        QEventLoop loop;
        open = &loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (onAsk) QTimer::singleShot(0, onAsk);
        loop.exec();
        const bool takenBack = open == nullptr;
        open = nullptr;
        return takenBack ? false : answer;
    }
    void CancelQuestion() override {
        ++cancelled;
        if (open != nullptr) open->quit();
        open = nullptr;
    }
};

// Gives preset output; with HOLD set a run waits until released or killed.
struct FakeRunner : ChildRunner {
    std::mutex m;
    std::condition_variable cv;
    bool hold = false, released = false, killed = false, started = true;
    Ars lines;
    std::string failure;  // when set, the run fails with this error (1251)
    std::vector<CommandLine> runs;

    ChildResult Run(const CommandLine& cmd) override {
        std::unique_lock lock(m);
        runs.push_back(cmd);
        cv.wait(lock, [this] { return !hold || released || killed; });
        ChildResult r;
        r.Program = "/opt/picker/" + cmd.Program;
        r.Started = started && !killed;
        if (r.Started) r.Lines = lines;
        r.Failed = r.Started && !failure.empty();
        r.Failure = failure;
        return r;
    }
    void KillRunning() override {
        std::lock_guard lock(m);
        killed = true;
        cv.notify_all();
    }
    void Release() {
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    }
    size_t Runs() {
        std::lock_guard lock(m);
        return runs.size();
    }
};

// A folder with "setting.ini" and three scripts, and a window over it.
class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureOffscreenApplication(); }

    void SetUp() override {
        fs::create_directory(t / "scripts");
        WriteFileBytes(t / "scripts/report.script", std::string("#$year\r\n#$mes\r\n#$kv\r\n#>excel\r\n#>message\r\n#:Отчёт за месяц\r\n"_cp1251));
        WriteFileBytes(t / "scripts/firms.script", "#$countpred\r\n#$pred wd name\r\n");
        WriteFileBytes(t / "scripts/broken.script", "#$year\r\n");
        WriteFileBytes(t / "setting.ini", "[Def]\r\nScript=" + t.Path() + "/scripts\r\nResult=" + t.Path() + "\r\n");
    }

    std::unique_ptr<TForm1> Open() {
        PickerEnvironment env;
        env.notifier = &notifier;
        env.runner = &runner;
        env.folder = t.Path();
        env.dateTime = [] { return std::string("16.12.2026 1:02:03"); };
        env.openWorkbook = [this](const std::string& path) {
            opened.push_back(path);
            return path.find("missing") == std::string::npos;
        };
        env.tickedEnterprises = [this] {
            std::vector<const PredRecord*> v;
            for (const PredRecord& r : ticked) v.push_back(&r);
            return v;
        };
        env.readHeader = [](const std::string& path) -> std::optional<TScript> {
            if (path.ends_with("broken.script")) return std::nullopt;
            return ReadHeaderFile(path);
        };
        auto w = std::make_unique<TForm1>(std::move(env));
        w->show();
        return w;
    }

    template <class W>
    static W* Child(TForm1& w, const char* name) {
        W* c = w.findChild<W*>(name);
        if (c == nullptr) ADD_FAILURE() << "no control " << name;
        return c;
    }

    static void Choose(TForm1& w, const QString& name) {
        auto* lb = Child<QListWidget>(w, "LB");
        const auto items = lb->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        lb->setCurrentItem(items[0]);
    }

    static QString Status(TForm1& w) { return Child<QLabel>(w, "StatB")->text(); }

    // A window whose run of "report" has started and waits until the
    // runner is released.
    std::unique_ptr<TForm1> OpenWithAHeldRun() {
        runner.hold = true;
        auto w = Open();
        Choose(*w, "report");
        w->RunBtnClick();
        return w;
    }

    testsupport::TempFolder t{"picker_window"};
    RecordingNotifier notifier;
    FakeRunner runner;
    std::vector<std::string> opened;
    std::vector<PredRecord> ticked;
};

}  // namespace

TEST_F(Window, StartStates) {
    auto w = Open();
    EXPECT_EQ(w->windowTitle(), "Вельмира ver 0.7");
    // The design's size, wider by what the panels beside the tree grew to
    // their captions: the tree keeps the width the design gives it.
    EXPECT_EQ(w->height(), 419);
    const int grown = Child<QWidget>(*w, "PM")->width() - 84 + Child<QWidget>(*w, "Panel2")->width() - 199 +
                      Child<QWidget>(*w, "Panel4")->width() - 157;
    EXPECT_EQ(w->width(), 708 + grown);
    EXPECT_EQ(Child<QWidget>(*w, "Panel3")->width(), 708 - 84 - 199 - 157);
    EXPECT_TRUE(Child<QToolButton>(*w, "SpeedButton1")->isChecked());
    EXPECT_TRUE(Child<QWidget>(*w, "P1")->isVisible());
    EXPECT_FALSE(Child<QWidget>(*w, "P2")->isVisible());
    auto* save = Child<QPushButton>(*w, "SaveSet");
    EXPECT_FALSE(save->isVisible());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(*w, "RunBtn")->isEnabled());
    for (const char* name : {"CB_M", "ME_Y", "CB_K", "CB_P", "CB_MSG", "CB_XL", "Panel3"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Child<QWidget>(*w, name)->isEnabled());
    }
    EXPECT_TRUE(Child<QCheckBox>(*w, "CB_MSG")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(*w, "CB_XL")->isChecked());
    EXPECT_EQ(Child<QComboBox>(*w, "CB_K")->currentText(), "По месяцу");
    EXPECT_EQ(Child<QComboBox>(*w, "CB_M")->currentIndex(), QDate::currentDate().month() - 1);
    EXPECT_EQ(Child<QLineEdit>(*w, "ME_Y")->text(), QString::number(QDate::currentDate().year()));
    EXPECT_FALSE(Child<QWidget>(*w, "TreeCanvas")->isVisible());

    // The unreadable script is named and left out; the others are listed in name order.
    auto* lb = Child<QListWidget>(*w, "LB");
    ASSERT_EQ(lb->count(), 2);
    EXPECT_EQ(lb->item(0)->text(), "firms");
    EXPECT_EQ(lb->item(1)->text(), "report");
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_TRUE(notifier.messages[0].contains("broken.script"));
}

TEST_F(Window, ChoosingAScriptSetsTheControls) {
    auto w = Open();
    struct Case {
        const char* script;
        bool panel3, count, month, year, kv, excel, message, tree;
        const char* wd;
        const char* name;
        const char* description;
    } cases[] = {
        {"report", false, false, true, true, true, true, true, false, "Х", "Х", "Отчёт за месяц\n"},
        {"firms", true, true, false, false, false, false, false, true, "0", "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Choose(*w, c.script);
        EXPECT_TRUE(Child<QWidget>(*w, "RunBtn")->isEnabled());
        EXPECT_EQ(Child<QWidget>(*w, "Panel3")->isEnabled(), c.panel3);
        EXPECT_EQ(Child<QWidget>(*w, "CB_P")->isEnabled(), c.count);
        EXPECT_EQ(Child<QWidget>(*w, "CB_M")->isEnabled(), c.month);
        EXPECT_EQ(Child<QWidget>(*w, "ME_Y")->isEnabled(), c.year);
        EXPECT_EQ(Child<QWidget>(*w, "CB_K")->isEnabled(), c.kv);
        EXPECT_EQ(Child<QWidget>(*w, "CB_XL")->isEnabled(), c.excel);
        EXPECT_EQ(Child<QWidget>(*w, "CB_MSG")->isEnabled(), c.message);
        EXPECT_EQ(Child<QWidget>(*w, "TreeCanvas")->isVisible(), c.tree);
        EXPECT_EQ(Child<QLabel>(*w, "L_WD")->text(), c.wd);
        EXPECT_EQ(Child<QLabel>(*w, "L_GOS")->text(), "Х");
        EXPECT_EQ(Child<QLabel>(*w, "L_Name")->text(), c.name);
        EXPECT_EQ(Child<QPlainTextEdit>(*w, "M")->toPlainText(), c.description);
    }
    // Ticks survive the choice of another script.
    EXPECT_TRUE(Child<QCheckBox>(*w, "CB_MSG")->isChecked());
}

TEST_F(Window, SettingsPageColoursAndSaving) {
    fs::create_directory(t / "results");
    WriteFileBytes(t / "SPRPR.DBF", "x");
    auto w = Open();
    w->SpeedButton2Click();
    EXPECT_FALSE(Child<QWidget>(*w, "P1")->isVisible());
    EXPECT_TRUE(Child<QWidget>(*w, "P2")->isVisible());
    auto* save = Child<QPushButton>(*w, "SaveSet");
    EXPECT_TRUE(save->isVisible());
    EXPECT_FALSE(save->isEnabled());
    auto* le1 = Child<QLineEdit>(*w, "LE1");
    auto* le2 = Child<QLineEdit>(*w, "LE2");
    auto* le3 = Child<QLineEdit>(*w, "LE3");
    EXPECT_EQ(le1->text(), "SPRPR");  // the default: the key is not in the file
    EXPECT_EQ(le2->text().toStdString(), t.Path() + "/scripts");
    auto colour = [](QLineEdit* e) { return e->palette().color(QPalette::Base); };
    // "SPRPR" is relative to the current folder, where no table is.
    EXPECT_EQ(colour(le1), QColor(Qt::red));
    EXPECT_EQ(colour(le2), QColor(Qt::white));

    // Focus greys an edit; leaving it unchanged colours it and saves nothing.
    le3->setText("nowhere");
    le3->setModified(false);
    le3->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(colour(le3), QColor(0xEE, 0xEE, 0xEE));
    le1->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(colour(le3), QColor(Qt::red));
    EXPECT_FALSE(save->isEnabled());

    // Typing a path and leaving the edit enables saving.
    le1->selectAll();
    QTest::keyClicks(le1, QString::fromStdString(t.Path() + "/sprpr"));
    le3->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(colour(le1), QColor(Qt::white));  // found without regard to case
    EXPECT_TRUE(save->isEnabled());
    le3->setText(QString::fromStdString(t.Path() + "/results"));
    w->SaveSetClick();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(ReadFileBytes(t / "setting.ini"), "[Def]\r\nScript=" + t.Path() + "/scripts\r\nResult=" + t.Path() +
                                            "/results\r\nSPRPR=" + t.Path() + "/sprpr\r\n");
    EXPECT_EQ(w->CurrentSettings().ResultDir, t.Path() + "/results");

    w->SpeedButton1Click();
    EXPECT_TRUE(Child<QWidget>(*w, "P1")->isVisible());
    EXPECT_FALSE(save->isVisible());

    // A new window reads the saved paths.
    w.reset();
    auto again = Open();
    EXPECT_EQ(again->CurrentSettings().DirectoryPath, t.Path() + "/sprpr");
}

TEST_F(Window, SavingToAnUnwritableFileIsReported) {
    auto w = Open();
    fs::remove(t / "setting.ini");
    fs::create_directory(t / "setting.ini");
    w->SpeedButton2Click();
    Child<QLineEdit>(*w, "LE3")->setText("r");
    w->SaveSetClick();
    ASSERT_EQ(notifier.messages.size(), 2u);  // the broken script, then this
    EXPECT_TRUE(notifier.messages[1].contains("setting.ini"));
    EXPECT_EQ(w->CurrentSettings().ResultDir, "r");
}

TEST_F(Window, WholeRun) {
    WriteFileBytes(t / "Book.xlsx", "x");
    runner.lines = {Cp866("Начало"),
                    "OUT:EXCEL: " + t.Path() + "/BOOK.XLSX ",
                    Cp866("out:message: Готово"),
                    "out:excel:" + t.Path() + "/missing.xlsx",
                    "out:message:end 1",
                    "out:message:end 2"};
    auto w = Open();
    Choose(*w, "report");
    Child<QCheckBox>(*w, "CB_XL")->setChecked(true);
    Child<QComboBox>(*w, "CB_M")->setCurrentIndex(2);
    Child<QLineEdit>(*w, "ME_Y")->setText("2025");
    Child<QLineEdit>(*w, "Epar")->setText("  -x \"a b\" ");
    w->RunBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 10000)) << "the run did not end";

    ASSERT_EQ(runner.runs.size(), 1u);
    const std::string s = t.Path() + "/scripts/";
    EXPECT_EQ(runner.runs[0].Program, "script");
    EXPECT_EQ(runner.runs[0].Args,
              (Ars{s + "report.script", t.Path() + "/", s, "2025", "'03'", "'1'", "-x", "a b"}));
    EXPECT_EQ(ReadFileBytes(t / "protocol.log"), "16.12.2026 1:02:03 report 2025 03 1\r\n");
    EXPECT_EQ(ReadFileBytes(t / "result.log"), std::string("Начало\r\nOUT:EXCEL: "_cp1251) + t.Path() + "/BOOK.XLSX \r\n" +
                                           std::string("out:message: Готово\r\nout:excel:"_cp1251) + t.Path() +
                                           "/missing.xlsx\r\nout:message:end 1\r\nout:message:end 2");
    // The lower-cased path is found as spelt on disk; the missing book is an error.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], t / "Book.xlsx");
    EXPECT_EQ(notifier.messages.size(), 3u);
    EXPECT_EQ(notifier.messages[1], "ERROR");
    EXPECT_EQ(notifier.messages[2], "Готово\r\n");
    EXPECT_EQ(Status(*w), "Выполнение скрипта завершено");
    EXPECT_TRUE(Child<QWidget>(*w, "RunBtn")->isEnabled());
    EXPECT_TRUE(Child<QWidget>(*w, "LB")->isEnabled());

    // A second run appends its protocol line.
    Child<QComboBox>(*w, "CB_K")->setCurrentIndex(4);
    w->RunBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 10000)) << "the run did not end";
    EXPECT_EQ(ReadFileBytes(t / "protocol.log"),
              "16.12.2026 1:02:03 report 2025 03 1\r\n16.12.2026 1:02:03 report 2025 03 4\r\n");
}

// The masked year field keeps its blanks in the text; the child gets what
// it would split from that text.
TEST_F(Window, AClearedYearReachesTheChildAsItsDigits) {
    auto w = Open();
    Choose(*w, "report");
    Child<QComboBox>(*w, "CB_M")->setCurrentIndex(2);
    auto* year = Child<QLineEdit>(*w, "ME_Y");
    year->clear();
    ASSERT_EQ(year->displayText(), "20__");
    w->RunBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 10000)) << "the run did not end";
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_TRUE(runner.runs[0].Text.ends_with("\" 20   '03' '1'"));
    const Ars& args = runner.runs[0].Args;
    EXPECT_EQ(Ars(args.begin() + 3, args.end()), (Ars{"20", "'03'", "'1'"}));
    EXPECT_EQ(ReadFileBytes(t / "protocol.log"), "16.12.2026 1:02:03 report 20   03 1\r\n");
}

TEST_F(Window, DuringARunTheWindowLivesAndClosingAsksThenKills) {
    auto w = OpenWithAHeldRun();
    EXPECT_TRUE(w->Running());
    EXPECT_EQ(Status(*w), "Идет выполнение скрипта");
    EXPECT_FALSE(Child<QWidget>(*w, "RunBtn")->isEnabled());
    EXPECT_FALSE(Child<QWidget>(*w, "LB")->isEnabled());
    // The event loop runs: other controls answer, and no second run starts.
    w->SpeedButton2Click();
    EXPECT_TRUE(Child<QWidget>(*w, "P2")->isVisible());
    w->RunBtnClick();
    QTest::qWait(50);
    EXPECT_EQ(runner.Runs(), 1u);
    EXPECT_TRUE(w->Running());

    notifier.answer = false;
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->Running());
    notifier.answer = true;
    EXPECT_TRUE(w->close());
    EXPECT_EQ(notifier.questions.size(), 2u);
    EXPECT_TRUE(runner.killed);
    EXPECT_FALSE(w->Running());
}

TEST_F(Window, AChildThatCannotStartIsNamed) {
    auto w = Open();
    Choose(*w, "report");
    Child<QCheckBox>(*w, "CB_DBG")->setChecked(true);
    runner.started = false;
    runner.lines = {"a", "out:excel:" + t.Path() + "/x.xlsx", "b", "c"};
    WriteFileBytes(t / "result.log", "old");
    w->RunBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 10000)) << "the run did not end";
    EXPECT_EQ(runner.runs[0].Program, "script_dbg");
    EXPECT_EQ(Status(*w), "Не удалось запустить программу /opt/picker/script_dbg");
    EXPECT_EQ(ReadFileBytes(t / "result.log"), "");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(notifier.messages.size(), 1u);
}

// A run that failed shows its own error, also when result.log cannot be
// written; that comes after it.
TEST_F(Window, AFailedRunShowsItsErrorWhenResultLogCannotBeWritten) {
    fs::create_directory(t / "result.log");
    runner.lines = {"Programm Run", "out:message:done", "", ""};
    runner.failure = std::string("ERROR: деление на ноль"_cp1251);
    auto w = Open();
    Choose(*w, "report");
    w->RunBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 10000)) << "the run did not end";
    EXPECT_EQ(Status(*w), "Скрипт завершился с ошибкой");
    ASSERT_EQ(notifier.messages.size(), 2u);  // the broken script, then this
    EXPECT_EQ(notifier.messages[1], "ERROR: деление на ноль\n\nНе удалось записать файл result.log");
}

TEST_F(Window, AProtocolThatCannotBeWrittenRunsNothing) {
    fs::create_directory(t / "protocol.log");
    auto w = Open();
    Choose(*w, "report");
    w->RunBtnClick();
    EXPECT_FALSE(w->Running());
    EXPECT_EQ(runner.Runs(), 0u);
    ASSERT_EQ(notifier.messages.size(), 2u);
    EXPECT_TRUE(notifier.messages[1].contains("protocol.log"));
    EXPECT_NE(Status(*w), "Идет выполнение скрипта");
    EXPECT_TRUE(Child<QWidget>(*w, "RunBtn")->isEnabled());
}

TEST_F(Window, EnterprisesAreNeededWhenTheScriptAsks) {
    auto w = Open();
    Choose(*w, "firms");
    w->RunBtnClick();
    EXPECT_EQ(Status(*w), "Предприятия не выбраны!!!");
    EXPECT_EQ(runner.Runs(), 0u);
    EXPECT_FALSE(fs::exists(t / "protocol.log"));

    ticked = {PredRecord{"00012", std::string("Завод \"Восток\""_cp1251), 7, 1, 1110, 2}};
    w->RunBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 10000)) << "the run did not end";
    ASSERT_EQ(runner.runs.size(), 1u);
    const Ars& args = runner.runs[0].Args;
    EXPECT_EQ(Ars(args.begin() + 3, args.end()), (Ars{"1", std::string("'00012,7,Завод 'Восток''"_cp1251)}));
    EXPECT_EQ(ReadFileBytes(t / "protocol.log"), "16.12.2026 1:02:03 firms 1 Pred:1 ( 00012 )\r\n");
}

// More enterprises than the system passes to one program: refused before
// anything is written or started, with how many were ticked.
TEST_F(Window, ACommandLineTooLongForTheSystemStartsNothing) {
    auto w = Open();
    Choose(*w, "firms");
    for (int i = 0; i < 40000; ++i)
        ticked.push_back(PredRecord{std::to_string(10000 + i), std::string("Предприятие номер"_cp1251) + std::to_string(i), 7, 1, 1110, 2});
    w->RunBtnClick();
    EXPECT_FALSE(w->Running());
    EXPECT_EQ(runner.Runs(), 0u);
    EXPECT_FALSE(fs::exists(t / "protocol.log"));
    EXPECT_EQ(Status(*w), "Скрипт не запущен: слишком длинная командная строка");
    ASSERT_EQ(notifier.messages.size(), 2u);  // the broken script, then this
    EXPECT_TRUE(notifier.messages[1].startsWith("Отмечено предприятий: 40000.")) << notifier.messages[1].toStdString();
    EXPECT_TRUE(notifier.messages[1].contains("отметьте меньше")) << notifier.messages[1].toStdString();

    // Fewer go.
    ticked.resize(100);
    w->RunBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 10000)) << "the run did not end";
    EXPECT_EQ(runner.Runs(), 1u);
}


// Asked to close during a run, the window keeps its question open while the
// run goes on; when the run ends the question goes away by itself and the
// window stays, showing how the run ended.
TEST_F(Window, TheCloseQuestionGoesAwayWhenTheRunEnds) {
    auto w = OpenWithAHeldRun();
    ASSERT_TRUE(w->Running());
    notifier.modal = true;
    notifier.answer = true;  // had the user answered, the window would close
    notifier.onAsk = [this] { runner.Release(); };
    EXPECT_FALSE(w->close());
    EXPECT_EQ(notifier.questions.size(), 1u);
    EXPECT_EQ(notifier.cancelled, 1);
    EXPECT_FALSE(w->Running());
    EXPECT_FALSE(runner.killed);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Status(*w), "Выполнение скрипта завершено");
}

// The message boxes speak Russian, and a question can be taken back.
TEST(MessageBoxes, RussianButtonsAndAQuestionTakenBack) {
    testsupport::EnsureOffscreenApplication();
    frontends::MessageBoxNotifier boxes;
    std::vector<QStringList> seen;
    auto look = [&](bool cancel) {
        QTimer::singleShot(50, [&, cancel] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QStringList texts;
            for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) texts << b->text();
            texts.sort();
            seen.push_back(texts);
            if (cancel) boxes.CancelQuestion();
            else box->findChildren<QAbstractButton*>().back()->click();
        });
    };
    look(false);
    boxes.Message("x");
    look(true);
    EXPECT_FALSE(boxes.Ask("y?"));
    boxes.CancelQuestion();  // none open: nothing happens
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (QStringList{"Копировать", "ОК"}));
    EXPECT_EQ(seen[1], (QStringList{"Да", "Нет"}));
}

// At the window's first size every caption shows whole.
TEST_F(Window, CaptionsShowWhole) {
    auto w = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    Choose(*w, "firms");  // the tree's page shown too
    QApplication::processEvents();
    testsupport::ExpectCaptionsWhole(*w);
    w->SpeedButton2Click();
    QApplication::processEvents();
    testsupport::ExpectCaptionsWhole(*w);
}

// Many messages: the box stays on the screen with its buttons in view and
// its text scrolls; past the first thousand the rest are counted. The text
// can be copied whole.
TEST_F(Window, TheMessagesBoxFitsTheScreen) {
    struct Case {
        int messages;
        int shown;
    } cases[] = {{100, 100}, {20000, 1000}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messages);
        runner.lines = {"Programm Run"};
        for (int i = 1; i <= c.messages; ++i) runner.lines.push_back("out:message:message " + std::to_string(i));
        runner.lines.insert(runner.lines.end(), {"", ""});
        notifier.messages.clear();
        runner.killed = false;  // by the window of the case before, as it closed
        auto w = Open();
        Choose(*w, "report");
        w->RunBtnClick();
        ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 10000)) << "the run did not end";
        ASSERT_EQ(notifier.messages.size(), 2u);  // the broken script, then the messages
        const QString text = notifier.messages[1];
        EXPECT_EQ(text.count("message "), c.shown);
        EXPECT_TRUE(text.contains(QString("message %1\r\n").arg(c.shown)));
        EXPECT_EQ(text.endsWith(QString("\r\n\r\nЕщё сообщений: %1. Все сообщения есть в файле result.log.")
                                    .arg(c.messages - c.shown)),
                  c.messages > c.shown)
            << text.right(80).toStdString();

        frontends::InformationBox box(text, w.get());
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        const QRect screen = box.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(box.frameGeometry())) << box.frameGeometry().height() << " > " << screen.height();
        const auto buttons = box.findChildren<QPushButton*>();
        EXPECT_EQ(buttons.size(), 2);
        for (QPushButton* b : buttons) {
            EXPECT_TRUE(b->isVisible());
            EXPECT_TRUE(screen.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << b->text().toStdString();
        }
        auto* area = box.findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        // One message shows whole on its line; many scroll to their end.
        auto* label = box.findChild<QLabel*>("Text");
        if (c.messages == 1) {
            EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance("message 1"));
            EXPECT_LT(label->height(), 3 * label->fontMetrics().height());
        } else {
            EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
            EXPECT_EQ(area->verticalScrollBar()->maximum(), label->height() - area->viewport()->height());
        }
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        QApplication::clipboard()->clear();
        buttons.front()->click();  // "Копировать"
        EXPECT_EQ(QApplication::clipboard()->text(), text);
    }
}

// With the keyboard's focus on the run button, Enter runs as Space does.
TEST_F(Window, EnterOnTheRunButtonRuns) {
    auto w = Open();
    Choose(*w, "report");
    auto* run = Child<QPushButton>(*w, "RunBtn");
    size_t runs = 0;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        run->setFocus();
        QTest::keyClick(run, key);
        ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 10000)) << "the run did not end";
        EXPECT_EQ(runner.Runs(), ++runs) << key;
    }
}

// The interpreter names its script in double quotes: a name that holds one
// is refused before anything is written or started, with a message.
TEST_F(Window, AScriptNameWithADoubleQuoteIsRefused) {
    WriteFileBytes(t / "scripts/say \"hi\".script", "#$year\r\n");
    auto w = Open();
    Choose(*w, "say \"hi\"");
    w->RunBtnClick();
    EXPECT_FALSE(w->Running());
    EXPECT_EQ(runner.Runs(), 0u);
    EXPECT_FALSE(fs::exists(t / "protocol.log"));
    EXPECT_EQ(Status(*w), "Скрипт не запущен: кавычка в имени файла");
    ASSERT_EQ(notifier.messages.size(), 2u);  // the broken script, then this
    EXPECT_EQ(notifier.messages[1].toStdString(), "В имени файла скрипта " + t.Path() +
                                                      "/scripts/say \"hi\".script есть двойная кавычка (\"): с ней "
                                                      "интерпретатор не откроет файл. Переименуйте файл.");
}

// A date field that cannot be read reads as empty: the window opens with
// every enterprise and, once it is up, says in one message how many
// records were affected.
TEST_F(Window, ADirectoryWithImpossibleDatesOpens) {
    testsupport::WriteDirectoryWithImpossibleDates(t / "SPRPR");
    WriteFileBytes(t / "setting.ini", "[Def]\r\nSPRPR=" + t.Path() + "/SPRPR\r\nScript=" + t.Path() + "/scripts\r\n");
    auto w = Open();
    ASSERT_EQ(w->Recs().size(), 3u);
    EXPECT_EQ(w->Recs()[2].NAME_SOKR2, std::string("Бета"_cp1251));
    EXPECT_EQ(w->Recs()[2].WD, 1);
    EXPECT_EQ(notifier.messages.size(), 1u);  // the broken script; this one waits for the window
    QApplication::processEvents();
    ASSERT_EQ(notifier.messages.size(), 2u);
    EXPECT_EQ(notifier.messages[1].toStdString(), testsupport::ImpossibleDatesMessage(t / "SPRPR"));
}

// A setting.ini saved in UTF-8 is read as UTF-8; one in UTF-16 is named in
// a message and the defaults hold.
TEST_F(Window, SettingsInUtf8AreReadAndOthersNamed) {
    fs::create_directory(t / "Скрипты");
    WriteFileBytes(t / "Скрипты/отчёт.script", "#$year\r\n");
    WriteFileBytes(t / "setting.ini", "\xEF\xBB\xBF[Def]\r\nScript=" + t.Path() + "/Скрипты\r\n");
    {
        auto w = Open();
        auto* lb = Child<QListWidget>(*w, "LB");
        ASSERT_EQ(lb->count(), 1);
        EXPECT_EQ(lb->item(0)->text(), "отчёт");
        QApplication::processEvents();
        EXPECT_TRUE(notifier.messages.empty());
    }
    std::string utf16 = "\xFF\xFE";
    for (char ch : std::string("[Def]\r\nScript=x\r\n")) utf16 += std::string{ch, '\0'};
    WriteFileBytes(t / "setting.ini", utf16);
    auto w = Open();
    QApplication::processEvents();
    EXPECT_EQ(w->CurrentSettings().ScriptDir, ".");
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_TRUE(notifier.messages[0].startsWith(QString::fromStdString("Файл настроек " + t.Path() + "/setting.ini не прочитан")))
        << notifier.messages[0].toStdString();
}

// An error that would end the program is shown first, and the program
// ends with 1 instead of an abort.
TEST(LastCatch, AnErrorThatEndsTheProgramIsShownFirst) {
    testsupport::EnsureOffscreenApplication();
    RecordingNotifier n;
    EXPECT_EQ(frontends::RunGuarded(n, []() -> int { throw EConvertError("'20231301' is not a valid date"); }), 1);
    ASSERT_EQ(n.messages.size(), 1u);
    EXPECT_EQ(n.messages[0], "Программа остановлена из-за ошибки: '20231301' is not a valid date");
    EXPECT_EQ(frontends::RunGuarded(n, [] { return 7; }), 7);
    EXPECT_EQ(n.messages.size(), 1u);
}
