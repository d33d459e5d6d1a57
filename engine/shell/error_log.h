// The script error log "ErrorScript.log", written when a batch run fails.
#pragma once

#include <string>

// The batch mode's "loginfo" callback. Ignores the text unless the shell's
// error flag is set; then rewrites the log with the text, an empty line,
// "Param: " and the texts of Param, "ActArs: " and the variables of the
// script that failed (when one was running), "Global: " and the global
// variables, and clears the flag. The log goes beside the executable, or
// into the current folder when that folder cannot be written; when neither
// can be written, the text goes to standard error. Writing it never raises.
void WriteScriptErrorLog(const std::string& Text);
