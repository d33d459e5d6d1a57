/*
 * Implements the five built-in functions and the Include value type, and the start-up and
 * shut-down that register and release them. Everything they create lives in one RunState that is
 * made on first use: the Include type object, the TGlobal_Func with its five function values, and
 * every script compiled by Include. ScriptRunStartup probes the console, installs the
 * embedded-code hook and adds the five values to SystemTable. Include compiles a file, keeps the
 * script in that state and wraps it in an Include value; calling the value runs the script with
 * its arguments as Param. Instance returns null until the start-up has run.
 */
#include "engine/builtins/builtins.h"

#include <new>
#include <utility>
#include <vector>

#include "engine/builtins/diap.h"
#include "engine/builtins/hooks.h"
#include "engine/builtins/script_file.h"
#include "engine/builtins/tree_maker.h"
#include "engine/compiler/func_var.h"
#include "engine/errors/script_error.h"
#include "engine/vm/machine.h"
#include "engine/values/array_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"

namespace {

// The running flag makes a second start-up or shut-down do nothing.
struct RunState {
    bool running = false;
    std::unique_ptr<_Include_> includeType;
    std::unique_ptr<TGlobal_Func> globals;
    // Scripts compiled by Include: their values share them and never free
    // them, so they live until the shut-down.
    std::vector<std::unique_ptr<CFuncVar>> included;
    // The file named in the type name of the Include value being made.
    std::string includeFile;
};

// A function-local static, so the state exists before the first start-up and keeps its members
// until the shut-down resets them.
RunState& State() {
    static RunState s;
    return s;
}

// Returns argument POSITION as text; the VarPtr drops the fetched reference when the function
// returns.
std::string ArgText(GrafVarArray* Args, int64_t Position) {
    VarPtr v(Args->Get(Position));
    return v->AsStr();
}

// A built-in function value named NAME calling CODE on the TGlobal_Func.
_VAR_* NewBuiltinVar(const char* Name, MethodCode Code, TGlobal_Func* Owner) {
    // The shared call-name globals are set first: no object, this method's name and no target.
    // They are in place when NewFunctionVar runs with the MethodRef that pairs CODE with OWNER.
    CallObjectName.clear();
    CallMethodName = Name;
    CallTarget = nullptr;
    const MethodRef ref{Code, Owner};
    return NewFunctionVar(&ref);
}

// Returns the script's result as text, or an empty string when Run gives no value; the compiled
// script is freed on return.
std::string RunEmbeddedCode(const std::string& TypeName, const std::string& Code) {
    std::unique_ptr<CFuncVar> script = CFuncVar::Create(TypeName, Code);
    VarPtr result(Run(*script, nullptr));
    return result ? result->AsStr() : std::string();
}

}  // namespace

// ---- the built-in functions ----

TGlobal_Func::TGlobal_Func() {
    InputValue = NewBuiltinVar("Input", &TGlobal_Func::Input, this);
    OutputValue = NewBuiltinVar("Output", &TGlobal_Func::Output, this);
    IncludeValue = NewBuiltinVar("Include", &TGlobal_Func::Include, this);
    DiapValue = NewBuiltinVar("Diap", &TGlobal_Func::Diap, this);
    TreeValue = NewBuiltinVar("Tree", &TGlobal_Func::Tree, this);
}

_VAR_* TGlobal_Func::Input(void*, GrafVarArray* Args) { return InputHook(ArgText(Args, 0)); }

_VAR_* TGlobal_Func::Output(void*, GrafVarArray* Args) { return NewStrVar(OutputHook(Args)); }

// Every call reads and compiles the file again. The script is stored in State().included because
// Include values only point at it and never free it.
_VAR_* TGlobal_Func::Include(void*, GrafVarArray* Args) {
    const std::string file = ArgText(Args, 0);
    std::unique_ptr<CFuncVar> script = CFuncVar::Create(file, ReadScriptFile(file));
    CFuncVar* raw = script.get();
    State().included.push_back(std::move(script));
    return NewIncludeVar(raw, file);
}

