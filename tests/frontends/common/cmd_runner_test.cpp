/*
 * Tests running the FAKE_CHILD helper with its output captured. RunCaptured splits what the child
 * writes into CRLF-separated lines, reports how it ended through ChildEnd, and can be stopped
 * through a ChildControl. Fake builds a command whose first argument picks the child's behaviour.
 * Capture seeds the output with a sentinel line, so a run that never starts can be seen to leave
 * it untouched. Further tests check the command-line length check against the system limit, where
 * programs are looked up, script commands, and opening a file through a fake xdg-open placed on
 * PATH.
 */
#include "frontends/common/cmd_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "frontends/common/program_lookup.h"
#include "frontends/common/script_command.h"
#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/support/temp_folder.h"
#include "tests/support/file_bytes.h"

using namespace platform::literals;

namespace {

// Arguments added with false stay unquoted in Text, as the Text check in
// ArgumentsArriveIntactInUtf8 shows for "args".
ChildCommand Fake(std::initializer_list<const char*> args) {
    ChildCommand cmd("fake_child", FAKE_CHILD);
    for (const char* a : args) cmd.Add(a, false);
    return cmd;
}

// The "untouched" line shows whether a run replaced the output or left it alone.
Ars Capture(const ChildCommand& cmd) {
    Ars lines{"untouched"};
    RunCaptured(cmd, false, lines);
    return lines;
}

}  // namespace

