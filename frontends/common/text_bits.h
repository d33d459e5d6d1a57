// Small text helpers of the front-end (code page 1251 texts).
#pragma once

#include <string>
#include <string_view>

namespace frontends {

// Blanks and control characters (bytes up to 32) removed at both ends.
std::string Trim(std::string_view s);

bool StartsWith(std::string_view s, std::string_view prefix);

// A folder setting as a prefix of file names: a value that ends in "\" or
// "/" is a prefix already; any other value names a folder, so "/" is added
// ("." becomes "./"). An empty value stays empty (the current folder).
std::string FolderPrefix(const std::string& dir);

}  // namespace frontends
