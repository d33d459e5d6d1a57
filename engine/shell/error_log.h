// The script error log "ErrorScript.log", written when a batch run fails.
#pragma once

#include <string>

// The batch mode's "loginfo" callback. Ignores the text unless the shell's
// error flag is set; then rewrites the log with the text, an empty line,
// "Param: " and the texts of Param, "ActArs: " and the variables of the
// script that failed (when one was running), "Global: " and the global
// variables, and clears the flag. The log goes beside the executable, or
// into the current folder when that folder cannot be written (the run's
// error reaches standard error in any case, see ErrorSummary). Writing it
// never raises.
void WriteScriptErrorLog(const std::string& Text);

// The short form of a failed batch run's error for standard error, where a
// person at a terminal or the front-end that started the run sees it:
// "ERROR: " and the innermost message, then the layer naming the statement
// that failed (its number and text) when the error came out of a running
// script; each line ends with CR LF.
std::string ErrorSummary(const std::string& Message);
