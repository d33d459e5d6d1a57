#include "platform/files/os_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/locale/case_tables.h"
#include "platform/locale/codepage.h"

namespace platform {

namespace {

bool Exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// The letter-case key of a name on disk: its 1251 form upper-cased, or no
// key when the UTF-8 name has no exact 1251 form (it then only matches
// itself).
bool CaseKey(const std::string& utf8, std::string& key) {
    std::string cp;
    if (!Utf8ToCp1251(utf8, cp) || Cp1251ToUtf8(cp) != utf8) return false;
    key = Upper1251(std::move(cp));
    return true;
}

// The entry of folder DIR whose name equals NAME without regard to letter
// case; the first in byte order when several do.
bool FindCaseless(const std::string& dir, const std::string& name, std::string& found) {
    std::string want;
    if (!CaseKey(name, want)) return false;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    std::vector<std::string> hits;
    while (dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        std::string key;
        if (CaseKey(entry, key) && key == want) hits.push_back(entry);
    }
    ::closedir(d);
    if (hits.empty()) return false;
    found = *std::min_element(hits.begin(), hits.end());
    return true;
}

}  // namespace

std::string OsPathLiteral(const std::string& path1251) {
    std::string s = path1251;
    std::replace(s.begin(), s.end(), '\\', '/');
    return Cp1251ToUtf8(s);
}

std::string OsPath(const std::string& path1251) {
    const std::string literal = OsPathLiteral(path1251);
    if (literal.empty() || Exists(literal)) return literal;

    // Walk the components; "dir" is the resolved prefix ("" for the
    // current folder, "/" for the root).
    std::string dir;
    size_t pos = 0;
    if (literal[0] == '/') {
        dir = "/";
        pos = 1;
    }
    bool resolving = true;
    std::string out = dir;
    while (pos <= literal.size()) {
        size_t slash = literal.find('/', pos);
        if (slash == std::string::npos) slash = literal.size();
        std::string comp = literal.substr(pos, slash - pos);
        bool last = slash == literal.size();
        pos = slash + 1;
        if (comp.empty()) {
            if (!last) continue;  // doubled separators
            break;                // a trailing separator
        }
        std::string candidate = out.empty() || out.back() == '/' ? out + comp : out + "/" + comp;
        if (resolving && comp != "." && comp != ".." && !Exists(candidate)) {
            std::string found;
            if (FindCaseless(out, comp, found)) {
                candidate = out.empty() || out.back() == '/' ? out + found : out + "/" + found;
            } else {
                resolving = false;  // nothing below a missing component exists
            }
        }
        out = candidate;
        if (last) break;
    }
    if (!literal.empty() && literal.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
    return out;
}

}  // namespace platform
