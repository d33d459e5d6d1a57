// The command line of one run: the chosen script with the result and
// script folders, the extra arguments, and an argument per ticked
// enterprise.
#pragma once

#include <string>
#include <vector>

#include "frontends/common/child_command.h"
#include "frontends/common/enterprise_tree.h"

namespace quickrun {

struct RunChoice {
    std::string ScriptDir;  // settings as held (a folder or a prefix)
    std::string ResultDir;
    std::string Entry;      // the list entry: the file name with its extension
    std::string ExtraArgs;  // the extra-arguments line as typed
    bool WithoutList = false;
    // The ticked enterprises in the order collected; null entries are
    // skipped.
    std::vector<const TRec*> Enterprises;
};

// The extra-arguments line as separate arguments.
std::vector<std::string> ExtraArguments(const std::string& Line);

// One enterprise's argument: its code, kind of activity and region code
// joined by ",".
std::string EnterpriseArgument(const TRec& Rec);

// The whole command: Start (the program, as ScriptCommand gives it) with
// the pieces of Choice after it.
ChildCommand BuildCommand(ChildCommand Start, const RunChoice& Choice);

}  // namespace quickrun
