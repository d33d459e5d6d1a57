// The interpreter `script`: with a script file and arguments it runs the
// script once (batch mode); without arguments it offers the command shell.
//
// Start-up runs the modules' initialisation steps in dependency order,
// shut-down runs them back in reverse, except that the engine's name
// tables (and every value in them) go before any value type. A batch run
// stopped by SIGTERM, SIGINT or SIGHUP fails at its next instruction (or in
// the wait it is in: a console read, a table's open, a query), shuts down
// as any failed run (its tables closed, its error on standard error) and
// then ends by the signal.

#include <exception>
#include <string>
#include <vector>

#include "engine/builtins/builtins.h"
#include "engine/builtins/tree_maker.h"
#include "engine/errors/script_error.h"
#include "engine/errors/stderr_line.h"
#include "engine/shell/shell.h"
#include "engine/values/engine_startup.h"
#include "engine/values/name_tables.h"
#include "engine/vm/trace_log.h"
#include "foundation/dbf/dbf_data.h"
#include "foundation/text/text_utils.h"
#include "libs/data_libraries/data_libraries.h"
#include "libs/tree/var_tree.h"
#include "platform/console/console.h"
#include "platform/console/process.h"
#include "platform/console/stop_signals.h"

namespace {

// The start-up steps that ran: a failed start-up (no driver manager) stops
// before the later steps, and the shut-down undoes only what ran.
struct Started {
    bool engine = false, data = false, tree = false, scriptRun = false, shell = false;
};

Started& Steps() {
    static Started s;
    return s;
}

void StartUp() {
    Started& s = Steps();
    // Registering the clipboard format and making the workbook automation
    // object have nothing to do on this platform; both succeed.
    EngineStartup(platform::ProgramPath());
    s.engine = true;
    // Its shut-down undoes whichever of its own steps ran.
    s.data = true;
    StartDataLibraries();
    // The built-in Tree makes its values through the maker registered here.
    VarTreeStartup();
    TreeMaker = &NewTreeStoreVar;
    s.tree = true;
    ScriptRunStartup();
    s.scriptRun = true;
}

void ShutDown() {
    const Started s = Steps();
    if (s.shell) ShellShutdown();
    if (s.engine) ReleaseEngineTables();
    if (s.scriptRun) ScriptRunShutdown();
    if (s.tree) {
        TreeMaker = nullptr;
        VarTreeShutdown();
    }
    // A table that could not be closed whole fails the run after the
    // engine is shut down too.
    std::exception_ptr failed;
    if (s.data) {
        try {
            ShutDownDataLibraries();
        } catch (...) {
            failed = std::current_exception();
        }
    }
    if (s.engine) EngineShutdown();
    if (failed) std::rethrow_exception(failed);
}

int Main(int argc, char** argv) {
    // Initialising COM and the application object succeed and do nothing.
    DBFLogFlag = false;
    ShellStartup();
    Steps().shell = true;
    // The trace of every instruction, rewritten in the current folder,
    // begins with the system objects and the constants.
    Trace().Start();
    Trace().Line("System: {" + SystemTable->Dump() + "}");
    Trace().Line("Consts: {" + ConstsTable->Dump() + "}");
    // A failed batch run ends with 1, so that a caller can tell a failed
    // report from a good one; the interactive shell always ends with 0.
    bool failed = false;
    if (argc < 2) {
        RunInteractiveShell();
    } else {
        platform::CatchStopSignals();
        std::vector<std::string> args{platform::ProgramPath()};
        for (int i = 1; i < argc; ++i) args.push_back(platform::ArgumentToCp1251(argv[i]));
        failed = RunBatchCommand(args);
    }
    Trace().Close();
    Trace().RemoveLaterFiles();
    return failed ? 1 : 0;
}

// Standard error is written in the code page of standard output (866, or
// UTF-8 on a terminal), so that a log holding both reads as one text.
void ReportError(const std::string& text) {
    WriteStderrLine(text);
}

void ReportFatal() { ReportError(CurrentErrorMessage()); }

}  // namespace

int main(int argc, char** argv) {
    platform::IgnoreBrokenPipe();
    int code = 0;
    try {
        StartUp();
        code = Main(argc, argv);
    } catch (...) {
        ReportFatal();
        code = 1;
    }
    try {
        ShutDown();
    } catch (...) {
        ReportFatal();
        code = 1;
    }
    if (const int signal = platform::StopSignal()) {
        // A stop that came after the script had ended failed nothing, and
        // nobody has been told of it yet.
        if (code == 0) ReportError(platform::StopSignalText(signal));
        platform::EndBySignal(signal);
    }
    return code;
}
