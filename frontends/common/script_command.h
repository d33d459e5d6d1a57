// The start of every command that runs `script`: the name the protocol
// shows and the program found beside the front-end or in the current
// folder.
#pragma once

#include <string>

#include "frontends/common/child_command.h"

// "script.exe" running `script`, or with Debug "script_dbg.exe" running
// `script_dbg`. When the program is not found the command has no program
// and RunCaptured treats it as a child that cannot be started.
ChildCommand ScriptCommand(bool Debug);

// False when `script` cannot open a script file of this name: it names the
// file in double quotes in a command of its own, so a double quote in the
// name ends it there.
bool ScriptFileNameFits(const std::string& ScriptFile);
