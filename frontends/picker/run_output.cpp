/*
 * Builds the texts a finished run leaves behind. These are the protocol line, the result log
 * converted from 866 to 1251, and the directives found in the output lines, which MessagesText
 * then renders for the messages box.
 */
#include "frontends/picker/run_output.h"

#include "platform/locale/case_tables.h"
#include "platform/locale/cp1251_literal.h"
#include "platform/locale/trim_text.h"

namespace picker {

using namespace platform::literals;
using platform::Trim;

std::string ProtocolLine(const std::string& dateTime, const std::string& protocol) {
    return dateTime + " " + protocol + "\r\n";
}

std::string ResultLogText(const Ars& lines) {
    return DosToWin(JoinStrings(lines, "\r\n"));
}

RunDirectives ReadDirectives(const Ars& lines, const TScript& script, bool openExcel, bool showMessages) {
    RunDirectives out;
    size_t messages = 0;
    if (lines.size() <= 2) return out;
    for (size_t i = 1; i + 2 < lines.size(); ++i) {
        // Latin letters are lowered before matching, so "OUT:EXCEL:" matches too, and the kept
        // path or message text is lower-cased as well.
        std::string s = platform::LowerLatin(DosToWin(lines[i]));
        if (!s.starts_with("out:")) continue;
        s = Trim(std::string_view(s).substr(4));
        if (s.starts_with("excel:") && openExcel && script.AllowExcel) {
            std::string path = Trim(std::string_view(s).substr(6));
            if (!path.empty()) out.Workbooks.push_back(std::move(path));
        } else if (s.starts_with("message:") && showMessages && script.AllowMessage) {
            // The counter rises for every allowed message, so the 1001st and later ones only add
            // to MoreMessages.
            if (messages++ < kShownMessages) out.Messages += Trim(std::string_view(s).substr(8)) + "\r\n";
            else ++out.MoreMessages;
        }
    }
    return out;
}

std::string MessagesText(const RunDirectives& d) {
    if (d.MoreMessages == 0) return d.Messages;
    return d.Messages + "\r\n" + std::string("Ещё сообщений: "_cp1251) + std::to_string(d.MoreMessages) +
           std::string(". Все сообщения есть в файле result.log."_cp1251);
}

}  // namespace picker
