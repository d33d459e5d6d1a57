// Whole runs of the window through the real child runner: a fake
// interpreter that records its arguments, a fake viewer first on PATH, and
// the interpreter itself on the example script.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/dbf/dbf_tables.h"
#include "frontends/common/cmd_runner.h"
#include "frontends/picker/notifier.h"
#include "frontends/picker/picker_window.h"
#include "frontends/picker/process_runner.h"
#include "frontends/picker/text_bits.h"
#include "platform/locale/codepage.h"
#include "tests/support/temp_folder.h"

using namespace picker;
using platform::Variant;
namespace fs = std::filesystem;

// Fontconfig keeps a few blocks of its own until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Cp866(const char* utf8) {
    std::string out;
    platform::Utf8ToCp866(utf8, out);
    return out;
}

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
class Run : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QApplication::instance() == nullptr) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "picker_run_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override {
        before_ = fs::current_path();
        fs::current_path(t.Path());
        oldPath_ = getenv("PATH");
        fs::create_directory("bin");
        Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + t.Path() + "/opened.txt\"\n");
        fs::permissions("bin/xdg-open", fs::perms::owner_all);
        setenv("PATH", (t.Path() + "/bin:" + oldPath_).c_str(), 1);

        DBFLogFlag = false;
        TDBF_Fields f;
        for (auto [field, type, len] : std::initializer_list<std::tuple<const char*, char, int>>{
                 {"EKOD", 'C', 8}, {"NAME_SOKR2", 'C', 20}, {"WD", 'N', 3}, {"GOS_SECTOR", 'C', 4},
                 {"KOPF", 'N', 2}, {"KOD_OKRUG", 'N', 4}})
            AddField(f, field, type, static_cast<uint16_t>(len), 0, false);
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
            d.SetFieldByName("NAME_SOKR2", Variant::FromString(Cp1251(r.name)));
            d.SetFieldByName("WD", Variant::FromInt(r.wd));
            d.SetFieldByName("GOS_SECTOR", Variant::FromString(Cp1251("Г")));
            d.SetFieldByName("KOPF", Variant::FromInt(r.kopf));
            d.SetFieldByName("KOD_OKRUG", Variant::FromInt(r.okrug));
            ASSERT_TRUE(d.WriteCurrent(true, false));
        }
        ASSERT_TRUE(d.Close());

        fs::create_directory("Scripts");
        fs::copy_file(PROJECT_SOURCE_DIR "/examples/picker_list.script", "Scripts/picker_list.script");
        Write("setting.ini", "[Def]\r\nScript=scripts\r\n");  // found without regard to case
    }

    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        fs::current_path(before_);
    }

    std::unique_ptr<TForm1> Open() {
        PickerEnvironment env;
        env.notifier = &notifier;
        env.runner = &runner;
        env.dateTime = [] { return std::string("16.12.2026 1:02:03"); };
        env.openWorkbook = [](const std::string& path) { return RunApplication("Excel.exe", path); };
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
            TreeClass* leaf = w.Tree().Find(Cp1251("Отрасль>") + std::to_string(p));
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

TEST_F(Run, FakeChildGetsItsArgumentsAndItsDirectivesAreActedOn) {
    fs::create_symlink(FAKE_SCRIPT, "script");
    Write("Book.xlsx", "x");
    Write("output.txt", Cp866("Programm Run\r\nout:excel: ") + t.Path() + "/BOOK.XLSX\r\n" +
                            Cp866("out:message:Готово\r\n\r\n"));
    auto w = Open();
    w->findChild<QCheckBox*>("CB_XL")->setEnabled(true);  // this script does not allow Excel
    w->findChild<QCheckBox*>("CB_XL")->setChecked(true);
    w->findChild<QLineEdit*>("Epar")->setText("-v \"two words\"");
    ASSERT_EQ(w->Recs().size(), 3u);
    Tick(*w, {1, 2});
    w->RunBtnClick();
    QTRY_VERIFY_WITH_TIMEOUT(!w->Running(), 20000);

    EXPECT_EQ(Status(*w), "Выполнение скрипта завершено");
    // What the child received, in UTF-8: one argument per piece.
    EXPECT_EQ(Slurp("args.txt"), "scripts/picker_list.script\n./\nscripts/\n'03'\n2025\n2\n-v\ntwo words\n"
                                 "'00012,7,Альфа'\n'00034,2,Бета 'Б''\n--\n");
    EXPECT_EQ(Slurp("protocol.log"), "16.12.2026 1:02:03 picker_list 03 2025 2 Pred:2 ( 00012 00034 )\r\n");
    EXPECT_EQ(Slurp("result.log"), Cp1251("Programm Run\r\nout:excel: ") + t.Path() + "/BOOK.XLSX\r\n" +
                                       Cp1251("out:message:Готово\r\n\r\n"));
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0], "Готово\r\n");
    // The script's header does not allow workbooks: the viewer is not asked.
    QTest::qWait(200);
    EXPECT_FALSE(fs::exists("opened.txt"));
}

TEST_F(Run, WorkbooksGoToTheViewerFoundWithoutRegardToCase) {
    fs::create_symlink(FAKE_SCRIPT, "script");
    Write("scripts/picker_list.script", "#>excel\r\n");
    Write("Book.xlsx", "x");
    Write("output.txt", "Programm Run\r\nout:excel: " + t.Path() + "/BOOK.XLSX\r\nx\r\n\r\n");
    auto w = Open();
    w->findChild<QCheckBox*>("CB_XL")->setChecked(true);
    w->RunBtnClick();
    QTRY_VERIFY_WITH_TIMEOUT(!w->Running(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists("opened.txt"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(Slurp("opened.txt"), t.Path() + "/Book.xlsx\n", 20000);
}

TEST_F(Run, AMissingInterpreterIsNamed) {
    auto w = Open();
    Tick(*w, {1});
    w->RunBtnClick();
    QTRY_VERIFY_WITH_TIMEOUT(!w->Running(), 20000);
    EXPECT_EQ(Status(*w), "Не удалось запустить программу script");
    EXPECT_EQ(Slurp("result.log"), "");
    EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(Run, ClosingDuringARunKillsTheChild) {
    fs::create_symlink(FAKE_SCRIPT, "script");
    Write("hold", "");
    auto w = Open();
    Tick(*w, {3});
    w->RunBtnClick();
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists("args.txt"), 20000);
    EXPECT_TRUE(w->Running());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(w->close());
    w.reset();
    EXPECT_EQ(notifier.questions, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(Run, TheInterpreterRunsTheExampleScript) {
    fs::create_symlink(SCRIPT_PROGRAM, "script");
    auto w = Open();
    Tick(*w, {1, 2});
    w->RunBtnClick();
    QTRY_VERIFY_WITH_TIMEOUT(!w->Running(), 60000);
    EXPECT_EQ(Status(*w), "Выполнение скрипта завершено");
    EXPECT_EQ(Slurp("result.log"), Cp1251("Programm Run\r\nМесяц 03, год 2025, предприятий 2\r\n"
                                          "out:message:00012,7,Альфа\r\nout:message:00034,2,Бета 'Б'\r\n\r\n"));
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0], "00012,7,Альфа\r\n00034,2,Бета 'Б'\r\n");
}
