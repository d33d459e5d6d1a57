/*
 * Checks how a failed interpreter run is reported. ScriptErrorLog is built from the program's path
 * before a run, and later returns the start of an ErrorScript.log that the run wrote.
 * RunFailureText picks the text to show for a ChildEnd.
 */
#include "frontends/common/script_error_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/locale/cp1251_literal.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

using namespace platform::literals;
namespace fs = std::filesystem;

namespace {

// The program's folder and the current folder, both fresh.
struct Folders : ::testing::Test {
    // A fresh current folder keeps the two places for the log apart. TearDown restores the saved
    // path, so later tests start where they began.
    void SetUp() override {
        saved = fs::current_path();
        fs::current_path(here.Path());
        WriteFileBytes(exe / "script", "");
        // The program is reached only through a link in the current folder, so the log beside the
        // program is found only if the link is followed into exe.
        fs::create_symlink(exe / "script", here / "link");
    }
    void TearDown() override { fs::current_path(saved); }
    testsupport::TempFolder exe, here;
    fs::path saved;
};

const std::string kLog = "ERROR: Cannot open file \"x.script\"\r\n\r\nParam: a b\r\nGlobal: \r\n";

}  // namespace

// Only a log the run wrote counts: beside the program (found through a
// link), else in the current folder; its first lines, without the blank
// ones at its end.
TEST_F(Folders, TheLogTheRunWrote) {
    // "before" is written before the log object exists and "after" once it does. A log unchanged
    // since then counts as none. A rewritten log shows at most "lines" lines, with its trailing
    // blank lines and spaces dropped.
    struct Case {
        const char* what;
        std::string before, after;  // the log beside the program; "-" none
        std::string hereAfter;      // the log in the current folder; "-" none
        size_t lines;
        std::string shown;
    } cases[] = {
        {"none written", "-", "-", "-", 8, ""},
        {"an old log left alone", kLog, kLog, "-", 8, ""},
        {"written beside the program", "-", kLog, "-", 8, "ERROR: Cannot open file \"x.script\"\r\n\r\nParam: a b\r\nGlobal:"},
        {"rewritten beside the program", "old\r\n", kLog, "-", 1, "ERROR: Cannot open file \"x.script\""},
        {"written in the current folder", "old\r\n", "old\r\n", "here\r\n", 8, "here"},
        {"an empty log", "-", "\r\n\r\n", "-", 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(exe / "ErrorScript.log");
        fs::remove(here / "ErrorScript.log");
        if (c.before != "-") WriteFileBytes(exe / "ErrorScript.log", c.before);
        const ScriptErrorLog log(here / "link");
        // When after equals before, the file is not touched, so the old log stays exactly as it
        // was.
        if (c.after != "-" && c.after != c.before) WriteFileBytes(exe / "ErrorScript.log", c.after);
        if (c.hereAfter != "-") WriteFileBytes(here / "ErrorScript.log", c.hereAfter);
        EXPECT_EQ(log.Written(c.lines), c.shown);
    }
}

// A given log text wins. Otherwise standard error is used without its final line break, recoded to
// CP1251 when it comes in another code page. Otherwise the signal is named, and it outranks the
// exit code that killed also carries.
TEST(RunFailureText, TheLogThenStandardErrorThenTheEnd) {
    ChildEnd exited;
    exited.Started = true;
    exited.ExitCode = 2;
    ChildEnd killed = exited;
    killed.Signal = 9;
    ChildEnd told = exited;
    told.Errors = "no such file\r\n";
    ChildEnd toldIn866 = exited;
    toldIn866.Errors = "\x8D\xA5\xE2 \xE4\xA0\xA9\xAB\xA0\r\n";
    EXPECT_EQ(RunFailureText(told, "ERROR: x"), "ERROR: x");
    EXPECT_EQ(RunFailureText(told, ""), "no such file");
    EXPECT_EQ(RunFailureText(toldIn866, ""), std::string("Нет файла"_cp1251));
    EXPECT_EQ(RunFailureText(exited, ""), std::string("Код завершения 2"_cp1251));
    EXPECT_EQ(RunFailureText(killed, ""), std::string("Прерван сигналом 9"_cp1251));
}
