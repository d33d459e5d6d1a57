// Paths as scripts and commands give them (code page 1251, "\" or "/" as
// folder separator, Windows letter case rules) turned into the UTF-8 paths
// of this operating system. Every file opening goes through here.
#pragma once

#include <string>

namespace platform {

// "\" becomes "/", the text goes to UTF-8. When the path does not exist as
// written, it is resolved component by component without regard to letter
// case, as the Windows file system would; a component that matches nothing
// (a file about to be created) is kept as written.
std::string OsPath(const std::string& path1251);

// The same without the case-insensitive resolution.
std::string OsPathLiteral(const std::string& path1251);

}  // namespace platform
