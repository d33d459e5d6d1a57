// Runs script texts on a started engine with the built-in functions and
// tree values (their maker registered as the program registers it),
// collecting what Output writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/builtins/builtins.h"
#include "engine/builtins/hooks.h"
#include "engine/builtins/tree_maker.h"
#include "engine/compiler/func_var.h"
#include "engine/errors/script_error.h"
#include "engine/values/engine_startup.h"
#include "engine/values/name_tables.h"
#include "engine/vm/machine.h"
#include "engine/vm/trace_log.h"
#include "libs/tree/var_tree.h"

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/script_fixture_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        Trace().SetEnabled(false);
        EngineStartup("script");
        VarTreeStartup();
        TreeMaker = &NewTreeStoreVar;
        ::testing::internal::CaptureStdout();
        ScriptRunStartup();
        ::testing::internal::GetCapturedStdout();
        Lines().clear();
        OutputHook = &Collect;
    }

    void TearDown() override {
        ReleaseEngineTables();
        ScriptRunShutdown();
        TreeMaker = nullptr;
        VarTreeShutdown();
        EngineShutdown();
        std::filesystem::remove_all(dir_);
    }

    // Runs TEXT; the Output lines, each followed by "\n".
    std::string Run(const std::string& text) {
        Lines().clear();
        std::unique_ptr<CFuncVar> script = CFuncVar::Create("test", text);
        VarPtr result(::Run(*script, nullptr));
        std::string out;
        for (const std::string& l : Lines()) out += l + "\n";
        return out;
    }

    // The message of the error TEXT raises; empty when it raises none.
    std::string Error(const std::string& text) {
        try {
            Run(text);
        } catch (const ScriptError& e) {
            return e.Message();
        }
        return std::string();
    }

    // A path in the fixture's own folder.
    std::string In(const std::string& name) const { return (dir_ / name).string(); }

    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }

    static std::string Collect(GrafVarArray* Args) {
        Lines().push_back(Args->JoinValues(""));
        return Lines().back();
    }

    std::filesystem::path dir_;
};
