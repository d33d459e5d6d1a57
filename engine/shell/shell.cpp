/*
 * Runs shell command lines against one ShellState shared by every function here: ExecuteCommand
 * takes the first word, Dispatch maps it to a script file action, and any exception the action
 * raises becomes the last error and sets the error flag. Shell messages go through ShellPrint,
 * which prefers the loginfo callback over standard output, and command lines come from the console
 * callback or standard input. Batch mode installs WriteScriptErrorLog as loginfo, so the error
 * line ExecuteCommand prints after "end" reaches the log while the flag is still set.
 */
#include "engine/shell/shell.h"

#include <memory>

#include "engine/builtins/hooks.h"
#include "engine/builtins/script_file.h"
#include "engine/compiler/func_var.h"
#include "engine/compiler/tokenizer.h"
#include "engine/errors/script_error.h"
#include "engine/shell/error_log.h"
#include "engine/values/literals.h"
#include "engine/values/array_type.h"
#include "engine/values/name_tables.h"
#include "engine/vm/machine.h"
#include "foundation/text/text_utils.h"
#include "platform/console/console.h"
#include "platform/locale/case_tables.h"

namespace {

struct ShellState {
    // Filled by SetCallback and emptied by ClearCallbacks; an empty loginfo or console slot falls
    // back to standard output or standard input.
    LogInfoCallback logInfo;
    ConsoleCallback console;
    TextCallback input;
    TextCallback output;
    // Made on demand by ParameterTable or afresh by ShellStartup, and dropped by ShellShutdown.
    std::unique_ptr<GrafVarArray> parameters;
    bool errorFlag = false;
    // Whether the last command failed, and its error; unlike the error flag
    // the error log leaves them alone.
    bool lastFailed = false;
    std::string lastError;
    // Set by "excel close on|off" and read through ExcelCloseFlag.
    bool excelClose = false;
};

// A function-local static, made on the first call from any function here.
ShellState& State() {
    static ShellState s;
    return s;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Goes straight to standard output, bypassing the loginfo callback.
void WriteEmptyLine() {
    try {
        platform::WriteStdout("\r\n", platform::CodePage::Cp866);
    } catch (const platform::ConsoleError&) {
        // Without a console there is nobody to see it.
        if (ConsolePresent()) throw;
    }
}

// POS stands past the first word, so each branch reads its own arguments with NextToken. An
// unknown word, "exit" among them, does nothing here; RunInteractiveShell checks the returned word
// for "exit".
void Dispatch(const std::string& word, const std::string& command, std::size_t& pos) {
    if (word == "run") {
        std::string path = NextToken(command, pos, true);
        // Strips one matching pair of double or single quotes, e.g. "'a b.txt'" becomes a b.txt; a
        // lone quote character stays.
        if (path.size() >= 2 && path.front() == path.back() && (path.front() == '"' || path.front() == '\''))
            path = path.substr(1, path.size() - 2);
        ShellPrint("run is " + Quoted(path));
        ExecuteScriptFile(path, kRunScript);
    } else if (word == "compile" || word == "de") {
        const std::string path = NextToken(command, pos, true);
        const std::string target = NextToken(command, pos, true);
        // Any word reaching here other than "compile" is "de", which writes a listing to TARGET
        // instead of the compiled form.
        const bool compile = word == "compile";
        ShellPrint((compile ? "compiling is " : "decompiling is ") + Quoted(path));
        ExecuteScriptFile(path, compile ? kSaveCompiled : kWriteListing, target);
    } else if (word == "load") {
        const std::string path = NextToken(command, pos, true);
        ShellPrint("Load is " + Quoted(path));
        ExecuteScriptFile(path, kRunScript | kLoadCompiled);
    } else if (word == "excel") {
        // Only "excel close ..." is understood; any other second word prints the usage line.
        if (platform::LowerLatin(NextToken(command, pos, false)) != "close") {
            ShellPrint("excel [close]");
            return;
        }
        const std::string what = platform::LowerLatin(NextToken(command, pos, false));
        if (what == "on")
            State().excelClose = true;
        else if (what == "off")
            State().excelClose = false;
        else if (what == "get")
            ShellPrint(State().excelClose ? "ON" : "OFF");
        else
            ShellPrint("excel close [on|off|get]");
    } else if (word == "help") {
        for (const char* line : {"", "Run <FileText>", "Compile <FileText> <ToFileBin>", "Load <FileBin>", "Help",
                                 "Exit", ""})
            ShellPrint(line);
    }
}

}  // namespace

// ---- host callbacks ----

void SetCallback(const std::string& Name, ShellCallback Callback) {
    ShellState& st = State();
    const std::string name = platform::LowerLatin(Name);
    if (name == "loginfo") {
        if (auto* f = std::get_if<LogInfoCallback>(&Callback)) st.logInfo = std::move(*f);
    } else if (name == "console") {
        if (auto* f = std::get_if<ConsoleCallback>(&Callback)) st.console = std::move(*f);
    } else if (name == "input") {
        if (auto* f = std::get_if<TextCallback>(&Callback)) {
            st.input = std::move(*f);
            // The hook changes only with a matching callback; after ClearCallbacks it still points
            // at HostInput, which then yields the empty text.
            InputHook = &HostInput;
        }
    } else if (name == "output") {
        if (auto* f = std::get_if<TextCallback>(&Callback)) {
            st.output = std::move(*f);
            OutputHook = &HostOutput;
        }
    }
}

void ClearCallbacks() {
    ShellState& st = State();
    st.logInfo = nullptr;
    st.console = nullptr;
    st.input = nullptr;
    st.output = nullptr;
}

_VAR_* HostInput(const std::string& Prompt) {
    const TextCallback& cb = State().input;
    // Without a callback the prompt is ignored and the entered text is empty.
    return NewVarFromText(cb ? cb(Prompt) : std::string(), true);
}

std::string HostOutput(GrafVarArray* Args) {
    // Joined with no separator; the text is returned whether or not a callback receives it.
    const std::string text = Args->JoinValues("");
    if (const TextCallback& cb = State().output) cb(text);
    return text;
}

// ---- shell state ----

GrafVarArray& ParameterTable() {
    ShellState& st = State();
    if (!st.parameters) st.parameters = std::make_unique<GrafVarArray>();
    return *st.parameters;
}

bool ShellErrorFlag() { return State().errorFlag; }
void SetShellErrorFlag(bool Set) { State().errorFlag = Set; }
bool ExcelCloseFlag() { return State().excelClose; }

void ShellStartup() {
    ShellState& st = State();
    // A new table at each startup; the unique_ptr releases the old one.
    st.parameters = std::make_unique<GrafVarArray>();
    st.errorFlag = false;
    st.lastFailed = false;
    st.excelClose = false;
}

void ShellShutdown() {
    ShellState& st = State();
    st.parameters.reset();
    ClearCallbacks();
}

// ---- commands ----

void ShellPrint(const std::string& Text) {
    // With a callback the text goes there only, without the ">> " prefix or any conversion.
    if (const LogInfoCallback& cb = State().logInfo) {
        cb(Text);
        return;
    }
    platform::WriteStdout(">> " + WinToDos(Text) + "\r\n", platform::CodePage::Cp866);
}

bool ShellReadLine(std::string& Line) {
    // A console callback always yields a line and never reports the end of input.
    if (const ConsoleCallback& cb = State().console) {
        Line = cb();
        return true;
    }
    return platform::ReadStdinLine(Line, platform::CodePage::Cp1251);
}

std::string ExecuteCommand(const std::string& Command) {
    ShellState& st = State();
    // The variables of an earlier failed run belong to no error of this
    // command.
    ForgetFailedRun();
    std::size_t pos = 1;
    const std::string word = platform::LowerLatin(NextToken(Command, pos, false));
    // Cleared before the command, so the "end" line, printed while it is still clear, is ignored
    // by the log callback.
    st.errorFlag = false;
    bool failed = false;
    std::string message;
    try {
        Dispatch(word, Command, pos);
    } catch (...) {
        failed = true;
        message = CurrentErrorMessage();
    }
    // Kept for RunBatchCommand, which reads them after the log callback has cleared the error
    // flag.
    st.lastFailed = failed;
    st.lastError = message;
    ShellPrint("end");
    WriteEmptyLine();
    if (failed) {
        // Set just before the error line, so the log callback writes the log for this error and
        // then clears the flag.
        st.errorFlag = true;
        ShellPrint("ERROR: " + message);
    }
    return word;
}

void ExecuteScriptFile(const std::string& Path, int Flags, const std::string& Target) {
    // The script's name is PATH up to its first dot, e.g. "a.b.txt" gives "a"; a path without a
    // dot is used whole.
    const std::string name = Path.substr(0, Path.find('.'));
    std::unique_ptr<CFuncVar> script = (Flags & kLoadCompiled) ? CFuncVar::CreateFromFile(name, Path)
                                                               : CFuncVar::Create(name, ReadScriptFile(Path));
    // Saving and listing happen before the run, so TARGET is written even if the run then fails.
    if (Flags & kSaveCompiled) {
        ShellPrint("Save result to file " + Quoted(Target));
        script->SaveToFile(Target);
    }
    if (Flags & kWriteListing) {
        ShellPrint("DeCompile to file " + Quoted(Target));
        script->WriteListing(Target);
    }
    // The result is held in a temporary VarPtr, dropped at the end of the statement; only the
    // run's errors matter here.
    if (Flags & kRunScript) VarPtr(Run(*script, &ParameterTable()));
}

// ---- program modes ----

void RunInteractiveShell() {
    while (ConsolePresent()) {
        // Written straight to standard output even when a loginfo callback takes the shell
        // messages.
        platform::WriteStdout(">> :> ", platform::CodePage::Cp866);
        std::string line;
        // End of input runs as the command "exit", which ExecuteCommand still reports with "end".
        if (!ShellReadLine(line)) line = "exit";
        if (ExecuteCommand(line) == "exit") break;
    }
}

bool RunBatchCommand(const std::vector<std::string>& Args) {
    // Installed first, so every message of the run, "end" included, goes to WriteScriptErrorLog;
    // only the error line, printed with the flag set, writes the log.
    SetCallback("loginfo", LogInfoCallback(&WriteScriptErrorLog));
    _VAR_* param = new _VAR_(_Array_::Instance(), false);
    ParameterTable().Add("Param", param);
    GrafVarArray* items = ArrayItems(param);
    // Each argument goes in under its position as key, "0" for the program's own path.
    for (const std::string& arg : Args) items->Add(std::to_string(items->Count), NewVarFromText(arg, true));
    // With fewer than two arguments the script path is empty.
    ExecuteCommand("Run " + Quoted(Args.size() > 1 ? Args[1] : std::string()));
    // The log lies beside the program; whoever started the run sees the
    // error on standard error too, in the code page of standard output.
    // Standard output stays as it was.
    if (State().lastFailed)
        platform::WriteStderr(WinToDos(ErrorSummary(State().lastError)), platform::CodePage::Cp866);
    return State().lastFailed;
}
