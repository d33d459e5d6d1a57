// The header of a script: the leading comment lines that tell the front-end
// which values the script wants on its command line ("#$"), what it may do
// after the run ("#>") and how to describe it to the user ("#:").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace picker {

struct TScript {
    uint8_t MesPos = 0;        // place (2 to 5) of the month among the header values
    uint8_t YearPos = 0;
    uint8_t KvPos = 0;
    uint8_t CountPredPos = 0;  // the number of ticked enterprises
    bool HasPred = false;      // the script wants the ticked enterprises
    std::string PredFields;    // their columns, lower-cased
    bool AllowExcel = false;
    bool AllowMessage = false;
    bool AllowScript = false;  // read, but nothing depends on it
    uint8_t FieldCounter = 0;
    std::string Description;   // each line ended by CR LF
};

// Reads header lines one at a time into a TScript.
class HeaderParser {
public:
    // Classifies one line of the file; false once the header has ended
    // (the line that ended it changes nothing, and no later line is read).
    bool Feed(std::string_view line);
    const TScript& Script() const { return script_; }

private:
    TScript script_;
    uint8_t nextPos_ = 2;
};

// The header of a whole file text (lines ended by LF or CR LF).
TScript ParseScriptHeader(std::string_view text);

// The place of each enterprise column in a script's column list, as the
// hidden labels of the window hold it: "0", "1", ... or "Х" (Cyrillic) when
// the list does not name the column.
struct ColumnLabels {
    std::string WD, GOS, REGION, FS, Name;
};

extern const char* const kNoColumn;  // "Х" in code page 1251

// Walks PredFields from its start and gives every column word met its
// place; stops at the first text that is no column word. A column named
// twice keeps the place of its last mention. Without HasPred, all "Х".
ColumnLabels PlaceColumns(const TScript& script);

}  // namespace picker
