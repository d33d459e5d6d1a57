/*
 * Turns the window's choices into the child command. It adds the script path, the result folder
 * and the script folder, then the extra arguments, then one argument per ticked enterprise unless
 * WithoutList is set.
 */
#include "frontends/quickrun/command.h"

#include "frontends/common/folder_prefix.h"
#include "frontends/common/windows_args.h"
#include "platform/locale/trim_text.h"

namespace quickrun {

// The line is split as picker splits its own, so that a script sees the
// same Param from both front-ends.
std::vector<std::string> ExtraArguments(const std::string& Line) { return frontends::SplitWindowsArgs(Line); }

std::string EnterpriseArgument(const TRec& Rec) {
    // Example: EKOD "17", WD 3 and KOD_OKRUG 5 give "17,3,5".
    return Rec.EKOD + "," + std::to_string(Rec.WD) + "," + std::to_string(Rec.KOD_OKRUG);
}

ChildCommand BuildCommand(ChildCommand cmd, const RunChoice& c) {
    const std::string scriptDir = frontends::FolderPrefix(c.ScriptDir);
    const std::string resultDir = frontends::FolderPrefix(c.ResultDir);
    cmd.Add(scriptDir + c.Entry, true);
    cmd.Add(resultDir, true);
    cmd.Add(scriptDir, true);
    const std::string extra = platform::Trim(c.ExtraArgs);
    if (!extra.empty()) {
        // The trimmed line goes into Text as typed, while Args gets it split into arguments.
        cmd.Text += " " + extra;
        for (std::string& a : ExtraArguments(extra)) cmd.Args.push_back(std::move(a));
    }
    if (c.WithoutList) return cmd;
    for (const TRec* r : c.Enterprises)
        if (r != nullptr) cmd.Add(EnterpriseArgument(*r), true);
    return cmd;
}

}  // namespace quickrun
