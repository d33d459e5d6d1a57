// What a finished run leaves behind: the protocol line, the text of
// "result.log", and the directives in the child's output that open
// workbooks and collect messages.
#pragma once

#include <string>
#include <vector>

#include "foundation/text/text_utils.h"
#include "frontends/picker/script_header.h"

namespace picker {

// One line of "protocol.log": the date-time text, a blank, the protocol
// text of the command line, CR LF.
std::string ProtocolLine(const std::string& dateTime, const std::string& protocol);

// "result.log": the output lines (code page 866) in 1251, joined by CR LF,
// nothing after the last.
std::string ResultLogText(const Ars& lines);

struct RunDirectives {
    std::vector<std::string> Workbooks;  // paths as the directives give them (1251)
    std::string Messages;                // each message ended by CR LF
};

// The "out:excel:" and "out:message:" directives of the output, read
// without regard to Latin case from the second line up to the third from
// the end. Workbooks are taken only when OPENEXCEL (the user's box) and the
// script's AllowExcel allow it, messages likewise with SHOWMESSAGES and
// AllowMessage. A directive with an empty path opens nothing.
RunDirectives ReadDirectives(const Ars& lines, const TScript& script, bool openExcel, bool showMessages);

}  // namespace picker
