/*
 * Tells whether a script run wrote ErrorScript.log. The log beside the program and the one in the
 * current folder are noted by modification time, size and inode before the run, then compared
 * after it; a new or changed file yields its first lines. When no log was written, the failure
 * text falls back to standard error, then the killing signal, then the exit code.
 */
#include "frontends/common/script_error_log.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/text/text_utils.h"
#include "platform/locale/cp1251_literal.h"
#include "platform/locale/trim_text.h"

using namespace platform::literals;

namespace fs = std::filesystem;

namespace {

const char kLogName[] = "ErrorScript.log";
// A line of the log is cut here: the variables' dump can be long.
constexpr size_t kLineLimit = 300;

}  // namespace

ScriptErrorLog::Place ScriptErrorLog::Note(const std::string& Path) {
    Place p;
    p.Path = Path;
    struct stat st {};
    // A missing or unreadable file leaves Existed false, so any file found there afterwards counts
    // as written.
    if (Path.empty() || stat(Path.c_str(), &st) != 0) return p;
    p.Existed = true;
    // The time is kept in nanoseconds, so two writes within one second are told apart.
    p.Modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    p.Size = static_cast<long long>(st.st_size);
    p.Inode = static_cast<unsigned long long>(st.st_ino);
    return p;
}

ScriptErrorLog::ScriptErrorLog(const std::string& Program) {
    std::error_code ec;
    if (!Program.empty()) {
        const fs::path exe = fs::canonical(Program, ec);
        if (!ec) Beside_ = Note((exe.parent_path() / kLogName).string());
    }
    const fs::path here = fs::current_path(ec);
    if (!ec) Here_ = Note((here / kLogName).string());
    // The same folder twice: one place.
    if (Here_.Path == Beside_.Path) Here_ = Place{};
}

std::string ScriptErrorLog::Written(size_t MaxLines) const {
    for (const Place* before : {&Beside_, &Here_}) {
        if (before->Path.empty()) continue;
        const Place now = Note(before->Path);
        if (!now.Existed) continue;
        if (before->Existed && now.Modified == before->Modified && now.Size == before->Size &&
            now.Inode == before->Inode)
            continue;
        std::ifstream in(now.Path, std::ios::binary);
        std::string text, line;
        for (size_t n = 0; n < MaxLines && std::getline(in, line); ++n) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > kLineLimit) line = line.substr(0, kLineLimit) + "...";
            // Lines are joined with CRLF; with MaxLines 3, at most three lines come back, each cut
            // to 300 bytes plus "...".
            text += (n ? "\r\n" : "") + line;
        }
        text = platform::TrimRight(text);
        // A log that is blank after trimming counts as not written, so the next place is tried.
        if (!text.empty()) return text;
    }
    return {};
}

std::string RunFailureText(const ChildEnd& End, const std::string& LogLines) {
    if (!LogLines.empty()) return LogLines;
    // `script` writes standard error in code page 866, as its standard output.
    const std::string errors = DosToWin(platform::TrimRight(End.Errors));
    if (!errors.empty()) return errors;
    if (End.Signal != 0) return std::string("Прерван сигналом "_cp1251) + std::to_string(End.Signal);
    return std::string("Код завершения "_cp1251) + std::to_string(End.ExitCode);
}

ScriptRun RunScriptCaptured(const ChildCommand& Cmd, Ars& Lines, ChildControl* Control) {
    // The log places are noted before the child starts, so the comparison afterwards sees only
    // what this run wrote.
    const ScriptErrorLog errorLog(Cmd.Args.empty() ? std::string() : Cmd.Args[0]);
    ScriptRun run;
    run.End = RunCaptured(Cmd, false, Lines, Control);
    if (run.End.Failed()) run.Failure = RunFailureText(run.End, errorLog.Written(kShownLogLines));
    return run;
}
