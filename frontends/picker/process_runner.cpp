#include "frontends/picker/process_runner.h"

#include "frontends/common/script_command.h"

namespace picker {

ChildResult ProcessRunner::Run(const CommandLine& cmd) {
    ChildCommand child = ScriptCommand(cmd.Program == "script_dbg");
    child.Text = cmd.Text;
    for (const std::string& a : cmd.Args) child.Args.push_back(a);
    ChildResult result;
    result.Program = cmd.Program;
    RunCaptured(child, false, result.Lines, &control_);
    // A child that ran gives at least one line (an empty output is one
    // empty line); one that could not start leaves the list empty.
    result.Started = !result.Lines.empty();
    return result;
}

}  // namespace picker
