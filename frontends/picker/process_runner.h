// The child runner of the program: `script` or `script_dbg` found beside
// picker or in the current folder, started from the command's pieces.
#pragma once

#include "frontends/common/cmd_runner.h"
#include "frontends/picker/script_thread.h"

namespace picker {

class ProcessRunner : public ChildRunner {
public:
    ChildResult Run(const CommandLine& cmd) override;
    void KillRunning() override { control_.Kill(); }

private:
    ChildControl control_;
};

}  // namespace picker
