/*
 * Lists the entries of the configured script folder for the window, matching the extension in any
 * letter case and returning the names in 1251, sorted.
 */
#include "frontends/quickrun/script_list.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "frontends/common/folder_prefix.h"
#include "platform/files/os_path.h"
#include "platform/locale/case_tables.h"
#include "platform/locale/codepage.h"

namespace fs = std::filesystem;

namespace quickrun {

std::vector<std::string> ListScripts(const std::string& ScriptDir) {
    constexpr std::string_view kExtension = ".script";
    const std::string prefix = frontends::FolderPrefix(ScriptDir);
    // When FolderPrefix gives nothing, the current folder is searched.
    const std::string folder = prefix.empty() ? std::string(".") : platform::OsPath(prefix);
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened, or an entry that fails to step, ends the listing with what
    // was gathered so far and no error.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string osName = it->path().filename().string();
        if (osName.size() <= kExtension.size() ||
            !platform::SameLatinText(std::string_view(osName).substr(osName.size() - kExtension.size()), kExtension))
            continue;
        std::string name;
        // A name that does not convert to 1251 is kept in its operating-system bytes.
        if (!platform::Utf8ToCp1251(osName, name)) name = osName;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quickrun
