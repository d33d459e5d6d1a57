/*
 * Compiles short sources with CFuncVar::Create and compares the Render text of the result with
 * expected strings. Each expected string lists the operands and operators in the order they were
 * written, with statement ends and block markers. Other tests check three things. The first is the
 * pool: entry 0, and each distinct text stored once. The second is the warning lines, collected by
 * WarningCapture under both SetCompilerConsole settings. The third is the limits: 512 nested
 * blocks and 65536 pool entries, where going past either throws ScriptError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/func_var.h"
#include "engine/errors/script_error.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/engine/compiler/compiler_fixture.h"

using namespace platform::literals;

namespace {

// One table case: the name is printed when the case fails, and the source is compiled under the
// name "t".
struct Golden {
    const char* name;
    std::string source;
    std::string code;  // without the final HALT
};

// The WarningCapture lives for the whole table, so warnings go into its list instead of the
// default sink, which writes to standard output.
void ExpectGolden(const std::vector<Golden>& cases) {
    WarningCapture quiet;
    for (const Golden& g : cases) {
        auto script = CFuncVar::Create("t", g.source);
        // The halt opcode 255 that ends every compiled script is appended, with a blank only when
        // code is not empty: "" gives "255" and "3:a" gives "3:a 255".
        EXPECT_EQ(Render(*script), g.code + (g.code.empty() ? "" : " ") + "255") << g.name;
    }
}

// Operators are emitted where they stand, with no precedence. Each statement end renders as 0, and
// its operand text is the running count of statement ends, as "0:1", "0:2".
TEST(Compiler, ExpressionsInSourceOrder) {
    ExpectGolden({
        {"unary minus after an assignment", "x = -1;", "3:x 16 33 1:1 0:1"},
        {"comparison", "a==b", "3:a 52 3:b"},
        {"not identical", "a!==b", "3:a 59 3:b"},
        {"identical", "a===b", "3:a 58 3:b"},
        {"slice with a range", "x:[1..2]", "3:x 7 1:1 9 1:2 15"},
        {"exclusive range", "x:[1...2]", "3:x 7 1:1 10 1:2 15"},
        {"member chain", "a.b.c", "3:a 4:b 4:c"},
        {"no precedence", "y = a + b * c;", "3:y 16 3:a 32 3:b 34 3:c 0:1"},
        {"compound assignments", "a+=1; b&&=c; d.=e; h<<=2",
         "3:a 17 1:1 0:1 3:b 23 3:c 0:2 3:d 28 3:e 0:3 3:h 26 1:2"},
        {"minus after an operator is split off", "a-=-1; b<-2", "3:a 18 33 1:1 0:1 3:b 54 33 1:2"},
        {"equals then another operator", "a=!b", "3:a 16 51 3:b"},
        {"an unknown operator is dropped", "a +* b", "3:a 3:b"},
        {"operators glued without a trigger are one text", "a && !b", "3:a 3:b"},
        {"call and grouping", "x = g(a, (b))", "3:x 16 3:g 5 3:a 8 5 3:b 15 15"},
        {"empty argument", "g(,b)", "3:g 5 8 3:b 15"},
        {"index after a call", "g(1)[2]", "3:g 5 1:1 15 6 1:2 15"},
        {"array with a key", "x = [1, 'k' :> 3];", "3:x 16 6 1:1 8 2:'k' 11 1:3 15 0:1"},
        {"question and colon", "z = c ? 1 : 2;", "3:z 16 3:c 60 1:1 61 1:2 0:1"},
        {"integer division and concatenation", "a /: b .+ c", "3:a 36 3:b 44 3:c"},
        {"cursor operators", "a.<<; a.>; a.<; a.>>;",
         "3:a 160 0:1 3:a 162 0:2 3:a 163 0:3 3:a 161 0:4"},
        {"a member before a statement end has no name", "a.;", "3:a 4: 0:1"},
        {"unary operators", "~a; b = !c", "41 3:a 0:1 3:b 16 51 3:c"},
        {"statement ends numbered, repeated ones too", "a;;b;", "3:a 0:1 0:2 3:b 0:3"},
        {"an operator glued to a statement end is lost with it", "a;!b", "3:a 3:b"},
    });
}

// Numbers, booleans, strings and names keep their written text in the pool. The only change is an
// integer too large for 64 bits, which becomes a float with ".0" added.
TEST(Compiler, LiteralsAndWords) {
    ExpectGolden({
        {"float from several entries", "1.5", "1:1.5"},
        {"range between integers", "1..5", "1:1 9 1:5"},
        {"exponent with a sign", "x = 2.5e+3;", "3:x 16 1:2.5e+3 0:1"},
        {"a leading dot is a member operator", "x=.5", "3:x 16 4:5"},
        {"integer minus integer stays apart", "1-2", "1:1 33 1:2"},
        {"number then member", "1.5.x", "1:1.5 4:x"},
        {"boolean words in any case", "True no F yes On t", "1:True 1:no 1:F 1:yes 1:On 1:t"},
        {"strings keep their quotes", "'a' \"b c\"", "2:'a' 2:\"b c\""},
        {"a word runs into a quote", "a\"b\"", "3:a 2:\"b\""},
        {"mixed quotes are a name", "\"a'", "3:\"a'"},
        {"names as written", "Abc $g _x", "3:Abc 3:$g 3:_x"},
        {"member names as written, numbers too", "x.Size x.1", "3:x 4:Size 3:x 4:1"},
        {"in is a name outside a header", "in", "3:in"},
        {"integers beyond 64 bits are floats", "9223372036854775807 9223372036854775808 12345678901234567890.5",
         "1:9223372036854775807 1:9223372036854775808.0 1:12345678901234567890.5"},
    });
}

// Comments vanish even in the middle of a name, while comment characters inside quotes stay part
// of the string.
TEST(Compiler, CommentsAndQuotes) {
    ExpectGolden({
        {"line comment", "a # comment b\nc", "3:a 3:c"},
        {"comment inside a name", "ab#note\ncd", "3:abcd"},
        {"block comment", "a #= x;\ny = 1 =# b", "3:a 3:b"},
        {"a quote after a backslash does not close", "x = \"a\\\" b\"; y", "3:x 16 2:\"a\\\" b\" 0:1 3:y"},
        {"comment characters inside quotes", "'#' \"=#\"", "2:'#' 2:\"=#\""},
    });
}

// Keywords are matched in any case, while label names keep the case they were written in.
TEST(Compiler, KeywordsAndBlocks) {
    ExpectGolden({
        {"begin in any case and brace", "Begin x; END { y; }",
         "64:3 3:x 0:1 65 64:7 3:y 0:2 65"},
        {"if then else", "if a then b else c;", "66 3:a 67 3:b 68 3:c 0:1"},
        {"elsif", "if a then b elsif c then d;", "66 3:a 67 3:b 68 66 3:c 67 3:d 0:1"},
        {"halt", "HALT;", "255 0:1"},
        {"label and goto", "label L; goto L;", "[L] 0 0:1 69:L 0:2"},
        {"label name taken as written", "LABEL Top", "[Top] 0"},
        {"nested blocks", "{a{b}}", "64:5 3:a 64:4 3:b 65 65"},
        {"brace after a member operator", "x.{ }", "3:x 4: 64:3 65"},
        {"closing bracket ends a pending operator", "g(a+)", "3:g 5 3:a 32 15"},
    });
}

// The pool always starts with kAbsentOperand at index 0. Render prints no operand text for index
// 0, which is why a bare opcode shows without a colon.
TEST(Compiler, EmptyTextIsOneHalt) {
    auto script = CFuncVar::Create("", "");
    EXPECT_EQ(Render(*script), "255");
    EXPECT_EQ(script->Pool, std::vector<std::string>{kAbsentOperand});
    EXPECT_TRUE(script->Labels.empty());
}

// Pool entries compare exactly: "a" and "A" are two entries, "'a'" keeps its quotes, and the
// repeated "a" is stored once.
TEST(Compiler, EachTextStandsInThePoolOnce) {
    auto script = CFuncVar::Create("", "a A a 'a' a");
    EXPECT_EQ(script->Pool, (std::vector<std::string>{kAbsentOperand, "a", "A", "'a'"}));
}

TEST(Compiler, OnlyComments) {
    auto script = CFuncVar::Create("", "# nothing\n#= still nothing =#");
    EXPECT_EQ(Render(*script), "255");
}

TEST(Compiler, WarningsForUnbalancedBlocks) {
    struct Case {
        const char* name;
        std::string source;
        bool console;
        std::string code;
        std::vector<std::string> warnings;
    };
    // Expected message pieces. autoEnd is completed per case with the number of ends inserted and
    // ")", and noName follows the quoted keyword that lacked a label name.
    const std::string open{">> ERROR: Некоторые блоки были описаны без определения их конца"_cp1251};
    const std::string autoEnd{">> Автоматическое описание конца всех блоков (кол-во вставок: "_cp1251};
    const std::string strayEnd{">> ERROR: Конец блока без его начала"_cp1251};
    const std::string noName{" без имени метки в конце текста"_cp1251};
    const Case cases[] = {
        {"block without end", "begin x; ", true, "64:3 3:x 0:1 65 255", {open, autoEnd + "1)"}},
        {"without a console the block warnings are silent", "begin x; ", false,
         "64:3 3:x 0:1 65 255", {}},
        {"two open blocks, innermost closed first", "{ { x", true, "64:4 64:3 3:x 65 65 255",
         {open, autoEnd + "2)"}},
        {"end without an open block is dropped", "x; end y;", true, "3:x 0:1 3:y 0:2 255",
         {strayEnd}},
        {"label as the last entry", "x; label", true, "3:x 0:1 255",
         {">> ERROR: \"label\"" + noName}},
        {"goto as the last entry", "goto", true, "255", {">> ERROR: \"goto\"" + noName}},
    };
    // A fresh capture per case means each case sees only its own lines, and the sink is reset when
    // the capture is destroyed.
    for (const Case& c : cases) {
        WarningCapture capture;
        // The console flag is set back to true right after compiling, so later cases and tests
        // start with the console on.
        SetCompilerConsole(c.console);
        auto script = CFuncVar::Create("", c.source);
        SetCompilerConsole(true);
        EXPECT_EQ(Render(*script), c.code) << c.name;
        EXPECT_EQ(capture.lines, c.warnings) << c.name;
    }
}

// 512 open braces still compile, with their ends inserted automatically. The 513th throws a
// ScriptError whose message names the limit and ends with CR LF and the compile-error line.
TEST(Compiler, DeepBlocksAreRefused) {
    WarningCapture quiet;
    const std::string deepest(512, '{');
    EXPECT_NO_THROW(CFuncVar::Create("", deepest));
    try {
        CFuncVar::Create("", deepest + "{");
        FAIL() << "compiled";
    } catch (const ScriptError& e) {
        const std::string tail = "\r\n<  compilings Error";
        ASSERT_GT(e.Message().size(), tail.size());
        EXPECT_EQ(e.Message().substr(e.Message().size() - tail.size()), tail);
        EXPECT_NE(e.Message().find("512"), std::string::npos);
    }
}

// Names v1 to v65535 plus entry 0 fill exactly 65536 = 2^16 pool entries. One further distinct
// name must be refused with a ScriptError.
TEST(Compiler, PoolBeyondSixteenBitsIsRefused) {
    std::string source;
    for (int k = 1; k < 65536; ++k) {
        source += 'v';
        source += std::to_string(k);
        source += ' ';
    }
    auto full = CFuncVar::Create("", source);  // 65535 names and entry 0
    EXPECT_EQ(full->Pool.size(), 65536u);
    EXPECT_THROW(CFuncVar::Create("", source + "one_more"), ScriptError);
}

// With the sink set to null, warnings go to standard output. The check covers the ">> ERROR: "
// prefix plus the first byte of the message text, and the CR LF after the inserted-end count.
TEST(Compiler, DefaultWarningSinkWritesToStandardOutput) {
    SetCompilerWarningSink(nullptr);
    testing::internal::CaptureStdout();
    CFuncVar::Create("", "{");
    const std::string out = testing::internal::GetCapturedStdout();
    // 866 text with CR LF line ends
    EXPECT_EQ(out.substr(0, 11), ">> ERROR: \x8D");
    EXPECT_NE(out.find("1)\r\n"), std::string::npos);
}

}  // namespace
