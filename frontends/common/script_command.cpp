/*
 * Builds the command that starts script or script_dbg, and rejects script names that contain a
 * double quote.
 */
#include "frontends/common/script_command.h"

#include "frontends/common/program_lookup.h"

ChildCommand ScriptCommand(bool Debug) {
    return Debug ? ChildCommand("script_dbg.exe", FindProgram("script_dbg"))
                 : ChildCommand("script.exe", FindProgram("script"));
}

bool ScriptFileNameFits(const std::string& ScriptFile) { return ScriptFile.find('"') == std::string::npos; }
