// A test with a context of the layer, a way to run statements that must
// succeed, and short ways to write the values a result holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "libs/odbc/odbc_cmd.h"

class OdbcTest : public ::testing::Test {
protected:
    // Runs a statement that must succeed.
    std::unique_ptr<TODBC_Array> Run(const std::string& sql) {
        auto r = ODBCQuery(ctx, sql);
        EXPECT_EQ(ctx.LastReturn, 0) << sql;
        return r;
    }

    static platform::Variant Int(int64_t v, platform::VarKind k) { return platform::Variant::FromInt(v, k); }
    static platform::Variant Text(const std::string& s) { return platform::Variant::FromString(s); }

    TODBC ctx;
};
