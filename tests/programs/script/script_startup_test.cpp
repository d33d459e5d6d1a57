// Start-up of the program `script` on a machine without a usable ODBC
// driver manager (the loader pointed at a library that is missing or lacks
// the entry points): the load error on standard error, exit code 1, nothing
// on standard output, and a clean end without the later steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_script.h"

namespace fs = std::filesystem;

namespace {

// The loader's test override of the library name.
constexpr const char* kLibraryVariable = "VEL_ODBC_LIBRARY";

TEST(ScriptStartUp, WithoutADriverManagerItEndsWithTheLoadError) {
    const ProgramCopy copy(SCRIPT_BINARY, "script_startup");
    const fs::path& dir = copy.Dir();
    const fs::path& exe = copy.Exe();
    WriteFileBytes(dir / "a.script", "Output('ran');\n");
    struct Case {
        const char* library;
        std::vector<std::string> args;
    } cases[] = {
        {"libnot-a-driver-manager.so.2", {"a.script"}},
        {"libm.so.6", {"a.script"}},
        {"libnot-a-driver-manager.so.2", {}},  // the shell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + (c.args.empty() ? " shell" : " batch"));
        setenv(kLibraryVariable, c.library, 1);
        const ScriptRun r = RunProgram(exe.string(), c.args, dir, Stdin::Pipe, "run a.script\nexit\n");
        unsetenv(kLibraryVariable);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "Can not load ODBC client. Is it installed? (libodbc.so.2)\r\n");
        EXPECT_EQ(r.out, "");
        // The main code did not run: no trace, no error log.
        EXPECT_FALSE(fs::exists(dir / "resultTestRunVar.log"));
        EXPECT_FALSE(fs::exists(dir / "ErrorScript.log"));
    }
}

}  // namespace
