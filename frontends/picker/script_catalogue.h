// The scripts of the script folder with their headers, in name order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontends/picker/script_header.h"

namespace picker {

struct CatalogueEntry {
    std::string Name;  // file name without ".script", code page 1251
    TScript Script;
};

// Reads the header of the script file at an operating-system path; no
// value when the file cannot be opened or read.
using HeaderReader = std::function<std::optional<TScript>(const std::string& osPath)>;
std::optional<TScript> ReadHeaderFile(const std::string& osPath);

class ScriptCatalogue {
public:
    // Lists the regular files of the folder SCRIPTDIR (a setting, code page
    // 1251, see FolderPrefix) whose names end in ".script" in any letter
    // case and that are not empty, in name order, and reads their headers.
    // A file that cannot be read is left out; its message goes to Errors.
    // A missing folder gives an empty catalogue.
    void Build(const std::string& scriptDir, const HeaderReader& read = ReadHeaderFile);

    const std::vector<CatalogueEntry>& Entries() const { return entries_; }
    const std::vector<std::string>& Errors() const { return errors_; }
    // The first script of that name; null when none.
    const TScript* Find(const std::string& name) const;

private:
    std::vector<CatalogueEntry> entries_;
    std::vector<std::string> errors_;
};

}  // namespace picker
