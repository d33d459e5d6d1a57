// The zip container of a package: all entries read into memory with
// limits on their number and size, and a new container built in memory
// (its parts deflated, on several threads when they are large).
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::xlsx {

// A container that cannot be read; the text says why.
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using PartMap = std::map<std::string, std::string>;

PartMap ReadZip(const std::string& bytes);

// Whether NAME, as a container entry names a part, is a name a package may
// give a part: folders and a file name, each non-empty, none of them "."
// or "..", none ending in a dot, no "/" at the start, and no backslash or
// control character anywhere.
bool IsPartName(std::string_view name);
std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace platform::xlsx
