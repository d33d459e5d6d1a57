// Script text through the compiler and the machine, with the built-in
// functions and tree values as the interpreter has them. Each input runs
// on a freshly started engine, at most a bounded number of instructions,
// with the trace kept in memory, Input answering an empty line and Output
// writing nowhere. The process works in its own scratch folder, so a
// script that saves a file leaves nothing behind.
#include <stdio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "engine/builtins/builtins.h"
#include "engine/builtins/hooks.h"
#include "engine/builtins/tree_maker.h"
#include "engine/compiler/func_var.h"
#include "engine/values/engine_startup.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "engine/vm/machine.h"
#include "engine/vm/trace_log.h"
#include "fuzz/fuzz_support.h"
#include "libs/tree/var_tree.h"

namespace {

// Enough for loops over small arrays and texts; a loop for ever ends fast.
constexpr uint64_t kStepLimit = 5000;

_VAR_* QuietInput(const std::string&) { return NewVarFromText(std::string(), false); }
std::string QuietOutput(GrafVarArray* Args) { return Args->JoinValues(""); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // "Programm Run" and the compiler's warnings go to standard output.
    if (!freopen("/dev/null", "w", stdout)) return 0;
    if (chdir(fuzzsupport::ScratchFolder().c_str()) != 0) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SetStepLimit(kStepLimit);
    Trace().SetSink(TraceLog::Sink::Memory);
    Trace().Start();
    EngineStartup("script");
    VarTreeStartup();
    TreeMaker = &NewTreeStoreVar;
    ScriptRunStartup();
    InputHook = &QuietInput;
    OutputHook = &QuietOutput;
    try {
        std::unique_ptr<CFuncVar> script = CFuncVar::Create("fuzz", text);
        VarPtr result(Run(*script, nullptr));
        (void)result->AsStr();
    } catch (const std::exception&) {
    }
    ForgetFailedRun();
    Trace().Close();
    ReleaseEngineTables();
    ScriptRunShutdown();
    TreeMaker = nullptr;
    VarTreeShutdown();
    EngineShutdown();
    return 0;
}
