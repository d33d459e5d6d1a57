// Script texts as editors save them: a UTF-8 byte-order mark before the
// first statement, and texts saved in UTF-8 instead of code page 1251.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/locale/cp1251_literal.h"
#include "run_script.h"

using namespace platform::literals;

namespace fs = std::filesystem;

namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::string kUtf8 = "Привет";
const std::string k1251{"Привет"_cp1251};

class ScriptText : public ::testing::Test {
protected:
    ScriptRun Batch(const std::string& script) { return RunProgram(exe_.string(), {script}, dir_); }
    void Script(const std::string& name, const std::string& text) { WriteFileBytes(dir_ / name, text); }
    static std::string Warning(const std::string& path, const std::string& converted) {
        return "Warning: the script \"" + path +
               "\" is saved in UTF-8, but scripts are read in code page 1251, so its Russian texts come out "
               "garbled. Convert it: iconv -f UTF-8 -t CP1251 \"" + path + "\" > \"" + converted + "\"\r\n";
    }
    static std::size_t Count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    ProgramCopy copy_{SCRIPT_BINARY, "script_text"};
    const fs::path& dir_ = copy_.Dir();
    const fs::path& exe_ = copy_.Exe();
};

TEST_F(ScriptText, AByteOrderMarkBeforeTheFirstStatementIsSkipped) {
    Script("inc.script", kBom + "Output('included');\n");
    Script("s.script", kBom + "Output('first');\ni = Include('inc.script'); i();\nOutput('last');\n");
    const ScriptRun r = Batch("s.script");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Programm Run\r\nfirst\r\nincluded\r\nlast\r\n\r\n");
    EXPECT_EQ(r.err, "");
}

// Whether a text is warned of, and that it still runs as code page 1251:
// each UTF-8 letter is two characters there.
TEST_F(ScriptText, AUtf8TextWithCyrillicIsWarnedOfAndRunsAs1251) {
    struct Case {
        const char* name;
        std::string text;
        bool warned;
        const char* size;
    };
    const Case cases[] = {
        {"code page 1251", "text = '" + k1251 + "';", false, "6"},
        {"UTF-8", "text = '" + kUtf8 + "';", true, "12"},
        {"UTF-8 with a byte-order mark", kBom + "text = '" + kUtf8 + "';", true, "12"},
        {"UTF-8 without Cyrillic", "text = 'plain';", false, "5"},
        // One 1251 letter is a UTF-8 lead byte without its sequence.
        {"one 1251 letter", "text = '" + std::string{"Я"_cp1251} + "';", false, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script("s.script", c.text + "\nOutput(text.Size);\n");
        const ScriptRun r = Batch("s.script");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, std::string("Programm Run\r\n") + c.size + "\r\n\r\n");
        EXPECT_EQ(r.err, c.warned ? Warning("s.script", "s-1251.script") : "");
    }
}

// An included script is warned of too, once however often it is included
// or run; the warning names each file as the script gave it.
TEST_F(ScriptText, EachUtf8FileIsWarnedOfOnce) {
    fs::create_directory(dir_ / "lib");
    Script("lib/u.script", "Output('" + kUtf8 + "'.Size);\n");
    Script("lib/plain", "Output('" + kUtf8 + "');\n");
    Script("main.script", "a = Include('lib/u.script'); a(); b = Include('lib/u.script'); b();\n"
                          "c = Include('./lib/../lib/u.script'); c();\n"
                          "Output('" + k1251 + "'.Size);\n");
    const ScriptRun r = Batch("main.script");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Programm Run\r\n12\r\n12\r\n12\r\n6\r\n\r\n");
    EXPECT_EQ(r.err, Warning("lib/u.script", "lib/u-1251.script"));

    const ScriptRun shell =
        RunProgram(exe_.string(), {}, dir_, Stdin::Pipe, "run lib/u.script\nrun lib/u.script\nrun lib/plain\n");
    EXPECT_EQ(shell.code, 0) << shell.err;
    EXPECT_EQ(Count(shell.out, "12\r\n"), 2u) << shell.out;
    EXPECT_EQ(shell.err, Warning("lib/u.script", "lib/u-1251.script") + Warning("lib/plain", "lib/plain-1251"));
}

}  // namespace
