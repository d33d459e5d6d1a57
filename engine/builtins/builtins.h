// The built-in functions Input, Output, Include, Diap and Tree, the value
// type of included scripts, and the start-up that puts the functions into
// the System table.
#pragma once

#include <memory>
#include <string>

#include "engine/values/function_type.h"

class CFuncVar;

// Holds the five built-in function values (owned by the System table once
// the start-up has added them). Each routine runs with this object as its
// data and the call's argument table.
class TGlobal_Func {
public:
    // Makes the five values, named "Input", "Output", "Include", "Diap"
    // and "Tree" (their type names read 'System.<Input>' and so on).
    TGlobal_Func();
    TGlobal_Func(const TGlobal_Func&) = delete;
    TGlobal_Func& operator=(const TGlobal_Func&) = delete;

    _VAR_* InputValue = nullptr;
    _VAR_* OutputValue = nullptr;
    _VAR_* IncludeValue = nullptr;
    _VAR_* DiapValue = nullptr;
    _VAR_* TreeValue = nullptr;

    // The prompt (the text of argument 0) goes to the input hook.
    static _VAR_* Input(void* Data, GrafVarArray* Args);
    // The whole argument table goes to the output hook; a new String of
    // the text it wrote.
    static _VAR_* Output(void* Data, GrafVarArray* Args);
    // Reads and compiles the file named by argument 0 (once per call); a
    // new Include value over the compiled script.
    static _VAR_* Include(void* Data, GrafVarArray* Args);
    // An array of the number texts from..to (either order), padded from
    // the pattern (argument 2) on the left, or on the right when argument
    // 3 is true. A range too large to hold is a run-time error.
    static _VAR_* Diap(void* Data, GrafVarArray* Args);
    // A new tree named by argument 0, or "%Time% - %Date%", made by the
    // registered tree maker; without one a run-time error.
    static _VAR_* Tree(void* Data, GrafVarArray* Args);
};

// Included scripts: a Function value whose storage is a compiled script,
// shared by copies and never released by a value. Calling it runs the
// script with its arguments as Param.
class _Include_ : public _Function_ {
public:
    // The type object; none before ScriptRunStartup.
    static _Include_* Instance();

    // "Include[" + the file being included + "]".
    std::string GetTypeName() override;
    void* NewData() override;
    void FreeData(void*& Data) override;
    void CopyData(void* Source, void*& Destination) override;
    _VAR_* Call(GrafVarArray* Args) override;
    bool IsNull() override;
    bool IsEmpty() override;
};

// A new temporary Include value over SCRIPT (kept alive by the caller),
// named after FILE.
_VAR_* NewIncludeVar(CFuncVar* Script, const std::string& File);

// The console probe (which writes "Programm Run"), the embedded-code hook,
// the Include type, TGlobal_Func and its five values at the end of the
// System table. Once; a second call does nothing.
void ScriptRunStartup();
// Releases the compiled scripts of Include calls and the Include type. After the engine's name tables are released and before
// its value types are.
void ScriptRunShutdown();