// For example, Diap(3, 1, "000") swaps the bounds to 1..3 and yields "001", "002" and "003" under
// the keys "0", "1" and "2".
_VAR_* TGlobal_Func::Diap(void*, GrafVarArray* Args) {
    int32_t from, to;
    {
        // The inner block releases both argument references before the array is built.
        VarPtr a(Args->Get(0)), b(Args->Get(1));
        from = static_cast<int32_t>(a->AsInt());
        to = static_cast<int32_t>(b->AsInt());
    }
    // The pattern is optional; when it is empty, numbers are not padded.
    const std::string pattern = Args->Count >= 3 ? ArgText(Args, 2) : std::string();
    bool right = false;
    if (Args->Count >= 4) {
        VarPtr r(Args->Get(3));
        right = r->AsBool();
    }
    // The swap makes the loop below always ascend.
    if (to < from) std::swap(from, to);
    const int64_t count = DiapCount(from, to);
    // An oversized range is rejected here, before any element is allocated.
    CheckDiapSize(count);
    VarPtr array(NewArrayVar());
    GrafVarArray* items = ArrayItems(array.get());
    try {
        // The counter is 64 bits wide, so a range that ends at the largest
        // 32-bit number stops there.
        for (int64_t i = from; i <= to; ++i)
            items->Add(std::to_string(items->Count), NewStrVar(DiapText(i, pattern, right)));
    } catch (const std::bad_alloc&) {
        // The partial array is freed before the error is raised.
        array.reset();
        RaiseScriptError("Diap: not enough memory for " + std::to_string(count) + " elements");
    }
    return array.release();
}

_VAR_* TGlobal_Func::Tree(void*, GrafVarArray* Args) {
    if (!TreeMaker) RaiseScriptError("Tree: tree values are not available in this program");
    // With no argument, the default name is passed to the tree maker as it stands.
    const std::string name = Args->Count == 0 ? std::string("%Time% - %Date%") : ArgText(Args, 0);
    return TreeMaker(name);
}

// ---- included scripts ----

_Include_* _Include_::Instance() { return State().includeType.get(); }

// Reads includeFile, which the latest NewIncludeVar set, so this returns the file most recently
// included.
std::string _Include_::GetTypeName() { return "Include[" + State().includeFile + "]"; }

// The data is a borrowed script pointer. Freeing only clears it, and copying shares the pointer.
void* _Include_::NewData() { return nullptr; }

void _Include_::FreeData(void*& Data) { Data = nullptr; }

void _Include_::CopyData(void* Source, void*& Destination) { Destination = Source; }

bool _Include_::IsNull() { return Current->Data == nullptr; }

bool _Include_::IsEmpty() { return Current->Data == nullptr; }

_VAR_* _Include_::Call(GrafVarArray* Args) {
    auto* script = static_cast<CFuncVar*>(Current->Data);
    // An Include value without a script returns itself instead of running anything.
    if (!script) return Current;
    VarPtr param(NewArrayVar());
    // The arguments are copied into a new array, which becomes the script's single parameter,
    // Param.
    if (Args) ArrayItems(param.get())->AppendCopies(*Args);
    GrafVarArray parameters;
    parameters.Add("Param", param.release());
    return Run(*script, &parameters);
}

_VAR_* NewIncludeVar(CFuncVar* Script, const std::string& File) {
    // The file is set before the value is made, so GetTypeName reports FILE for it.
    State().includeFile = File;
    auto* v = new _VAR_(_Include_::Instance(), true);
    v->Data = Script;
    return v;
}

// ---- start-up and shut-down ----

void ScriptRunStartup() {
    RunState& st = State();
    if (st.running) return;
    st.running = true;
    ConsoleProbe();
    EmbeddedCodeHook = &RunEmbeddedCode;
    st.includeType = std::make_unique<_Include_>();
    st.globals = std::make_unique<TGlobal_Func>();
    TGlobal_Func& g = *st.globals;
    // The five values are appended to the System table in this fixed order.
    SystemTable->Add("Input", g.InputValue);
    SystemTable->Add("Output", g.OutputValue);
    SystemTable->Add("Include", g.IncludeValue);
    SystemTable->Add("Diap", g.DiapValue);
    SystemTable->Add("Tree", g.TreeValue);
}

void ScriptRunShutdown() {
    RunState& st = State();
    if (!st.running) return;
    // The included scripts are released first, then the hook, the function values and last the
    // Include type, the reverse of the start-up.
    st.included.clear();
    EmbeddedCodeHook = nullptr;
    st.globals.reset();
    st.includeType.reset();
    st.running = false;
}
