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

// How many messages a run shows; the rest are counted.
inline constexpr size_t kShownMessages = 1000;

struct RunDirectives {
    std::vector<std::string> Workbooks;  // paths as the directives give them (1251)
    std::string Messages;                // the first kShownMessages, each ended by CR LF
    size_t MoreMessages = 0;             // how many came after those
};

// The "out:excel:" and "out:message:" directives of the output, read
// without regard to Latin case from the second line up to the third from
// the end. Workbooks are taken only when OPENEXCEL (the user's box) and the
// script's AllowExcel allow it, messages likewise with SHOWMESSAGES and
// AllowMessage. A directive with an empty path opens nothing.
RunDirectives ReadDirectives(const Ars& lines, const TScript& script, bool openExcel, bool showMessages);

// The text of the messages box (1251): the messages, and after them how
// many more there are, which "result.log" holds.
std::string MessagesText(const RunDirectives& d);

}  // namespace picker
