/*
 * Reports the program's own path and the current folder in code page 1251, each converted from
 * UTF-8 by ArgumentToCp1251, which returns its input unchanged when the conversion fails; a failed
 * path query gives an empty string.
 */
#include "platform/console/process.h"

#include <climits>
#include <unistd.h>

#include <vector>

#include "platform/locale/codepage.h"

namespace platform {

std::string ArgumentToCp1251(const std::string& arg) {
    std::string out;
    return Utf8ToCp1251(arg, out) ? out : arg;
}

std::string ProgramPath() {
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    return ArgumentToCp1251(std::string(buf.data(), static_cast<size_t>(n)));
}

std::string CurrentFolder() {
    std::vector<char> buf(PATH_MAX + 1);
    if (!::getcwd(buf.data(), buf.size())) return std::string();
    return ArgumentToCp1251(std::string(buf.data()));
}

}  // namespace platform
