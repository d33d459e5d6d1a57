/*
 * Checks ReadWholeFile against files in a fresh folder under /tmp that SetUp makes and TearDown
 * removes. The tests cover three things: every stored byte comes back, a Windows-style path with
 * other letter case still finds the file, and each failure raises a ScriptError that names the
 * path in quotes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/builtins/read_whole_file.h"
#include "engine/errors/script_error.h"

namespace {

class ReadWholeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/read_whole_file_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string In(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

TEST_F(ReadWholeFileTest, ReadsEveryByte) {
    // The length 7 is passed so the zero byte stays in the string and must come back too.
    const std::string bytes("a\0b\r\n\xC0\xFF", 7);
    Write("x.script", bytes);
    EXPECT_EQ(ReadWholeFile(In("x.script")), bytes);
    Write("empty", "");
    EXPECT_EQ(ReadWholeFile(In("empty")), "");
}

TEST_F(ReadWholeFileTest, BackslashesAndLetterCaseAsOnWindows) {
    std::filesystem::create_directory(dir_ / "Sub");
    Write("Sub/Data.TXT", "ok");
    // The file is stored as Sub/Data.TXT but asked for with backslashes and lower case.
    EXPECT_EQ(ReadWholeFile(dir_.string() + "\\sub\\data.txt"), "ok");
}

TEST_F(ReadWholeFileTest, FailuresNameTheFile) {
    // A missing file, a folder and an empty path each fail; reaching ADD_FAILURE means no error
    // was raised.
    for (const std::string& path : {In("missing.script"), dir_.string(), std::string()}) {
        try {
            ReadWholeFile(path);
            ADD_FAILURE() << path;
        } catch (const ScriptError& e) {
            EXPECT_NE(e.Message().find("\"" + path + "\""), std::string::npos) << e.Message();
        }
    }
}

}  // namespace
