// The engine with its built-in types, started afresh for every test (the
// cursors live in the type objects), and a check that what a row did left
// the stack and the types as it found them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "engine/values/engine_startup.h"
#include "engine/values/var.h"

namespace enginetest {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineStartup("C:\\bin\\script.exe");
        start_ = CurrentStack.size();
    }
    void TearDown() override {
        ExpectRestored("end of test");
        EngineShutdown();
    }

    // CurrentStack is back where it started and no type has a current
    // value left over.
    void ExpectRestored(const std::string& Row) {
        EXPECT_EQ(CurrentStack.size(), start_) << Row;
        for (std::size_t k = 0; k < kBuiltinTypeCount; ++k)
            if (_Type_* type = BuiltinTypeObject(static_cast<BuiltinType>(k))) {
                EXPECT_EQ(type->Current, nullptr) << Row << " (type " << k << ")";
            }
    }

    std::size_t start_ = 0;
};

}  // namespace enginetest
