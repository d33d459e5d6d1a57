/*
 * Checks how loops compile into hidden labels, conditions, gotos and hidden helper names. The
 * expected code uses "H" in place of the hidden name, and Expand fills it in before comparing with
 * Render. Other tests cover several further points. One is that each statement end closes one
 * loop. Another is that hidden names share one counter across loop kinds. A third is the warnings
 * for unfinished loops. A fourth is the doubled error lines when a header piece fails, and the
 * last is the limit of 64 nested for headers.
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

// The search resumes after the inserted text (at + to.size()), so a replacement is never searched
// again. For example, ":H" becoming ":@for1" leaves the "H"-free result alone.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// One expected loop shape. hidden is written with "@" because Render prints the hidden-name marker
// byte 15 as "@".
struct Shape {
    const char* name;
    std::string source;
    std::string hidden;  // replaces "H" tokens of the expected code
    std::string code;
};

// In CODE, "H" stands for the hidden name wherever it begins an operand or
// a label ("3:HB", "[H]", "69:H").
std::string Expand(const std::string& code, const std::string& hidden) {
    // Operands are replaced first, then labels. With hidden "@for1", "3:HB" becomes "3:@for1B",
    // "69:H" becomes "69:@for1" and "[H]" becomes "[@for1]".
    std::string s = ReplaceAll(code, ":H", ":" + hidden);
    return ReplaceAll(s, "[H]", "[" + hidden + "]");
}

// Each shape is compared whole, including the trailing 255 halt, so any change to loop lowering
// shows up here.
TEST(Loops, ExactShapes) {
    const std::vector<Shape> shapes = {
        {"while", "while i < 3 do i += 1;", "@while1",
         "[H] 0 66 3:i 54 1:3 67 64:13 3:i 17 1:1 0:1 69:H 0 65 0 255"},
        {"while with a block body", "while a do { x; y; }", "@while1",
         "[H] 0 66 3:a 67 64:13 64:10 3:x 0:1 3:y 0:2 65 69:H 0 65 0 255"},
        {"do ... while at the top level", "do i += 1; while i < 3;", "@do1",
         "[H] 0 3:i 17 1:1 0:1 66 3:i 54 1:3 0:2 67 69:H 0 255"},
        {"do ... while inside a block: the while is the condition", "{ do i += 1; while i < 3; }",
         "@do1", "64:14 [H] 0 3:i 17 1:1 0:1 66 3:i 54 1:3 0:2 67 69:H 0 65 255"},
        {"do with a block body", "do { a; while b; }", "@do1",
         "[H] 0 64:10 3:a 0:1 66 3:b 0:2 67 69:H 0 65 255"},
        {"repeat ... until", "repeat i += 1; until i > 3;", "@repeat1",
         "[H] 0 3:i 17 1:1 0:1 66 51 5 3:i 55 1:3 0:2 15 67 69:H 0 255"},
        {"until ... repeat", "until c repeat x;", "@until1",
         "[H] 0 66 51 5 3:c 15 67 64:12 3:x 0:1 69:H 0 65 0 255"},
        {"each over values", "each (v in arr) x;", "@keyEach1",
         "3:HO 16 3:arr 0 3:H 16 3:HO 4:Keys 0 3:HI 16 1:0 0 [H] 0 "
         "3:HK 16 3:H 6 3:HI 15 0 3:v 16 3:HO 6 3:HK 15 0 3:x 0:1 "
         "3:HI 17 1:1 0 66 3:HI 54 3:H 4:Size 67 69:H 0 3:H 16 1:0 0 3:v 16 1:0 0 255"},
        {"each over values and keys", "each (v, k in arr) x;", "@keyEach1",
         "3:HO 16 3:arr 0 3:H 16 3:HO 4:Keys 0 3:HI 16 1:0 0 [H] 0 "
         "3:k 16 3:H 6 3:HI 15 0 3:v 16 3:HO 6 3:k 15 0 3:x 0:1 "
         "3:HI 17 1:1 0 66 3:HI 54 3:H 4:Size 67 69:H 0 3:H 16 1:0 0 3:v 16 1:0 0 255"},
        {"for over elements", "for (v in arr) x;", "@each1",
         "3:H 16 3:arr 0 3:H 160 0 [H] 0 3:v 16 3:H 4:Element 0 3:x 0:1 "
         "3:H 162 0 66 51 3:H 4:EOF 67 69:H 0 3:H 16 1:0 0 255"},
        {"for over elements and positions", "for (v, k in arr) x;", "@each1",
         "3:H 16 3:arr 0 3:H 160 0 [H] 0 3:v 16 3:H 4:Element 0 3:k 16 3:H 4:Position 0 "
         "3:x 0:1 3:H 162 0 66 51 3:H 4:EOF 67 69:H 0 3:H 16 1:0 0 255"},
        {"counting for", "for (i = 1, 3) x;", "@for1",
         "3:H 16 1:1 0 3:HB 16 1:3 0 3:HS 16 1:1 0 66 3:H 55 3:HB 67 3:HS 16 33 3:HS 0 "
         "[H] 0 3:i 16 3:H 0 3:x 0:1 3:H 17 3:HS 0 66 3:HS 54 1:0 67 64:46 "
         "66 3:H 57 3:HB 67 69:H 0 65 68 66 3:H 56 3:HB 67 69:H 0 255"},
        {"counting for with a step, expressions and a block", "for (i = a.b, g(1, 2), -1) { x; }",
         "@for1",
         "3:H 16 3:a 4:b 0 3:HB 16 3:g 5 1:1 8 1:2 15 0 3:HS 16 33 1:1 0 "
         "66 3:H 55 3:HB 67 3:HS 16 33 3:HS 0 [H] 0 3:i 16 3:H 0 64:37 3:x 0:1 65 "
         "3:H 17 3:HS 0 66 3:HS 54 1:0 67 64:55 66 3:H 57 3:HB 67 69:H 0 65 "
         "68 66 3:H 56 3:HB 67 69:H 0 255"},
        {"for over an expression", "for (arr) x;", "@Ifor1",
         "3:H 16 3:arr 0 3:H 160 0 [H] 0 3:x 0:1 3:H 162 0 66 51 3:H 4:EOF 67 69:H 0 "
         "3:H 16 1:0 0 255"},
        {"header without parentheses", "for v in arr) x;", "@each1",
         "3:H 16 3:arr 0 3:H 160 0 [H] 0 3:v 16 3:H 4:Element 0 3:x 0:1 "
         "3:H 162 0 66 51 3:H 4:EOF 67 69:H 0 3:H 16 1:0 0 255"},
        {"a block inside a header piece keeps its end", "for (v in g({1})) x;", "@each1",
         "3:H 16 3:g 5 64:6 1:1 65 15 0 3:H 160 0 [H] 0 3:v 16 3:H 4:Element 0 3:x 0:1 "
         "3:H 162 0 66 51 3:H 4:EOF 67 69:H 0 3:H 16 1:0 0 255"},
    };
    // One capture is shared by all shapes, and the check after the loop requires that none of them
    // warned.
    WarningCapture capture;
    for (const Shape& s : shapes) {
        auto script = CFuncVar::Create("", s.source);
        EXPECT_EQ(Render(*script), Expand(s.code, s.hidden)) << s.name;
    }
    EXPECT_TRUE(capture.lines.empty());
}

// The first "x;" closes only the inner while (label @while2). The outer while1 closes at "y;", so
// y lands inside the outer loop body.
TEST(Loops, OneLoopClosesPerStatementEnd) {
    WarningCapture quiet;
    auto script = CFuncVar::Create("", "while a do while b do x; y;");
    EXPECT_EQ(Render(*script),
              "[@while1] 0 66 3:a 67 64:20 [@while2] 0 66 3:b 67 64:14 3:x 0:1 69:@while2 0 65 0 "
              "3:y 0:2 69:@while1 0 65 0 255");
}

// One counter numbers all loop kinds in creation order: the do gets 1, the for over elements gets
// 2, and the each gets 3. Labels are stored in the same order.
TEST(Loops, HiddenNamesCountAcrossLoops) {
    WarningCapture quiet;
    auto script = CFuncVar::Create("", "do x; while a; for (v in b) y; each (w in c) z;");
    ASSERT_EQ(script->Labels.size(), 3u);
    EXPECT_EQ(script->Labels[0].Name, "\x0F" "do1");
    EXPECT_EQ(script->Labels[1].Name, "\x0F" "each2");
    EXPECT_EQ(script->Labels[2].Name, "\x0F" "keyEach3");
}

// The broken-condition line is written only with the console on, while the count of open loops is
// written either way.
TEST(Loops, UnfinishedLoopsAreReported) {
    const std::string prefix = ">> ERROR: ";
    const std::string brokenCondition =
        prefix + std::string("Цикл был оборван без окончания описания условия"_cp1251);
    const std::string loopsOpen =
        prefix + std::string("Не все циклы имеют конец описания (кол-во: "_cp1251);
    struct Case {
        const char* name;
        std::string source;
        bool console;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"do without its condition", "do x;", true, {loopsOpen + "1)"}},
        {"the loop count is written without a console too", "do x; do y;", false,
         {loopsOpen + "2)"}},
        {"while without do", "while a", true, {brokenCondition, loopsOpen + "1)"}},
        {"the condition warning needs a console", "while a", false, {loopsOpen + "1)"}},
    };
    // Console is set back to true after each case for the same reason as in the block-warning
    // test.
    for (const Case& c : cases) {
        WarningCapture capture;
        SetCompilerConsole(c.console);
        CFuncVar::Create("", c.source);
        SetCompilerConsole(true);
        EXPECT_EQ(capture.lines, c.warnings) << c.name;
    }
}

// 513 braces inside the header piece exceed the 512-block limit. The resulting message ends with
// the compile-error line twice instead of once.
TEST(Loops, HeaderPieceErrorsAreChainedTwice) {
    WarningCapture quiet;
    try {
        CFuncVar::Create("", "for (v in " + std::string(513, '{') + ") x;");
        FAIL() << "compiled";
    } catch (const ScriptError& e) {
        const std::string tail = "\r\n<  compilings Error\r\n<  compilings Error";
        ASSERT_GT(e.Message().size(), tail.size());
        EXPECT_EQ(e.Message().substr(e.Message().size() - tail.size()), tail);
    }
}

// nested(2) builds "for (for (x)) y;". 64 nested headers compile and 65 throw.
TEST(Loops, NestedHeadersHaveADepthLimit) {
    WarningCapture quiet;
    auto nested = [](int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += "for (";
        s += "x";
        for (int k = 0; k < n; ++k) s += ")";
        return s + " y;";
    };
    EXPECT_NO_THROW(CFuncVar::Create("", nested(64)));
    EXPECT_THROW(CFuncVar::Create("", nested(65)), ScriptError);
}

}  // namespace
