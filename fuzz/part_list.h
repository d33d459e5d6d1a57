// Workbook packages in fuzz inputs: a zip container as it is, or, so that
// the fuzzer works on the parts' text rather than on compressed bytes, a
// list of parts each begun by a line "@@@ <part name>", packed here into a
// container.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/zip/package_zip.h"

namespace fuzzsupport {

inline std::string Container(const std::string& input) {
    static const std::string kPartMark = "@@@ ";
    if (input.compare(0, 2, "PK") == 0) return input;
    std::vector<std::pair<std::string, std::string>> entries;
    std::size_t at = input.compare(0, kPartMark.size(), kPartMark) == 0 ? 0 : input.find("\n" + kPartMark);
    if (at != std::string::npos && at != 0) ++at;
    while (at != std::string::npos && at < input.size()) {
        const std::size_t nameEnd = input.find('\n', at);
        const std::string name =
            input.substr(at + kPartMark.size(), nameEnd == std::string::npos ? std::string::npos
                                                                             : nameEnd - at - kPartMark.size());
        const std::size_t body = nameEnd == std::string::npos ? input.size() : nameEnd + 1;
        std::size_t next = input.find("\n" + kPartMark, body);
        entries.emplace_back(name, input.substr(body, next == std::string::npos ? std::string::npos : next - body));
        at = next == std::string::npos ? next : next + 1;
    }
    return platform::xlsx::BuildZip(entries);
}

}  // namespace fuzzsupport
