// The command line of one run of a script: the text kept for the record,
// the argument vector the child is started from, and the text of the run
// protocol line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/picker/script_header.h"

namespace picker {

// What the command line takes from one ticked enterprise.
struct PredRecord {
    std::string EKOD;
    std::string NAME_SOKR2;
    uint8_t WD = 0;
    uint8_t GOS = 0;
    uint16_t KOD_OKRUG = 0;
    uint8_t FormGroup = 0;  // 0 to 5: place under the ownership-form group
};

// The choices of the window for one run.
struct RunChoice {
    std::string ScriptName;   // 1251, as listed
    TScript Script;
    ColumnLabels Labels;      // the column places of the chosen script
    std::string ScriptDir;    // settings as held (see FolderPrefix)
    std::string ResultDir;
    bool Debug = false;       // "script_dbg" instead of "script"
    int MonthIndex = 0;       // entry of the month list, 0 for January
    std::string YearText;     // the year field, unchanged
    int KvIndex = 0;          // 0 "by month", 1 to 4 the quarters
    std::string ExtraArgs;    // the extra-arguments line
    // The ticked enterprises in the order collected; a null entry stands
    // for a leaf without data and is counted but not passed.
    std::vector<const PredRecord*> Enterprises;
};

struct CommandLine {
    std::string Program;            // "script" or "script_dbg"
    std::string Text;               // the whole command as one text
    // The arguments after the program: the three paths as held, then the
    // rest of Text split as the child splits its command line.
    std::vector<std::string> Args;
    std::string Protocol;           // the protocol line without its date
};

// The quarter a run passes: the chosen quarter, or for "by month" the
// month number div 3 (the quarters ended by the end of the month).
int QuarterValue(int kvIndex, int monthIndex);

CommandLine BuildCommandLine(const RunChoice& choice);

}  // namespace picker
