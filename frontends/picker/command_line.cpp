/*
 * Builds the child's command for the chosen script: the program name, the text as typed on a
 * command line, the argument list and a protocol line. The three paths go in as whole arguments.
 * The month, year, quarter and enterprise count fill the positions the script asks for, and the
 * extra arguments and the enterprises follow; that rest is split the way the child would split it.
 */
#include "frontends/picker/command_line.h"

#include <algorithm>

#include "foundation/text/text_utils.h"
#include "frontends/common/enterprise_tree.h"
#include "frontends/common/folder_prefix.h"
#include "frontends/common/windows_args.h"
#include "platform/locale/trim_text.h"

namespace picker {

using frontends::FolderPrefix;
using frontends::SplitWindowsArgs;
using platform::Trim;

int QuarterValue(int kvIndex, int monthIndex) {
    // A chosen quarter wins; otherwise it follows from the zero-based month, so MonthIndex 5 gives
    // 6/3 = 2 and 11 gives 4.
    return kvIndex != 0 ? kvIndex : (monthIndex + 1) / 3;
}

namespace {

std::string EnterpriseArgument(const PredRecord& r, const ColumnLabels& labels) {
    std::string arg = "'" + r.EKOD;
    // Places 0 to 4 are tried in order, and each label holding that place as text adds its column,
    // so WD "0" and Name "1" with EKOD 123 and WD 7 give "'123,7,name'".
    for (int place = 0; place < 5; ++place) {
        const std::string p = std::to_string(place);
        if (labels.WD == p) arg += ',' + std::to_string(r.WD);
        else if (labels.GOS == p) arg += ',' + std::to_string(r.GOS);
        else if (labels.REGION == p) arg += ',' + std::to_string(r.KOD_OKRUG);
        else if (labels.FS == p) arg += ',' + FormGroupName(r.FormGroup);
        else if (labels.Name == p) {
            std::string name = r.NAME_SOKR2;
            // Double quotes in the name become single ones, so the double-quoted argument stays
            // one piece.
            std::replace(name.begin(), name.end(), '"', '\'');
            arg += "," + name;
        }
    }
    return arg + "'";
}

}  // namespace

CommandLine BuildCommandLine(const RunChoice& c) {
    CommandLine cmd;
    const TScript& s = c.Script;
    const std::string scriptDir = FolderPrefix(c.ScriptDir);
    const std::string resultDir = FolderPrefix(c.ResultDir);
    const std::string file = scriptDir + c.ScriptName + ".script";
    cmd.Program = c.Debug ? "script_dbg" : "script";
    cmd.Text = c.Debug ? "script_dbg.exe " : "script.exe ";
    cmd.Text += "\"" + file + "\" \"" + resultDir + "\" \"" + scriptDir + "\"";
    // The paths are the child's arguments 1 to 3 as they are held (a folder
    // that ends in "\" would otherwise take its closing quote along).
    cmd.Args = {file, resultDir, scriptDir};
    cmd.Protocol = c.ScriptName;

    // The rest of the text reaches the child as the child splits it: a
    // year field with blanks in it gives its digits only, or several pieces.
    std::string rest;
    const int count = s.HasPred ? static_cast<int>(c.Enterprises.size()) : 0;
    // MonthIndex 2 gives "03".
    const std::string month = IntToStrZeroPad(2, c.MonthIndex + 1);
    const std::string kv = std::to_string(QuarterValue(c.KvIndex, c.MonthIndex));
    // Positions 2 to 5 are filled in order; the first position that no field claims ends the loop,
    // so no later position is filled.
    for (uint8_t pos = 2; pos <= 5; ++pos) {
        std::string value;
        if (s.MesPos == pos) {
            rest += " '" + month + "'";
            value = month;
        } else if (s.YearPos == pos) {
            rest += " " + c.YearText;
            value = c.YearText;
        } else if (s.KvPos == pos) {
            rest += " '" + kv + "'";
            value = kv;
        } else if (s.CountPredPos == pos) {
            value = std::to_string(count);
            rest += " " + value;
        } else {
            break;
        }
        cmd.Protocol += " " + value;
    }

    const std::string extra = Trim(c.ExtraArgs);
    if (!extra.empty()) rest += " " + extra;

    if (s.HasPred) {
        cmd.Protocol += " Pred:" + std::to_string(count) + " (";
        for (const PredRecord* r : c.Enterprises) {
            // A null entry is skipped but still counted in count.
            if (r == nullptr) continue;
            rest += " \"" + EnterpriseArgument(*r, c.Labels) + "\"";
            cmd.Protocol += " " + r->EKOD;
        }
        cmd.Protocol += " )";
    }
    cmd.Text += rest;
    for (std::string& a : SplitWindowsArgs(rest)) cmd.Args.push_back(std::move(a));
    return cmd;
}

}  // namespace picker
