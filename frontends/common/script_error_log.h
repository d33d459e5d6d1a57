// What a failed run of `script` tells the user: the start of the error log
// "ErrorScript.log" that the run wrote. `script` rewrites that log beside
// its executable, or in its current folder (the front-end's) when it
// cannot write there; a log left by an earlier run does not count.
#pragma once

#include <cstddef>
#include <string>

#include "frontends/common/cmd_runner.h"

// How many lines of the log a window shows.
inline constexpr size_t kShownLogLines = 8;

class ScriptErrorLog {
public:
    // Notes the logs as they are before a run of Program (an absolute
    // path; symbolic links are followed to the executable itself).
    explicit ScriptErrorLog(const std::string& Program);

    // The first MaxLines lines (joined by CR LF, code page 1251 as written)
    // of a log the run has written since; empty when it wrote none.
    std::string Written(size_t MaxLines) const;

private:
    struct Place {
        std::string Path;  // empty: no such place
        bool Existed = false;
        long long Modified = 0;  // nanoseconds
        long long Size = 0;
        unsigned long long Inode = 0;
    };
    static Place Note(const std::string& Path);

    Place Beside_;
    Place Here_;
};

// The text of a failed run for the message box (code page 1251): the
// log's lines, else what the child wrote to standard error (in code page
// 866), else how it ended.
std::string RunFailureText(const ChildEnd& End, const std::string& LogLines);

// A run of `script` through RunCaptured and, when it failed, what the user
// is shown of it (RunFailureText with the first kShownLogLines lines of the
// log it wrote).
struct ScriptRun {
    ChildEnd End;
    std::string Failure;  // empty unless End.Failed()
};
ScriptRun RunScriptCaptured(const ChildCommand& Cmd, Ars& Lines, ChildControl* Control = nullptr);
