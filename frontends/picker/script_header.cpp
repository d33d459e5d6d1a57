/*
 * Reads the leading header lines of a script into a TScript. Feed takes one line per call and
 * reports when the header has ended, and ParseScriptHeader drives it over a whole text.
 * PlaceColumns turns the collected enterprise column list into column places.
 */
#include "frontends/picker/script_header.h"

#include <utility>

#include "platform/locale/case_tables.h"
#include "platform/locale/cp1251_literal.h"
#include "platform/locale/trim_text.h"

namespace picker {

using namespace platform::literals;
using platform::Trim;

const char* const kNoColumn = "Х"_cp1251.data();

bool HeaderParser::Feed(std::string_view raw) {
    const std::string line = Trim(raw);
    // A blank line or any line not starting with '#' ends the header.
    if (line.empty() || line[0] != '#') return false;
    const std::string_view kind = std::string_view(line).substr(0, 2);
    if (kind == "#$" || kind == "#>") {
        const std::string word = platform::LowerLatin(Trim(std::string_view(line).substr(2)));
        // A "#$" or "#>" with no word after it also ends the header.
        if (word.empty()) return false;
        TScript& s = script_;
        if (kind == "#>") {
            if (word == "excel") s.AllowExcel = true;
            else if (word == "message") s.AllowMessage = true;
            else if (word == "script") s.AllowScript = true;
            return true;
        }
        // Places are handed out from 2 up in order of first mention, and a repeated word keeps its
        // first place. For example, "#$ year" then "#$ mes" gives YearPos 2 and MesPos 3.
        auto take = [this](uint8_t& pos) {
            if (pos == 0) pos = nextPos_++;
        };
        if (word == "mes") take(s.MesPos);
        else if (word == "year") take(s.YearPos);
        else if (word == "kv") take(s.KvPos);
        else if (word == "countpred") take(s.CountPredPos);
        else if (word.starts_with("pred")) {
            // The word and the one character after it go.
            s.HasPred = true;
            // Example: "#$ pred wd gos" gives PredFields "wd gos"; "#$ pred" alone gives an empty
            // list.
            s.PredFields = Trim(word.size() > 5 ? std::string_view(word).substr(5) : std::string_view());
        }
        // Unknown "#$" words are passed over without ending the header.
        return true;
    }
    if (kind == "#:") {
        const std::string rest = platform::LowerLatin(Trim(std::string_view(line).substr(2)));
        // A lone "-" adds an empty description line; Latin letters in the text are lowered.
        if (rest == "-") script_.Description += "\r\n";
        else if (!rest.empty()) script_.Description += rest + "\r\n";
    }
    // A '#' followed by any other character keeps the header going.
    return true;
}

TScript ParseScriptHeader(std::string_view text) {
    HeaderParser parser;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        if (!parser.Feed(line)) break;
        // A last line without LF has already been fed, so the loop ends.
        if (eol == std::string_view::npos) break;
        text.remove_prefix(eol + 1);
    }
    return parser.Script();
}

ColumnLabels PlaceColumns(const TScript& script) {
    ColumnLabels labels{kNoColumn, kNoColumn, kNoColumn, kNoColumn, kNoColumn};
    if (!script.HasPred) return labels;
    const std::pair<const char*, std::string*> words[] = {
        {"wd", &labels.WD}, {"gos", &labels.GOS}, {"region", &labels.REGION},
        {"fs", &labels.FS}, {"name", &labels.Name}};
    std::string rest = script.PredFields;
    int counter = 0;
    while (!rest.empty()) {
        bool matched = false;
        for (const auto& [word, label] : words) {
            if (rest.starts_with(word)) {
                *label = std::to_string(counter++);
                // Matching is by prefix, so "fsx" takes "fs" and the leftover "x" stops the walk.
                rest = Trim(std::string_view(rest).substr(std::string_view(word).size()));
                matched = true;
                break;
            }
        }
        if (!matched) break;
    }
    return labels;
}

}  // namespace picker
