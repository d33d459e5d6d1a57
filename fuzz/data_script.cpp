// Script text run with the data libraries started, as the program runs it,
// over files carried in the input. The input is the script, then any of
// these sections, each begun by its mark and running to the next mark:
//   #TABLE#  the table t.dbf
//   #MEMO#   its memo file t.dbt
//   #BOOK#   the workbook b.xlsx, a zip container as it is or a part list
//            (fuzz/part_list.h)
// The files are written into the process's scratch folder, the script runs
// there (at most a bounded number of instructions, the trace kept in
// memory, Input answering an empty line, Output writing nowhere), and
// everything in the folder is removed afterwards. Errors are the script's
// answers; crashes, leaks and hangs are faults.
#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/dbf/dbf_data.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/part_list.h"
#include "fuzz/script_runner.h"
#include "libs/data_libraries/data_libraries.h"

namespace {

struct Section {
    std::string_view mark;
    const char* file;
    bool packed;  // the input carries the parts, the file is their zip container
};
constexpr Section kSections[] = {{"#TABLE#", "t.dbf", false}, {"#MEMO#", "t.dbt", false}, {"#BOOK#", "b.xlsx", true}};

// Writes the sections' files; the script text.
std::string WriteFiles(const std::string& input) {
    std::vector<std::pair<std::size_t, const Section*>> found;
    for (const Section& s : kSections) {
        const std::size_t at = input.find(s.mark);
        if (at != std::string::npos) found.emplace_back(at, &s);
    }
    std::sort(found.begin(), found.end());
    for (std::size_t k = 0; k < found.size(); ++k) {
        const std::size_t begin = found[k].first + found[k].second->mark.size();
        const std::size_t end = k + 1 < found.size() ? found[k + 1].first : input.size();
        std::string bytes = input.substr(begin, end > begin ? end - begin : 0);
        if (found[k].second->packed) bytes = fuzzsupport::Container(bytes);
        fuzzsupport::WriteFile(fuzzsupport::ScratchFile(found[k].second->file), bytes);
    }
    return input.substr(0, found.empty() ? input.size() : found[0].first);
}

void EmptyScratchFolder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fuzzsupport::ScratchFolder(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // "Programm Run", the compiler's warnings and the workbooks' opening
    // lines go to standard output.
    if (!freopen("/dev/null", "w", stdout)) return 0;
    if (chdir(fuzzsupport::ScratchFolder().c_str()) != 0) return 0;
    // unixODBC's installer library keeps what it read of the ini files
    // until it is unloaded with the driver manager after a run, which the
    // leak check would take for the script's leak. Loaded for good here,
    // its cache stays reachable.
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    DBFLogFlag = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = WriteFiles(std::string(reinterpret_cast<const char*>(data), size));
    fuzzsupport::RunScriptText(text, &StartDataLibraries, &ShutDownDataLibraries);
    EmptyScratchFolder();
    return 0;
}
