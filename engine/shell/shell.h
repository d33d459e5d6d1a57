// The command shell of the interpreter: one command line at a time, the
// host callbacks that may replace its console, and the two ways the
// program drives it (an interactive loop, one batch command).
//
// A command's shell messages go through ShellPrint: to the console as
// ">> " and the text in code page 866, or to the "loginfo" callback. Every
// error raised while a command runs ends here: it is shown as the shell
// line "ERROR: " and the message after the lines "end" and an empty one.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

class _VAR_;
class GrafVarArray;

// ---- host callbacks ----

// "loginfo": receives every shell message.
using LogInfoCallback = std::function<void(const std::string& Text)>;
// "console": gives the next command line.
using ConsoleCallback = std::function<std::string()>;
// "input" (prompt -> entered text) and "output" (text -> ignored).
using TextCallback = std::function<std::string(const std::string& Text)>;
using ShellCallback = std::variant<LogInfoCallback, ConsoleCallback, TextCallback>;

// Stores CALLBACK in the slot NAME names (case-insensitive): "loginfo",
// "console", "input" or "output". "input" and "output" also make the
// built-in Input and Output use HostInput and HostOutput. Another name, or
// a callback of another form than the slot's, is ignored.
void SetCallback(const std::string& Name, ShellCallback Callback);
// Empties the four slots (the hooks of Input and Output stay as they are).
void ClearCallbacks();

// ---- shell state ----

// The table every script run gets as its parameters; holds "Param" in
// batch mode. Made by ShellStartup.
GrafVarArray& ParameterTable();
// Cleared when a command starts, set when it fails; the error log clears
// it once written.
bool ShellErrorFlag();
void SetShellErrorFlag(bool Set);
bool ExcelCloseFlag();

// Makes the parameter table and clears the flags. ShellShutdown releases
// the table with its values and a script kept for the error log.
void ShellStartup();
void ShellShutdown();

// ---- commands ----

// Executes one command line; returns its first word in lower case.
std::string ExecuteCommand(const std::string& Command);

// Flags of ExecuteScriptFile.
constexpr int kRunScript = 1;
constexpr int kLoadCompiled = 2;
constexpr int kSaveCompiled = 4;
constexpr int kWriteListing = 8;

// Compiles the text file at PATH (or loads the compiled file, flag 2),
// saves it (4) or its listing (8) to TARGET, and runs it (1) with the
// parameter table.
void ExecuteScriptFile(const std::string& Path, int Flags, const std::string& Target = std::string());

// A shell message: to the "loginfo" callback, else ">> " and the text in
// code page 866 as one line of standard output.
void ShellPrint(const std::string& Text);
// The next command line, from the "console" callback or standard input
// (no conversion on a pipe). False at the end of standard input.
bool ShellReadLine(std::string& Line);

// The hooks that the "input" and "output" callbacks install. HostInput
// types the entered text with the boolean words allowed; HostOutput hands
// the joined texts of the arguments to the callback and returns them.
_VAR_* HostInput(const std::string& Prompt);
std::string HostOutput(GrafVarArray* Args);

// ---- program modes ----

// Prompt, line, command, until "exit" or the end of input (which counts as
// "exit"); nothing at all without a console.
void RunInteractiveShell();
// Batch mode: messages go to the script error log, ARGS (in code page
// 1251, the program's own path first) become the array Param, and the
// script named by ARGS[1] runs once. A failed run's error also goes to
// standard error, in short (ErrorSummary). True when the run failed, so
// that the program can end with a code a caller tells apart.
bool RunBatchCommand(const std::vector<std::string>& Args);
