// How Input and Output talk to the user: two process-wide hook slots, the
// console flag, and the hooks the console probe chooses between.
#pragma once

#include <string>

class _VAR_;
class GrafVarArray;

// Takes the prompt, returns a new temporary value typed from the entered
// text.
using InputHookFn = _VAR_* (*)(const std::string& Prompt);
// Takes the argument table of Output, returns the text it wrote.
using OutputHookFn = std::string (*)(GrafVarArray* Args);

extern InputHookFn InputHook;
extern OutputHookFn OutputHook;

// Set when standard output worked at start-up; the interactive shell and
// some compiler warnings need it.
bool ConsolePresent();
void SetConsolePresent(bool Present);

// Writes "Programm Run" and a line end. When that works the console hooks
// are chosen and the console flag set; otherwise the dialog hooks, and the
// flag is cleared. The compiler learns the flag too.
void ConsoleProbe();

// The prompt and ": " unconverted, then one line of standard input in code
// page 866 converted to 1251 (empty at the end of input); typed by its
// look without the boolean words.
_VAR_* ConsoleInput(const std::string& Prompt);
// The joined texts in code page 866 as one line; returns the 866 text.
std::string ConsoleOutput(GrafVarArray* Args);

// Without a window toolkit the input box is always cancelled: the empty
// default, typed as ConsoleInput types.
_VAR_* DialogInput(const std::string& Prompt);
// The message box's text goes to standard error; returns the joined text.
std::string MessageBoxOutput(GrafVarArray* Args);
