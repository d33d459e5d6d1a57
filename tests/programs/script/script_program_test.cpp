// End-to-end runs of the program `script`: a copy of the binary in a fresh
// folder (so that "ErrorScript.log" lands beside it there), standard input
// from /dev/null or a pipe, standard output piped and compared byte for
// byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/locale/cp1251_literal.h"
#include "run_script.h"
#include "tests/support/command_output.h"

using namespace platform::literals;

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh ProgramCopy and runs it with dir_ as the current folder, so the error log
// beside the program and the trace log both land in dir_. dir_ and exe_ are references into copy_
// and are valid only because copy_ is declared first.
class ScriptProgram : public ::testing::Test {
protected:

    // Standard input is /dev/null unless Stdin::Pipe is given; then INPUT is written and the pipe
    // closed, so a later Input sees end of input.
    ScriptRun Batch(const std::vector<std::string>& args, Stdin in = Stdin::DevNull,
                    const std::string& input = std::string()) {
        return RunProgram(exe_.string(), args, dir_, in, input);
    }
    // With no arguments the program starts its command shell; the piped INPUT is the whole
    // session, and closing the pipe ends it.
    ScriptRun Interactive(const std::string& input) {
        return RunProgram(exe_.string(), {}, dir_, Stdin::Pipe, input);
    }
    // Written byte for byte, so a script in code page 1251 reaches the program as such.
    void Script(const std::string& name, const std::string& text) { WriteFileBytes(dir_ / name, text); }
    std::string Log() const { return ReadFileBytes(dir_ / "ErrorScript.log"); }

    ProgramCopy copy_{SCRIPT_BINARY, "script_program"};
    const fs::path& dir_ = copy_.Dir();
    const fs::path& exe_ = copy_.Exe();
};

// "Привет" in code page 1251 and in 866.
const std::string k1251{"Привет"_cp1251};
// Expected on standard output whether the script gave the word in 1251 or an argument gave it in
// UTF-8.
const std::string k866 = "\x8F\xE0\xA8\xA2\xA5\xE2";
const std::string kUtf8 = "Привет";

