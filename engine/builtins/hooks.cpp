/*
 * Picks the input and output routines that scripts use. ConsoleProbe writes a greeting to standard
 * output; if that works, it installs the console routines and records that a console is present. A
 * ConsoleError switches to an input that always returns empty text and an output that writes to
 * standard error. Until the probe runs, the hooks point at the console routines.
 */
#include "engine/builtins/hooks.h"

#include "engine/compiler/func_var.h"
#include "engine/errors/stderr_line.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "foundation/text/text_utils.h"
#include "platform/console/console.h"

InputHookFn InputHook = &ConsoleInput;
OutputHookFn OutputHook = &ConsoleOutput;

namespace {
// Set only through SetConsolePresent, which also passes the flag to the compiler.
bool gConsole = false;
}  // namespace

bool ConsolePresent() { return gConsole; }

void SetConsolePresent(bool Present) {
    gConsole = Present;
    SetCompilerConsole(Present);
}

void ConsoleProbe() {
    try {
        platform::WriteStdout("Programm Run\r\n", platform::CodePage::Cp866);
        InputHook = &ConsoleInput;
        OutputHook = &ConsoleOutput;
        SetConsolePresent(true);
    } catch (const platform::ConsoleError&) {
        InputHook = &DialogInput;
        OutputHook = &MessageBoxOutput;
        SetConsolePresent(false);
    }
}

// A failed read yields empty text; the line is converted with DosToWin before it becomes a value.
_VAR_* ConsoleInput(const std::string& Prompt) {
    platform::WriteStdout(Prompt + ": ", platform::CodePage::Cp1251);
    std::string line;
    if (!platform::ReadStdinLine(line, platform::CodePage::Cp866)) line.clear();
    return NewVarFromText(DosToWin(line), false);
}

// Joins all arguments with no separator, converts them with WinToDos and writes them with CR LF.
// Returns the converted text.
std::string ConsoleOutput(GrafVarArray* Args) {
    const std::string text = WinToDos(Args->JoinValues(""));
    platform::WriteStdout(text + "\r\n", platform::CodePage::Cp866);
    return text;
}

// Ignores the prompt and always returns an empty text value.
_VAR_* DialogInput(const std::string&) { return NewVarFromText(std::string(), false); }

std::string MessageBoxOutput(GrafVarArray* Args) {
    const std::string text = Args->JoinValues("");
    WriteStderrLine(text);
    return text;
}
