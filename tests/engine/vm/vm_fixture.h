// Helpers shared by the machine tests: the engine started with its real
// value types, a few test functions in the System table, the trace off
// unless a test turns it on, and the globals rendered as text.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/compiler/func_var.h"
#include "engine/errors/script_error.h"
#include "engine/values/array_type.h"
#include "engine/values/engine_startup.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "engine/vm/machine.h"
#include "engine/vm/trace_log.h"
#include "platform/locale/codepage.h"
#include "tests/support/temp_folder.h"

namespace vmtest {

// Calls of the test functions, in order, as "Name(arg,arg)".
inline std::string& CallLog() {
    static std::string log;
    return log;
}

// Probe(args...): logs the call and returns "[a,b,...]".
inline _VAR_* Probe(void*, GrafVarArray* args) {
    const std::string joined = args->JoinValues(",");
    CallLog() += "Probe(" + joined + ")";
    return NewStrVar("[" + joined + "]");
}

// Fail(...): raises "probe failed".
inline _VAR_* Fail(void*, GrafVarArray*) { RaiseScriptError(std::string("probe failed")); }

// What Again(...) runs: set by the test that uses it.
inline std::function<_VAR_*(GrafVarArray*)>& AgainBody() {
    static std::function<_VAR_*(GrafVarArray*)> body;
    return body;
}
inline _VAR_* Again(void*, GrafVarArray* args) { return AgainBody()(args); }

inline void AddSystemFunction(const char* name, MethodCode code) {
    MethodRef ref{code, nullptr};
    CallTarget = nullptr;
    CallObjectName.clear();
    CallMethodName = name;
    SystemTable->Add(name, NewFunctionVar(&ref));
}

// 1251 bytes of a UTF-8 text.
inline std::string Cp(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(platform::Utf8ToCp1251(utf8, out)) << utf8;
    return out;
}

class MachineTest : public testing::Test {
protected:
    void SetUp() override {
        EngineStartup("C:\\bin\\script.exe");
        AddSystemFunction("Probe", &Probe);
        AddSystemFunction("Fail", &Fail);
        AddSystemFunction("Again", &Again);
        CallLog().clear();
        Trace().SetEnabled(false);
        ForgetFailedRun();
    }
    void TearDown() override {
        Trace().Close();
        Trace().SetSink(TraceLog::Sink::Files);
        Trace().SetEnabled(true);
        SetStepLimit(0);
        Trace().SetFolder(std::string());
        AgainBody() = nullptr;
        EXPECT_EQ(ActArs(), nullptr);
        EXPECT_EQ(Trace().Depth, 0);
        EXPECT_TRUE(CurrentStack.empty());
        EngineShutdown();
    }

    std::unique_ptr<CFuncVar> Compile(const std::string& source) {
        return CFuncVar::Create("test", source);
    }

    // Runs SOURCE; the text of its result.
    std::string RunText(const std::string& source, GrafVarArray* params = nullptr) {
        std::unique_ptr<CFuncVar> script = Compile(source);
        VarPtr result(::Run(*script, params));
        EXPECT_EQ(script->Local.Count, 0) << source;
        return result->AsStr();
    }

    // Runs SOURCE; the message of the error it fails with ("" when none).
    std::string RunError(const std::string& source) {
        std::unique_ptr<CFuncVar> script = Compile(source);
        try {
            VarPtr result(::Run(*script, nullptr));
        } catch (const ScriptError& e) {
            return e.Message();
        }
        return std::string();
    }

    // The globals as "name=text" separated by blanks, in table order; an
    // array as "[key:text,...]".
    static std::string Globals() {
        std::string out;
        const TGraf* n = GlobalTable->Head;
        for (int32_t left = GlobalTable->Count; left > 0; --left, n = n->Next) {
            if (!out.empty()) out += ' ';
            out += n->Name.str() + "=" + Text(static_cast<_VAR_*>(n->Value));
        }
        return out;
    }
    static std::string Text(_VAR_* v) {
        GrafVarArray* items = ArrayItems(v);
        if (!items) return v->AsStr();
        std::string out = "[";
        const TGraf* n = items->Head;
        for (int32_t left = items->Count; left > 0; --left, n = n->Next) {
            if (out.size() > 1) out += ',';
            out += n->Name.str() + ":" + Text(static_cast<_VAR_*>(n->Value));
        }
        return out + "]";
    }
};

// A fresh temporary folder, removed with everything in it, that reads
// back the files a script wrote there.
class TempFolder : public testsupport::TempFolder {
public:
    TempFolder() : testsupport::TempFolder("vm_test") {}
    std::string Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Has(const std::string& name) const { return std::filesystem::exists(File(name)); }
};

}  // namespace vmtest