TEST_F(ScriptProgram, BatchOutputIsFramedForTheFrontEnds) {
    Script("out.script",
           "Output('a', 1, 'b');\n"
           "Output('" + k1251 + "');\n"
           "x = Input('Name');\n"
           "Output('[', x, ']', x.Type);\n");
    const ScriptRun r = Batch({"out.script"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Output joins its arguments without separators ('a', 1, 'b' gives "a1b"); Input from
    // /dev/null prints "Name: " and returns an empty String, so the next Output continues that
    // line.
    EXPECT_EQ(r.out, "Programm Run\r\na1b\r\n" + k866 + "\r\nName: []String\r\n\r\n");
    EXPECT_FALSE(fs::exists(dir_ / "ErrorScript.log"));
    // The trace log starts afresh in the current folder with two header lines.
    const std::string trace = ReadFileBytes(dir_ / "resultTestRunVar.log");
    // The data libraries' creators come before the built-in functions.
    const std::string head =
        "System: {<7/8:False> DBF => Obj:[ Creator>DBF ]; Excel => Obj:[ Creator>Excel ]; "
        "ODBC => Obj:[ Creator>ODBC ]; Input => Fnc:[ ";
    EXPECT_EQ(trace.substr(0, head.size()), head);
    const size_t second = trace.find("\r\n") + 2;
    EXPECT_EQ(trace.substr(second, 40), "Consts: {<5/6:False> Ver => Str:[ 0.3 ];");
}

TEST_F(ScriptProgram, ParamIsTypedByTheLookOfEachArgument) {
    Script("p.script", "each (p, k in Param) Output(k, ' ', p.Type, ' [', p, ']');\n");
    // Param[0] is the program's path and Param[1] the script; "12" becomes an Int, "yes" and "Off"
    // Booleans, "'a'" a String without quotes, "4.5" a Float shown as "4,5", and the UTF-8 word a
    // String shown in 866.
    const ScriptRun r = Batch({"p.script", "12", "yes", "'a'", "", "4.5", kUtf8, "Off"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Programm Run\r\n"
                     "0 String [" + exe_.string() + "]\r\n"
                     "1 String [p.script]\r\n"
                     "2 Int [12]\r\n"
                     "3 Boolean [True]\r\n"
                     "4 String [a]\r\n"
                     "5 String []\r\n"
                     "6 Float [4,5]\r\n"
                     "7 String [" + k866 + "]\r\n"
                     "8 Boolean [False]\r\n"
                     "\r\n");
}

// Unlike Param, Input leaves "yes" a String; a trailing CR LF or LF is dropped, and end of input
// gives an empty String.
TEST_F(ScriptProgram, InputAutoTypesTheLineWithoutBooleanWords) {
    Script("in.script", "v = Input('Name'); Output('[', v, ']', v.Type);\n");
    struct Case {
        std::string input;
        std::string shown;
    };
    const Case cases[] = {
        {"42\n", "[42]Int"},
        {"yes\r\n", "[yes]String"},
        {"1.5\n", "[1,5]Float"},
        {k866 + "\n", "[" + k866 + "]String"},
        {"", "[]String"},  // end of input
    };
    for (const Case& c : cases) {
        const ScriptRun r = Batch({"in.script"}, Stdin::Pipe, c.input);
        EXPECT_EQ(r.out, "Programm Run\r\nName: " + c.shown + "\r\n\r\n") << c.input;
    }
}

TEST_F(ScriptProgram, AFailedRunWritesTheErrorLogBesideTheProgram) {
    Script("fail.script", "x = 1;\nOutput(\"before\");\ny = x / 0;\nOutput(\"after\");\n");
    const ScriptRun r = Batch({"fail.script", "12", "'two words'"});
    EXPECT_EQ(r.code, 1) << r.err;
    // The statement after the failing one never runs, yet standard output still ends with the
    // blank line.
    EXPECT_EQ(r.out, "Programm Run\r\nbefore\r\n\r\n");
    // Standard error has the message and the statement that failed.
    EXPECT_EQ(r.err, "ERROR: Division by zero\r\n"
                     "<  \";\"~>2: \r\n"
                     "      y=x/0#=>;<=#Output(\"after\" _])_ \r\n");
    // "'two words'" arrives as one argument and is kept as a single String without its quotes.
    const std::string param = "<3/4:False> 0 => Str:[ " + exe_.string() +
                              " ]; 1 => Str:[ fail.script ]; 2 => Int:[ 12 ]; 3 => Str:[ two words ]; ";
    // Only the literal up to "Param: " is converted to 1251; the path and the rest are appended as
    // they are. y is Nil because its assignment failed.
    EXPECT_EQ(Log(),
              std::string("ERROR: Division by zero\r\n"
                          "<  Math operation Error\r\n"
                          "<  eip: 14; \";\" ошибка при очистке буффера\r\n"
                          "<  \";\"~>2: \r\n"
                          "      y=x/0#=>;<=#Output(\"after\" _])_ \r\n"
                          "\r\n"
                          "Param: "_cp1251) + exe_.string() + " fail.script 12 two words\r\n"
              "ActArs: <2/3:False> Param => Obj:[ " + param + " ]; x => Int:[ 1 ]; y => Nil:[ Null ]; \r\n"
              "Global: <-1/0:False> \r\n");
}

TEST_F(ScriptProgram, TheExitCodeTellsAFailedBatchRunFromAGoodOne) {
    Script("inc.script", "Output('in');\nz = 1 / 0;\n");
    // 513 opening braces and no closing ones: standard error then begins "ERROR: " with no
    // statement line.
    const std::string tooDeep(513, '{');
    struct Case {
        const char* name;
        const char* text;  // the script; none for a file that is not there
        int code;
        const char* out;   // standard output after "Programm Run"
        const char* err;   // how standard error begins: the message line
        const char* statement;  // a part of its next line, the statement's; none without one
    };
    const Case cases[] = {
        {"good run", "Output('ok');\n", 0, "ok\r\n\r\n", "", nullptr},
        {"empty script", "", 0, "\r\n", "", nullptr},
        {"run-time error", "Output('before');\ny = 1 / 0;\nOutput('after');\n", 1, "before\r\n\r\n",
         "ERROR: Division by zero\r\n", "\";\"~>1: \r\n      y=1/0#=>;<=#"},
        // The statement of the outer script, which called the included one.
        {"error in an included script", "i = Include('inc.script');\ni();\nOutput('after');\n", 1,
         "in\r\n\r\n", "ERROR: Division by zero\r\n", "\";\"~>1: \r\n      i( _])_ #=>;<=#"},
        {"compile error", tooDeep.c_str(), 1, "\r\n", "ERROR: ", nullptr},
        {"missing file", nullptr, 1, "\r\n",
         "ERROR: Cannot open file \"s.script\": No such file or directory\r\n", nullptr},
    };
    for (const Case& c : cases) {
        // Both files are removed first, so the missing-file case really has no script and a log
        // from an earlier failing case cannot pass the final check.
        fs::remove(dir_ / "s.script");
        fs::remove(dir_ / "ErrorScript.log");
        if (c.text) Script("s.script", c.text);
        const ScriptRun r = Batch({"s.script"});
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, std::string("Programm Run\r\n") + c.out) << c.name;
        // first ends after the first '\n'; with an empty err, find gives npos, npos + 1 wraps to
        // 0, and first and rest are both empty.
        const std::string first = r.err.substr(0, r.err.find('\n') + 1);
        const std::string rest = r.err.substr(first.size());
        EXPECT_EQ(first.substr(0, std::string(c.err).size()), c.err) << c.name << ": " << r.err;
        if (c.statement)
            EXPECT_EQ(rest.substr(0, 3 + std::string(c.statement).size()), std::string("<  ") + c.statement)
                << c.name << ": " << r.err;
        else
            EXPECT_EQ(rest, "") << c.name << ": " << r.err;
        // The log is written exactly when the code says the run failed.
        EXPECT_EQ(fs::exists(dir_ / "ErrorScript.log"), c.code == 1) << c.name;
    }
}

TEST_F(ScriptProgram, AFileThatCannotBeReadLeavesNoVariables) {
    // The trailing empty argument shows as the space after "missing.script" in the log's Param
    // line; no ActArs line follows.
    const ScriptRun r = Batch({"missing.script", ""});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "Programm Run\r\n\r\n");
    EXPECT_EQ(Log(), "ERROR: Cannot open file \"missing.script\": No such file or directory\r\n"
                     "\r\n"
                     "Param: " + exe_.string() + " missing.script \r\n"
                     "Global: <-1/0:False> \r\n");
}

TEST_F(ScriptProgram, TheErrorLogFallsBackToTheCurrentFolder) {
    // A folder of that name stands where the log would go.
    fs::create_directory(dir_ / "ErrorScript.log");
    const fs::path work = dir_ / "work";
    fs::create_directory(work);
    // Run from work, so that with the place beside the program taken by a folder the log falls
    // back to work.
    const ScriptRun r = RunProgram(exe_.string(), {"missing.script"}, work);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "Programm Run\r\n\r\n");
    EXPECT_EQ(ReadFileBytes(work / "ErrorScript.log").substr(0, 24), "ERROR: Cannot open file ");
    EXPECT_EQ(r.err, "ERROR: Cannot open file \"missing.script\": No such file or directory\r\n");
    // With neither place writable the run still ends as a failed run, its
    // error on standard error as always.
    fs::remove(work / "ErrorScript.log");
    fs::create_directory(work / "ErrorScript.log");
    const ScriptRun again = RunProgram(exe_.string(), {"missing.script"}, work);
    EXPECT_EQ(again.code, 1) << again.err;
    EXPECT_EQ(again.err, "ERROR: Cannot open file \"missing.script\": No such file or directory\r\n");
    EXPECT_EQ(again.out, "Programm Run\r\n\r\n");
}

