/*
 * Checks SplitWindowsArgs against a table of command texts, each with the list of arguments it
 * must split into, covering blanks, quotes, doubled quotes, backslashes before quotes, an unclosed
 * quote and empty input.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/common/windows_args.h"

using frontends::SplitWindowsArgs;
using Args = std::vector<std::string>;

TEST(WindowsArgs, SplitAsAWindowsProgramDoes) {
    struct Case {
        const char* text;
        Args args;
    } cases[] = {
        {"a b\tc", {"a", "b", "c"}},
        {"  a   b  ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"a b\"y", {"xa by"}},
        {"\"\"", {""}},
        {"\"a \"\"q\"\" b\"", {"a \"q\" b"}},
        {"a\\b c\\\\", {"a\\b", "c\\\\"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"\"open", {"open"}},
        {"'a b'", {"'a", "b'"}},
        {"", {}},
    };
    // Each case is traced by its text, so a failure names the input; for example x"a b"y must give
    // the single piece xa by, because a quote joins the blank into the piece and is itself
    // dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitWindowsArgs(c.text), c.args);
    }
}
