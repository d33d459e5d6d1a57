// A command-line text split into arguments the way a Windows program's
// start-up code splits it, so that the values, the extra arguments a user
// types and the enterprises reach the interpreter as they did when it
// parsed its own command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frontends {

// Blanks and tabs separate arguments; double quotes group and are dropped;
// inside quotes a doubled quote is one quote. Backslashes are literal
// except before a quote: 2n of them and a quote give n backslashes and a
// grouping quote, 2n+1 give n backslashes and a literal quote.
std::vector<std::string> SplitWindowsArgs(std::string_view text);

}  // namespace frontends