TEST(RunCaptured, OutputAsLines) {
    // A 255-byte line with a lone CR and a lone LF inside it; in the "split" case neither of them
    // breaks the line.
    const std::string x255 = [] {
        std::string s(255, 'x');
        s[10] = '\r';
        s[20] = '\n';
        return s;
    }();
    // Output with no bytes still gives one empty line, and output that ends in CRLF gives a final
    // empty line, as StreamToLines does.
    struct Case {
        const char* mode;
        Ars lines;
    } cases[] = {
        {"nothing", {""}},
        {"crlf", {"Programm Run", "line", "", ""}},
        {"split", {x255, std::string(42, 'y'), "z"}},
        {"stderr-first", {"out 1", "out 2", ""}},
        {"stdin", {"eof"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Capture(Fake({c.mode})), c.lines) << c.mode;
}

// Each argument added with true is quoted in Text. It reaches the child converted from code page
// 1251 to UTF-8 and comes back one per line. The final "" is the empty line after the last CRLF.
TEST(RunCaptured, ArgumentsArriveIntactInUtf8) {
    // Blanks, both quotes, an empty piece and Cyrillic in code page 1251.
    const std::vector<std::string> args = {"a b", "\"q\"", "'EKOD,1,1101'", "", std::string("Завод ё"_cp1251), "*"};
    ChildCommand cmd = Fake({"args"});
    Ars want;
    for (const std::string& a : args) {
        cmd.Add(a, true);
        want.push_back(platform::Cp1251ToUtf8(a));
    }
    want.push_back("");
    EXPECT_EQ(Capture(cmd), want);
    // Text keeps the code page 1251 bytes and wraps each quoted argument in plain double quotes,
    // even an empty one. Quotes inside an argument are not escaped, as "\"\"q\"\"" shows.
    EXPECT_EQ(cmd.Text, "fake_child args \"a b\" \"\"q\"\" \"'EKOD,1,1101'\" \"\" \"Завод ё\" \"*\""_cp1251);
}

// A missing file, a folder and an empty path all fail to start, and the seeded line survives each
// time.
TEST(RunCaptured, ProgramThatCannotStartLeavesTheLines) {
    ChildCommand missing("script", "/nonexistent/script");
    EXPECT_EQ(Capture(missing), Ars{"untouched"});
    ChildCommand folder("script", "/tmp");
    EXPECT_EQ(Capture(folder), Ars{"untouched"});
    ChildCommand empty("script", "");
    EXPECT_EQ(Capture(empty), Ars{"untouched"});
}

// How the child ended comes back: its exit status or the signal that
// ended it, and the start of what it wrote to standard error.
TEST(RunCaptured, TellsHowTheChildEnded) {
    // A start failure does not count as Failed: the missing script has StartError ENOENT and
    // Failed false. An empty path gives StartError 0, because no start was attempted. For
    // "stderr-first", Errors holds exactly 4096 bytes of 'e' while the output lines still arrive
    // in full.
    struct Case {
        ChildCommand cmd;
        bool started, failed;
        int startError, exitCode, signal;
        std::string errors;
    } cases[] = {
        {Fake({"crlf"}), true, false, 0, 0, 0, ""},
        {Fake({"fail", "3"}), true, true, 0, 3, 0, "failed with 3\r\n"},
        {Fake({"killed"}), true, true, 0, 0, SIGKILL, ""},
        {Fake({"stderr-first"}), true, false, 0, 0, 0, std::string(4096, 'e')},
        {ChildCommand("script", "/nonexistent/script"), false, false, ENOENT, 0, 0, ""},
        {ChildCommand("script", ""), false, false, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd.Text);
        Ars lines;
        const ChildEnd end = RunCaptured(c.cmd, false, lines);
        EXPECT_EQ(end.Started, c.started);
        EXPECT_EQ(end.Failed(), c.failed);
        EXPECT_EQ(end.StartError, c.startError);
        EXPECT_EQ(end.ExitCode, c.exitCode);
        EXPECT_EQ(end.Signal, c.signal);
        EXPECT_EQ(end.Errors, c.errors);
    }
}

// The check agrees with the system: the longest command it lets through
// starts, and one it refuses would not have started.
TEST(FitsCommandLine, AgreesWithTheSystem) {
    // Builds a command with count arguments of length bytes each, all 'a'.
    auto withArgs = [](size_t count, size_t length) {
        ChildCommand cmd = Fake({"nothing"});
        for (size_t i = 0; i < count; ++i) cmd.Args.push_back(std::string(length, 'a'));
        return cmd;
    };
    EXPECT_TRUE(FitsCommandLine(withArgs(3, 10)));
    // One argument of 32 pages is more than the system takes.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Just under 32 pages, with 1000 bytes spared for the rest of the command, still passes. At 32
    // pages the check refuses, and the real start fails with E2BIG.
    EXPECT_TRUE(FitsCommandLine(withArgs(1, 32 * page - 1000)));
    EXPECT_FALSE(FitsCommandLine(withArgs(1, 32 * page)));
    Ars lines;
    EXPECT_EQ(RunCaptured(withArgs(1, 32 * page), false, lines).StartError, E2BIG);

    // Arguments of 100 bytes: the most that fit.
    size_t low = 1, high = static_cast<size_t>(sysconf(_SC_ARG_MAX)) / 100 + 1;
    while (low + 1 < high) {
        const size_t mid = (low + high) / 2;
        (FitsCommandLine(withArgs(mid, 100)) ? low : high) = mid;
    }
    // The largest accepted count really starts, one more is refused, and twice as many fails at
    // start with E2BIG. So the check is stricter than the system by less than a factor of two.
    EXPECT_TRUE(RunCaptured(withArgs(low, 100), false, lines).Started) << low;
    EXPECT_FALSE(FitsCommandLine(withArgs(low + 1, 100)));
    EXPECT_EQ(RunCaptured(withArgs(2 * low, 100), false, lines).StartError, E2BIG) << low;
}

// With "forever" and a path, the child creates that file and prints "started". The test waits for
// the file so that Kill reaches a child that is already running.
TEST(RunCaptured, KillEndsAChildThatNeverEndsAndReapsIt) {
    testsupport::TempFolder dir;
    const std::string running = dir.Path() + "/running";
    ChildControl control;
    Ars lines;
    ChildEnd end;
    std::thread worker([&] { end = RunCaptured(Fake({"forever", running.c_str()}), false, lines, &control); });
    // Polls for at most about ten seconds, 1000 times 10 ms.
    for (int i = 0; i < 1000 && !std::filesystem::exists(running); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    control.Kill();
    worker.join();
    EXPECT_EQ(lines, (Ars{"started", ""}));
    EXPECT_EQ(end.Signal, SIGKILL);
    // waitpid(-1, ..., WNOHANG) fails with ECHILD only when the process has no children at all, so
    // RunCaptured must have waited for the killed child.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // no child left, not even a zombie
    EXPECT_EQ(errno, ECHILD);

    ChildControl early;  // killed before the child started: it does not run on
    early.Kill();
    const auto start = std::chrono::steady_clock::now();
    RunCaptured(Fake({"forever"}), false, lines, &early);
    // A Kill made before the run must make RunCaptured return quickly instead of waiting on a
    // child that never ends.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Only the CR LF pair splits. A lone CR or LF stays inside its line, and n CRLFs give n+1 lines.
TEST(StreamToLines, SplitsAtCrLfOnly) {
    struct Case {
        std::string bytes;
        Ars lines;
    } cases[] = {{"", {""}}, {"a\r\n", {"a", ""}}, {"a\rb\nc", {"a\rb\nc"}}, {"\r\n\r\n", {"", "", ""}}};
    for (const Case& c : cases) {
        Ars lines;
        StreamToLines(c.bytes, lines);
        EXPECT_EQ(lines, c.lines);
    }
}

// FindProgramIn takes the name, the program's folder and the current folder. It looks only in
// those two folders, in that order, and accepts only executable files that are not folders. It
// returns "" when none qualifies; onPath is never searched.
TEST(ProgramLookup, BesideTheProgramThenHereNeverOnPath) {
    testsupport::TempFolder exe, here, onPath;
    auto make = [](const std::string& path, bool executable) {
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, executable ? std::filesystem::perms::owner_all
                                                      : std::filesystem::perms::owner_read);
    };
    make(onPath.Path() + "/script", true);
    EXPECT_EQ(FindProgramIn("script", exe.Path(), here.Path()), "");
    make(here.Path() + "/script", true);
    EXPECT_EQ(FindProgramIn("script", exe.Path(), here.Path()), here.Path() + "/script");
    make(exe.Path() + "/script", false);  // not executable: passed over
    EXPECT_EQ(FindProgramIn("script", exe.Path(), here.Path()), here.Path() + "/script");
    std::filesystem::permissions(exe.Path() + "/script", std::filesystem::perms::owner_all);
    EXPECT_EQ(FindProgramIn("script", exe.Path(), here.Path()), exe.Path() + "/script");
    std::filesystem::create_directory(exe.Path() + "/script_dbg");  // a folder is no program
    EXPECT_EQ(FindProgramIn("script_dbg", exe.Path(), "."), "");
    // The running program's own folder comes first.
    EXPECT_EQ(FindProgram("frontends_common_test"),
              std::filesystem::read_symlink("/proc/self/exe").string());
}

// ScriptCommand works relative to the current folder, so the test moves into an empty folder and
// restores the old one at the end.
TEST(ProgramLookup, ScriptCommandsRunTheProgramFoundHere) {
    testsupport::TempFolder here;
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(here.Path());
    // An empty program path, which RunCaptured does not start, as
    // ProgramThatCannotStartLeavesTheLines shows.
    EXPECT_EQ(ScriptCommand(false).Args, std::vector<std::string>{""});  // none here: nothing will start
    std::filesystem::copy_file(FAKE_CHILD, here.Path() + "/script_dbg");
    ChildCommand cmd = ScriptCommand(true);
    cmd.Add("args", false);
    cmd.Add("x y", true);
    // Text names the program "script_dbg.exe", while the copied helper is what actually runs and
    // echoes "x y".
    EXPECT_EQ(cmd.Text, "script_dbg.exe args \"x y\"");
    Ars lines;
    RunCaptured(cmd, false, lines);
    EXPECT_EQ(lines, (Ars{"x y", ""}));
    std::filesystem::current_path(saved);
}

// PATH is set to the bin folder alone, so RunApplication can find only the fake xdg-open there.
// That script runs FAKE_CHILD write-file with the record path and passes on its own arguments.
TEST(RunApplication, OpensTheFileWithTheDesktopViewer) {
    testsupport::TempFolder bin;
    const std::string record = bin.Path() + "/opened.txt";
    // A stand-in for xdg-open that writes down its arguments.
    const std::string viewer = bin.Path() + "/xdg-open";
    std::ofstream(viewer) << "#!/bin/sh\n" FAKE_CHILD " write-file '" << record << "' \"$@\"\n";
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    setenv("PATH", bin.Path().c_str(), 1);

    struct Case {
        std::string params, recorded;
    } cases[] = {{"\"/tmp/a b.xlsx\"", "[/tmp/a b.xlsx]"}, {"", ""}, {std::string("\"Отчет.xlsx\""_cp1251), "[Отчет.xlsx]"}};
    for (const Case& c : cases) {
        std::filesystem::remove(record);
        EXPECT_TRUE(RunApplication("Excel.exe", c.params));
        // The viewer may still be running when RunApplication returns, so the test waits up to two
        // seconds for the record, plus 20 ms for the write to finish.
        for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(ReadFileBytes(record), c.recorded) << c.params;
    }
    // With PATH holding no such program, RunApplication returns false.
    EXPECT_FALSE(RunApplication("no-such-viewer", ""));
    setenv("PATH", saved.c_str(), 1);
}
