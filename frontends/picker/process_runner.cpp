/*
 * Adapts a CommandLine to the shared child-running code: ScriptChild picks script or script_dbg
 * and copies the text and arguments, and ProcessRunner::Run runs that child, capturing its output
 * lines into a ChildResult. KillRunning ends it through the shared control_.
 */
#include "frontends/picker/process_runner.h"

#include <utility>

#include "frontends/common/script_command.h"
#include "frontends/common/script_error_log.h"
#include "platform/locale/codepage.h"

namespace picker {

ChildCommand ScriptChild(const CommandLine& cmd) {
    ChildCommand child = ScriptCommand(cmd.Program == "script_dbg");
    child.Text = cmd.Text;
    for (const std::string& a : cmd.Args) child.Args.push_back(a);
    return child;
}

ChildResult ProcessRunner::Run(const CommandLine& cmd) {
    const ChildCommand child = ScriptChild(cmd);
    ChildResult result;
    result.Program = cmd.Program;
    ScriptRun run = RunScriptCaptured(child, result.Lines, &control_);
    result.Started = run.End.Started;
    result.Failed = run.End.Failed();
    result.Failure = std::move(run.Failure);
    return result;
}

bool OpenWorkbook(const std::string& osPath) {
    // The runner takes its pieces in code page 1251.
    std::string path;
    // A path with no 1251 form is passed unchanged.
    if (!platform::Utf8ToCp1251(osPath, path)) path = osPath;
    return RunApplication("Excel.exe", path);
}

}  // namespace picker
