/*
 * Scans the text once, building each argument byte by byte while a quoted flag lets blanks
 * through; a bare "" pair gives an empty argument.
 */
#include "frontends/common/windows_args.h"

namespace frontends {

std::vector<std::string> SplitWindowsArgs(std::string_view text) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = text.size();
    auto blank = [&](size_t k) { return text[k] == ' ' || text[k] == '\t'; };
    for (;;) {
        while (i < n && blank(i)) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !blank(i))) {
            if (text[i] == '\\') {
                size_t count = 0;
                while (i < n && text[i] == '\\') ++count, ++i;
                if (i < n && text[i] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(count, '\\');
                }
                continue;
            }
            if (text[i] == '"') {
                if (quoted && i + 1 < n && text[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                // The grouping quote itself is never stored.
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += text[i++];
        }
        args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace frontends
