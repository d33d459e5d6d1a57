// Runs a shell command for the interop tests and collects its standard
// output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

struct CommandResult {
    std::string Output;
    bool Ok = false;  // started, and ended with exit code 0
};

inline CommandResult RunCommand(const std::string& command) {
    CommandResult r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        r.Output = "<cannot run the command>";
        return r;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Output.append(buf, n);
    const int status = ::pclose(p);
    r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!r.Ok) r.Output += "<exit " + std::to_string(status) + ">";
    return r;
}

}  // namespace testsupport
