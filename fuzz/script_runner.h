// One run of fuzzed script text on a freshly started engine, for the targets
// that run scripts: at most a bounded number of instructions, the trace
// kept in memory, Input answering an empty line and Output writing nowhere.
// A target that reaches further passes the start and the end of what it
// adds, which run inside the engine's own start and end as in the program.
#pragma once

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
#include "libs/tree/var_tree.h"

namespace fuzzsupport {

// Enough for loops over small arrays, tables and books; a loop for ever
// ends fast.
constexpr uint64_t kScriptStepLimit = 5000;

inline _VAR_* QuietInput(const std::string&) { return NewVarFromText(std::string(), false); }
inline std::string QuietOutput(GrafVarArray* Args) { return Args->JoinValues(""); }

// Errors are the script's answers; crashes, leaks and hangs are faults.
inline void RunScriptText(const std::string& text, void (*startMore)() = nullptr,
                          void (*stopMore)() = nullptr) {
    SetStepLimit(kScriptStepLimit);
    Trace().SetSink(TraceLog::Sink::Memory);
    Trace().Start();
    EngineStartup("script");
    if (startMore) startMore();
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
    if (stopMore) stopMore();
    EngineShutdown();
}

}  // namespace fuzzsupport
