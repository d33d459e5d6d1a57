/*
 * Lists the non-empty ".script" files of the script folder and sorts them by their 1251 name. It
 * reads each header through the given reader, keeping readable ones as entries and one error text
 * per unreadable file. Find looks entries up by name without the extension.
 */
#include "frontends/picker/script_catalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "frontends/common/folder_prefix.h"
#include "platform/files/os_path.h"
#include "platform/locale/case_tables.h"
#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"

namespace fs = std::filesystem;

namespace picker {

using namespace platform::literals;
using frontends::FolderPrefix;

namespace {

constexpr std::string_view kExtension = ".script";

bool HasScriptExtension(const std::string& name) {
    // The name must be longer than the extension, so a file called just ".script" is left out; the
    // extension's case is ignored.
    return name.size() > kExtension.size() &&
           platform::SameLatinText(std::string_view(name).substr(name.size() - kExtension.size()), kExtension);
}

}  // namespace

std::optional<TScript> ReadHeaderFile(const std::string& osPath) {
    std::ifstream in(osPath, std::ios::binary);
    if (!in) return std::nullopt;
    HeaderParser parser;
    std::string line;
    while (std::getline(in, line)) {
        // Reading stops at the line that ends the header, so the script body is never parsed.
        if (!parser.Feed(line)) return parser.Script();
    }
    // Only a stream failure counts as unreadable; a file that is all header still gives its
    // header.
    if (in.bad()) return std::nullopt;
    return parser.Script();
}

void ScriptCatalogue::Build(const std::string& scriptDir, const HeaderReader& read) {
    entries_.clear();
    errors_.clear();
    const std::string prefix = FolderPrefix(scriptDir);
    // An empty setting lists the current folder.
    const std::string folder = prefix.empty() ? std::string(".") : platform::OsPath(prefix);

    std::vector<std::pair<std::string, std::string>> files;  // 1251 name, OS path
    std::error_code ec;
    // A folder that cannot be opened sets ec and ends the loop at once, as does an error while
    // stepping.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        // e2 is tested after both queries, so a file whose size cannot be read is skipped too.
        if (!it->is_regular_file(e2) || it->file_size(e2) == 0 || e2) continue;
        const std::string osName = it->path().filename().string();
        if (!HasScriptExtension(osName)) continue;
        std::string name;
        if (!platform::Utf8ToCp1251(osName, name)) name = osName;
        files.emplace_back(name, it->path().string());
    }
    // Pairs sort by 1251 name first, then by path.
    std::sort(files.begin(), files.end());

    for (const auto& [fileName, osPath] : files) {
        std::optional<TScript> script = read(osPath);
        if (!script) {
            errors_.push_back(std::string("Не удалось прочитать файл скрипта "_cp1251) + prefix + fileName);
            continue;
        }
        // Drops the last seven bytes, the extension in whatever case.
        entries_.push_back({fileName.substr(0, fileName.size() - kExtension.size()), *script});
    }
}

const TScript* ScriptCatalogue::Find(const std::string& name) const {
    for (const CatalogueEntry& e : entries_)
        if (e.Name == name) return &e.Script;
    return nullptr;
}

}  // namespace picker
