/*
 * Finds a named executable beside the running program or in the current folder. It returns the
 * file's absolute, normalized path, or an empty string.
 */
#include "frontends/common/program_lookup.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsExecutableFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindProgramIn(const std::string& Name, const std::string& ExeFolder, const std::string& CurrentFolder) {
    // ExeFolder is tried first; an empty folder is skipped rather than resolved against the
    // current one.
    for (const std::string& folder : {ExeFolder, CurrentFolder}) {
        if (folder.empty()) continue;
        std::error_code ec;
        const fs::path candidate = fs::absolute(fs::path(folder) / Name, ec);
        if (!ec && IsExecutableFile(candidate)) return candidate.lexically_normal().string();
    }
    return {};
}

std::string FindProgram(const std::string& Name) {
    std::error_code ec;
    // /proc/self/exe exists on Linux; when it cannot be read, only the current folder is searched.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const std::string exeFolder = ec ? std::string() : self.parent_path().string();
    const fs::path here = fs::current_path(ec);
    return FindProgramIn(Name, exeFolder, ec ? std::string() : here.string());
}
