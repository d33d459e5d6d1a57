// Running other programs: a child whose standard output is captured as
// lines, and a viewer application started for a file.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>

#include "foundation/text/text_utils.h"
#include "frontends/common/child_command.h"

// How a child of RunCaptured ended.
struct ChildEnd {
    bool Started = false;  // false: it could not be started
    int StartError = 0;    // why not (an errno value); 0 when no program was named
    int ExitCode = 0;      // its exit status, when it exited
    int Signal = 0;        // the signal that ended it; 0 when it exited
    std::string Errors;    // the start of what it wrote to standard error, as written
    // It ran and did not end well: a non-zero exit or a signal.
    bool Failed() const { return Started && (ExitCode != 0 || Signal != 0); }
};

// Lets another thread stop a child that RunCaptured waits for (a window
// that closes): the child's whole process group is killed, and RunCaptured
// then reaps it and returns.
class ChildControl {
public:
    void Kill();

private:
    friend ChildEnd RunCaptured(const ChildCommand& Cmd, bool Show, Ars& Lines, ChildControl* Control);
    // Records the started child; false when Kill came first (the child is
    // then killed at once).
    void Started(pid_t Group);
    void Ended();

    std::mutex Lock_;
    pid_t Group_ = 0;
    bool Killed_ = false;
};

// Runs Cmd to its end: standard input /dev/null, standard output and
// standard error on pipes that are drained together, the child in a
// process group of its own. Lines receives standard output split at CR LF
// (of standard error only the start is kept, in the result); when the
// child cannot be started Lines stays as it was. Show is accepted for the
// callers' sake: a child here has no window to show. Waits without a time
// limit unless Control kills the child.
ChildEnd RunCaptured(const ChildCommand& Cmd, bool Show, Ars& Lines, ChildControl* Control = nullptr);

// True when the system takes Cmd's arguments with this program's
// environment: no argument longer than one argument may be, and all of
// them together within the system's limit for a new program.
bool FitsCommandLine(const ChildCommand& Cmd);

// The pieces of Bytes between CR LF pairs; a trailing CR LF gives an empty
// last line, an empty text one empty line.
void StreamToLines(const std::string& Bytes, Ars& Lines);

// Starts App with Params, not waited for (the child is reaped when it
// ends). "Excel.exe" opens the file named by Params with the desktop's
// viewer (xdg-open); Params is one argument, its enclosing double quotes
// removed, and no argument when empty. True when the program started.
bool RunApplication(const std::string& App, const std::string& Params);
