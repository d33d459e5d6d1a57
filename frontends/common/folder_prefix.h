// The folder settings of the front-ends as prefixes of file names.
#pragma once

#include <string>

namespace frontends {

// A folder setting as a prefix of file names: a value that ends in "\" or
// "/" is a prefix already; any other value names a folder, so "/" is added
// ("." becomes "./"). An empty value stays empty (the current folder).
std::string FolderPrefix(const std::string& dir);

}  // namespace frontends
