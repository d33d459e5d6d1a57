// The start of every command that runs `script`: the name the protocol
// shows and the program found beside the front-end or in the current
// folder.
#pragma once

#include "frontends/common/child_command.h"

// "script.exe" running `script`, or with Debug "script_dbg.exe" running
// `script_dbg`. When the program is not found the command has no program
// and RunCaptured treats it as a child that cannot be started.
ChildCommand ScriptCommand(bool Debug);