// Standard error on a terminal: the far end of a pseudo-terminal, what it
// showed; standard input and output are /dev/null.
std::string StderrOnTerminal(const std::string& program, const std::vector<std::string>& args,
                             const fs::path& folder) {
    // If the pseudo-terminal cannot be set up, "no terminal" is returned and the test's find
    // checks fail showing it.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no terminal";
    const std::string slave = ::ptsname(master);
    const pid_t pid = ::fork();
    // The child starts a new session; only its standard error is the terminal.
    if (pid == 0) {
        ::setsid();
        const int term = ::open(slave.c_str(), O_RDWR);
        const int null = ::open("/dev/null", O_RDWR);
        // Failing to open either end or to enter FOLDER ends the child with 127 before exec, and
        // shown stays empty.
        if (term < 0 || null < 0 || ::chdir(folder.c_str()) != 0) _exit(127);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(term, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    std::string shown;
    char buf[4096];
    // The read fails (EIO) once the child's end is closed.
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) shown.append(buf, static_cast<size_t>(n));
    ::close(master);
    ::waitpid(pid, nullptr, 0);
    return shown;
}

TEST_F(ScriptProgram, StandardErrorIsInTheCodePageOfStandardOutput) {
    // The failing statement names "Привет.script".
    Script("s.script", "Output('" + k1251 + "');\ni = Include('" + k1251 + ".script');\n");
    // A log that holds both reads as one text in 866.
    const testsupport::CommandResult r =
        testsupport::RunCommand("cd '" + dir_.string() + "' && ./script s.script >both.log 2>&1 </dev/null");
    EXPECT_FALSE(r.Ok);
    // Both streams go to one file, and standard error is in 866 like standard output: the file
    // name from the 1251 script appears as k866 in the message and in the statement line.
    EXPECT_EQ(ReadFileBytes(dir_ / "both.log"),
              "Programm Run\r\n" + k866 + "\r\n\r\n"
              "ERROR: Cannot open file \"" + k866 + ".script\": No such file or directory\r\n"
              "<  \";\"~>1: \r\n"
              "      i=Include('" + k866 + ".script' _])_ #=>;<=#HALT\r\n");
    // The log beside the program stays in 1251.
    const std::string logged = "ERROR: Cannot open file \"" + k1251 + ".script\"";
    EXPECT_EQ(Log().substr(0, logged.size()), logged);
    // A person at a terminal reads UTF-8.
    const std::string shown = StderrOnTerminal(exe_.string(), {"s.script"}, dir_);
    // The same failing run with standard error on a terminal, where the message is in UTF-8.
    EXPECT_NE(shown.find("ERROR: Cannot open file \"" + kUtf8 + ".script\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("i=Include('" + kUtf8 + ".script'"), std::string::npos) << shown;
}

TEST_F(ScriptProgram, InteractiveTranscriptEndsAtEndOfInput) {
    Script("a.script", "Output('from a ', $n); $n = 1;\n");
    // $n keeps its value between runs: Null on the first run of a.script, 1 on the second. "run"
    // accepts single, double or no quotes, and "RUN" works the same. "excel close on" prints
    // nothing, and the next get shows ON.
    const ScriptRun r = Interactive(
        "help\n"
        "run 'a.script'\n"
        "RUN \"a.script\"\n"
        "excel close get\n"
        "excel close on\n"
        "excel close get\n"
        "\n"
        "run nosuch.script\n"
        "compile a.script a.bin\n"
        "load a.bin\n"
        "de a.bin a.lst\n");
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string end = ">> end\r\n\r\n";
    const std::string prompt = ">> :> ";
    // A failed run prints its error after the end marker on a line starting ">> ", and the shell
    // goes on; "load" runs a.bin and still sees $n as 1; end of input shows one last prompt and
    // exits with 0.
    EXPECT_EQ(r.out,
              "Programm Run\r\n" +
                  prompt + ">> \r\n>> Run <FileText>\r\n>> Compile <FileText> <ToFileBin>\r\n"
                           ">> Load <FileBin>\r\n>> Help\r\n>> Exit\r\n>> \r\n" + end +
                  prompt + ">> run is \"a.script\"\r\nfrom a Null\r\n" + end +
                  prompt + ">> run is \"a.script\"\r\nfrom a 1\r\n" + end +
                  prompt + ">> OFF\r\n" + end +
                  prompt + end +
                  prompt + ">> ON\r\n" + end +
                  prompt + end +
                  prompt + ">> run is \"nosuch.script\"\r\n" + end +
                  ">> ERROR: Cannot open file \"nosuch.script\": No such file or directory\r\n" +
                  prompt + ">> compiling is \"a.script\"\r\n>> Save result to file \"a.bin\"\r\n" + end +
                  prompt + ">> Load is \"a.bin\"\r\nfrom a 1\r\n" + end +
                  // "de" compiles its argument as a text, whatever it holds.
                  prompt + ">> decompiling is \"a.bin\"\r\n>> DeCompile to file \"a.lst\"\r\n" + end +
                  prompt + end);
    EXPECT_TRUE(fs::exists(dir_ / "a.lst"));
    EXPECT_FALSE(fs::exists(dir_ / "ErrorScript.log"));
}

TEST_F(ScriptProgram, WithoutAConsole) {
    Script("o.script", "Output('shown', ' ', 1);\n");
    // Output goes where a message box would: standard error.
    const ScriptRun batch = RunProgram(exe_.string(), {"o.script"}, dir_, Stdin::DevNull, "", Stdout::Closed);
    // With standard output closed there is no "Programm Run" header, and the Output line goes to
    // standard error with CR LF.
    EXPECT_EQ(batch.code, 0);
    EXPECT_EQ(batch.err, "shown 1\r\n");
    // The shell ends at once without a prompt.
    const ScriptRun shell = RunProgram(exe_.string(), {}, dir_, Stdin::Pipe, "help\n", Stdout::Closed);
    EXPECT_EQ(shell.code, 0);
    EXPECT_EQ(shell.err, "");
}

TEST_F(ScriptProgram, AnErrorOutsideACommandEndsWithExitCode1) {
    // A folder at the trace log's name keeps the trace from opening: the run stops before the
    // script's first Output and exits with 1, naming the file.
    fs::create_directory(dir_ / "resultTestRunVar.log");
    Script("o.script", "Output('never');\n");
    const ScriptRun r = Batch({"o.script"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "Programm Run\r\n");
    EXPECT_NE(r.err.find("resultTestRunVar.log"), std::string::npos) << r.err;
}

// The demo gets four arguments after the script, so the UTF-8 word is Param[5], printed in 866.
TEST_F(ScriptProgram, TheDemoRuns) {
    for (const char* name : {"demo.script", "line.script"})
        fs::copy_file(fs::path(PROJECT_SOURCE_DIR) / "examples" / name, dir_ / name);
    const ScriptRun r = Batch({"demo.script", "12", "yes", "'quoted text'", kUtf8});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "ErrorScript.log")) << Log();
    EXPECT_EQ(r.out.substr(0, 14), "Programm Run\r\n");
    EXPECT_NE(r.out.find("Param[5] = " + k866 + " (String)\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "\r\n\r\n");
    EXPECT_EQ(ReadFileBytes(dir_ / "report.tree").substr(0, 14), "#File of Dir\r\n");
}

}  // namespace
