/*
 * Adds "/" to a non-empty folder setting that lacks a trailing separator.
 */
#include "frontends/common/folder_prefix.h"

namespace frontends {

std::string FolderPrefix(const std::string& dir) {
    if (dir.empty() || dir.back() == '\\' || dir.back() == '/') return dir;
    return dir + "/";
}

}  // namespace frontends
