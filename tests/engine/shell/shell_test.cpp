/*
 * Drives the command shell through ExecuteCommand while capturing standard output, and checks both
 * the lowercased command word it returns and the exact lines it prints. Each printed line starts
 * with ">> " and ends with CR LF, and every command closes with the end marker; a failure message
 * comes after that marker. SetCallback installs host callbacks by name and form: a LogInfo
 * callback takes the lines in place of standard output, a Console callback feeds ShellReadLine,
 * and Input and Output callbacks replace the engine's hooks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/hooks.h"
#include "engine/shell/shell.h"
#include "engine/values/engine_startup.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "platform/locale/cp1251_literal.h"

using namespace platform::literals;

namespace {

// Runs each command line with standard output captured.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { ShellStartup(); }
    void TearDown() override { ShellShutdown(); }

    // Returns what the command printed, and hands back through word, when given, the word
    // ExecuteCommand returned.
    std::string Run(const std::string& command, std::string* word = nullptr) {
        ::testing::internal::CaptureStdout();
        const std::string w = ExecuteCommand(command);
        if (word) *word = w;
        return ::testing::internal::GetCapturedStdout();
    }
};

// Closing lines of every command: the end marker and then a blank line, each ended by CR LF.
constexpr char kEnd[] = ">> end\r\n\r\n";

TEST_F(ShellTest, CommandWordsAndTheirLines) {
    struct Case {
        const char* command;
        const char* word;
        std::string out;
    };
    // The word is the first blank-separated token, lowercased, or empty for a blank line, and an
    // unknown word still ends normally. Excel with a wrong or missing subcommand prints the excel
    // usage, and excel close with a wrong or missing word prints the close usage.
    const Case cases[] = {
        {"exit", "exit", kEnd},
        {"Exit", "exit", kEnd},
        {"EXIT", "exit", kEnd},
        {"", "", kEnd},
        {"   ", "", kEnd},
        {"whatever else", "whatever", kEnd},
        {"help", "help",
         ">> \r\n>> Run <FileText>\r\n>> Compile <FileText> <ToFileBin>\r\n>> Load <FileBin>\r\n"
         ">> Help\r\n>> Exit\r\n>> \r\n" + std::string(kEnd)},
        {"excel", "excel", ">> excel [close]\r\n" + std::string(kEnd)},
        {"excel open", "excel", ">> excel [close]\r\n" + std::string(kEnd)},
        {"excel close maybe", "excel", ">> excel close [on|off|get]\r\n" + std::string(kEnd)},
        {"excel close", "excel", ">> excel close [on|off|get]\r\n" + std::string(kEnd)},
    };
    for (const Case& c : cases) {
        std::string word;
        EXPECT_EQ(Run(c.command, &word), c.out) << c.command;
        EXPECT_EQ(word, c.word) << c.command;
    }
}

TEST_F(ShellTest, ExcelCloseFlag) {
    // The flag starts off after ShellStartup, and on, off and get match in any case.
    EXPECT_EQ(Run("excel close get"), ">> OFF\r\n" + std::string(kEnd));
    Run("EXCEL CLOSE ON");
    EXPECT_TRUE(ExcelCloseFlag());
    EXPECT_EQ(Run("excel close get"), ">> ON\r\n" + std::string(kEnd));
    Run("excel close off");
    EXPECT_EQ(Run("excel close Get"), ">> OFF\r\n" + std::string(kEnd));
}

TEST_F(ShellTest, FailureComesAfterEnd) {
    const std::string out = Run("run");
    // Run with no file names an empty path. The open failure is printed after the end marker, so
    // only the head is compared.
    const std::string head = ">> run is \"\"\r\n>> end\r\n\r\n>> ERROR: Cannot open file \"\"";
    EXPECT_EQ(out.substr(0, head.size()), head) << out;
    EXPECT_TRUE(ShellErrorFlag());
    Run("help");
    // Any later command clears the error flag.
    EXPECT_FALSE(ShellErrorFlag());
}

TEST_F(ShellTest, MessagesGoToTheLogInfoCallback) {
    std::vector<std::string> lines;
    std::vector<bool> flags;
    SetCallback("LogInfo", LogInfoCallback([&](const std::string& t) {
                    lines.push_back(t);
                    flags.push_back(ShellErrorFlag());
                }));
    // With the callback installed, only the blank line that closes the command reaches standard
    // output. The callback gets each line bare, without the prefix or CR LF.
    EXPECT_EQ(Run("run 'no such.script'"), "\r\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "run is \"no such.script\"");
    EXPECT_EQ(lines[1], "end");
    EXPECT_EQ(lines[2].substr(0, 33), "ERROR: Cannot open file \"no such.");
    // The flag is set only for the error line.
    EXPECT_EQ(flags, (std::vector<bool>{false, false, true}));
}

TEST_F(ShellTest, CallbacksOfAnotherFormOrNameAreIgnored) {
    int calls = 0;
    // The name matches LogInfo in another case, but a Console callback is the wrong form for it,
    // so it is not taken.
    SetCallback("loginfo", ConsoleCallback([&] {
                    ++calls;
                    return std::string("exit");
                }));
    SetCallback("nosuch", LogInfoCallback([&](const std::string&) { ++calls; }));
    EXPECT_EQ(Run("help").substr(0, 5), ">> \r\n");
    EXPECT_EQ(calls, 0);
    // Names match in any case, so this is taken as the Console callback and ShellReadLine reads
    // its line from it.
    SetCallback("Console", ConsoleCallback([&] {
                    ++calls;
                    return std::string("exit");
                }));
    std::string line;
    EXPECT_TRUE(ShellReadLine(line));
    EXPECT_EQ(line, "exit");
    EXPECT_EQ(calls, 1);
}

TEST_F(ShellTest, ShellLinesAreInCodePage866) {
    // "run is" and a Cyrillic path: "Пр" is \x8F\xE0 in 866.
    const std::string out = Run(std::string("run Пр.script"_cp1251));
    EXPECT_EQ(out.substr(0, 23), ">> run is \"\x8F\xE0.script\"\r\n");
}

TEST_F(ShellTest, HostCallbacksBecomeTheHooksOfInputAndOutput) {
    // The engine must be running because the host input hook builds a value.
    EngineStartup("script");
    std::vector<std::string> seen;
    SetCallback("INPUT", TextCallback([&](const std::string& prompt) {
                    seen.push_back(prompt);
                    return std::string("yes");
                }));
    SetCallback("Output", TextCallback([&](const std::string& text) {
                    seen.push_back(text);
                    return std::string("ignored");
                }));
    // Setting these callbacks switches the global hooks to the host versions.
    EXPECT_EQ(InputHook, &HostInput);
    EXPECT_EQ(OutputHook, &HostOutput);
    {
        // The host's line is typed with the boolean words allowed.
        VarPtr v(InputHook("Name"));
        EXPECT_EQ(v->TypeName, "Boolean");
        GrafVarArray args;
        args.Add("0", NewStrVar("a"));
        args.Add("1", NewIntVar(1));
        // The output hook joins the argument texts in order and passes them to the host, and the
        // host's return is not used.
        EXPECT_EQ(OutputHook(&args), "a1");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Name", "a1"}));
    // The hooks are globals, so they go back to the console versions before the engine shuts down.
    InputHook = &ConsoleInput;
    OutputHook = &ConsoleOutput;
    ShellShutdown();
    EngineShutdown();
}

}  // namespace
