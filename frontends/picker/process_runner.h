// The child runner of the program: `script` or `script_dbg` found beside
// picker or in the current folder, started from the command's pieces.
#pragma once

#include <string>

#include "frontends/common/cmd_runner.h"
#include "frontends/picker/script_thread.h"

namespace picker {

// The child a command line starts: `script` or `script_dbg` with the
// command's arguments.
ChildCommand ScriptChild(const CommandLine& cmd);

class ProcessRunner : public ChildRunner {
public:
    ChildResult Run(const CommandLine& cmd) override;
    void KillRunning() override { control_.Kill(); }

private:
    ChildControl control_;
};

// Opens a workbook at an operating-system path with the desktop's viewer,
// not waited for; false when the viewer cannot be started.
bool OpenWorkbook(const std::string& osPath);

}  // namespace picker
