// Runs script texts on an engine started as the program starts it: the
// built-ins, the data libraries and the tree values.
#pragma once

#include "libs/data_libraries/data_libraries.h"
#include "tests/engine/builtins/script_fixture.h"

class DataScriptFixture : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        StartDataLibraries();
    }

    void TearDown() override {
        // The tables go first, so that no value outlives its type.
        ReleaseEngineTables();
        ShutDownDataLibraries();
        ScriptFixture::TearDown();
    }
};
