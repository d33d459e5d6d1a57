#include "engine/builtins/diap.h"

#include <cstdint>
#include <limits>
#include <unistd.h>

#include "engine/errors/script_error.h"

namespace {

// What one element costs at least: the value holder (40 bytes), the list
// node (32) and the storage of its text (32), all cut from pools.
constexpr int64_t kBytesPerElement = 104;

int64_t PhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(pages) * static_cast<int64_t>(size);
}

}  // namespace

std::string DiapText(int64_t I, const std::string& Pattern, bool Right) {
    std::string s = std::to_string(I);
    if (s.size() < Pattern.size()) {
        const size_t n = Pattern.size() - s.size();
        if (Right)
            s += Pattern.substr(Pattern.size() - n);
        else
            s = Pattern.substr(0, n) + s;
    }
    return s;
}

int64_t DiapCount(int32_t From, int32_t To) {
    const int64_t a = From, b = To;
    return (a <= b ? b - a : a - b) + 1;
}

void CheckDiapSize(int64_t Count) {
    const bool tooMany = Count > std::numeric_limits<int32_t>::max();
    if (tooMany || Count > PhysicalMemory() / kBytesPerElement)
        RaiseScriptError("Diap: not enough memory for " + std::to_string(Count) + " elements");
}
