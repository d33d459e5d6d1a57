/*
 * Runs script texts through the ScriptFixture engine and checks what the built-ins Diap, Output,
 * Include, Tree and Input give, write or raise. The tests also cover the order of the built-ins in
 * the system table, embedded #{...} code and integer literals past 64 bits. Each test hands a
 * script either to Run, which returns the collected Output lines each ended by a newline, or to
 * Error, which returns the message of the ScriptError raised, or empty text when none is raised.
 * Some tests swap OutputHook, InputHook or TreeMaker before running; the fixture's SetUp sets
 * OutputHook and TreeMaker again for every test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "engine/builtins/hooks.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/engine/builtins/script_fixture.h"

using namespace platform::literals;

namespace {

using Builtins = ScriptFixture;

// Each shown value is the array's texts joined by spaces, a bar, then its keys joined by commas.
// The keys run from 0 whatever the direction, so Diap(3, 1) still lists 1 2 3 under 0,1,2.
TEST_F(Builtins, DiapRanges) {
    struct Case {
        const char* call;
        const char* shown;  // the texts, then the keys
    };
    // The third argument is a pattern the number is written into from the right, or from the left
    // when the fourth is true: 1 in 'abc' with true gives '1bc'. A number longer than its pattern,
    // like 100 in '0', shows whole.
    const Case cases[] = {
        {"Diap(1, 3, \"000\")", "001 002 003|0,1,2"},
        {"Diap(8, 11, \"00\")", "08 09 10 11|0,1,2,3"},
        {"Diap(3, 1)", "1 2 3|0,1,2"},
        {"Diap(1, 2, \"abc\", true)", "1bc 2bc|0,1"},
        {"Diap(98, 101, \"0\")", "98 99 100 101|0,1,2,3"},
        {"Diap(-1, 1)", "-1 0 1|0,1,2"},
        {"Diap(4, 4, '')", "4|0"},
        // The counter stops at the largest 32-bit number.
        {"Diap(2147483646, 2147483647)", "2147483646 2147483647|0,1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(std::string("a = ") + c.call + "; Output(a.Join(' '), '|', a.Keys.Join(','));"),
                  std::string(c.shown) + "\n")
            << c.call;
}

// From 0 to 2147483647 is 2147483648 elements, one more than the size check accepts. The script
// stops with an error that names that count and carries an 'eip: ' part.
TEST_F(Builtins, DiapTooLargeIsARunTimeError) {
    const std::string message = Error("a = Diap(0, 2147483647);");
    EXPECT_NE(message.find("Diap: not enough memory for 2147483648 elements"), std::string::npos) << message;
    EXPECT_NE(message.find("eip: "), std::string::npos) << message;
}

// Output writes its arguments with nothing between them and gives the written text back as a
// String. With no arguments it writes an empty line.
TEST_F(Builtins, OutputJoinsWithoutSeparatorAndReturnsTheText) {
    EXPECT_EQ(Run("r = Output(\"a\", 1, \"b\"); Output(r, r.Type);"), "a1b\na1bString\n");
    EXPECT_EQ(Run("Output();"), "\n");
}

// With ConsoleOutput in place of the fixture's collector, the text goes to standard output in code
// page 866 with a CR LF ending. The returned value holds the same converted bytes without the
// ending.
TEST_F(Builtins, ConsoleOutputWritesAndReturnsCodePage866) {
    OutputHook = &ConsoleOutput;
    ::testing::internal::CaptureStdout();
    // "Пр", the first two letters of a Russian greeting, is \x8F\xE0 in 866.
    Run(std::string("$r = Output('Пр', 1);"_cp1251));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\x8F\xE0" "1\r\n");
    VarPtr r(GlobalTable->Get("$r"));
    EXPECT_EQ(r->AsStr(), "\x8F\xE0" "1");
}

// The dump is compared whole, so adding a built-in or changing the order Input, Output, Include,
// Diap, Tree changes this expected text.
TEST_F(Builtins, BuiltinsSitAtTheEndOfTheSystemTableUnderTheirNames) {
    EXPECT_EQ(SystemTable->Dump(),
              "<4/5:False> Input => Fnc:[ System.<Input> ]; Output => Fnc:[ System.<Output> ]; "
              "Include => Fnc:[ System.<Include> ]; Diap => Fnc:[ System.<Diap> ]; "
              "Tree => Fnc:[ System.<Tree> ]; ");
}

// A plain name stays as given, while the name between \% marks comes back as ABC. With no argument
// the name is a time and a date, so only its shape is checked.
TEST_F(Builtins, TreeNames) {
    EXPECT_EQ(Run("Output(Tree('x').Name, Tree('\\%abc\\%').Name);"), "xABC\n");
    const std::string when = Run("Output(Tree().Name);");
    EXPECT_TRUE(std::regex_match(when, std::regex(R"(\d{1,2}:\d\d:\d\d - \d\d\.\d\d\.\d{4}\n)"))) << when;
}

// With TreeMaker cleared, every form of the call raises the same error, whether the value is
// stored or used at once.
TEST_F(Builtins, TreeWithoutARegisteredMakerIsARunTimeError) {
    TreeMaker = nullptr;
    for (const char* text : {"t = Tree();", "t = Tree('x');", "Output(Tree('x').Name);"}) {
        const std::string message = Error(text);
        EXPECT_NE(message.find("Tree: tree values are not available in this program"), std::string::npos)
            << text << ": " << message;
        EXPECT_NE(message.find("eip: "), std::string::npos) << text << ": " << message;
    }
    // The other built-ins go on working.
    EXPECT_EQ(Run("Output(Diap(1, 2).Join(','));"), "1,2\n");
}

// The included script sets Param[0] to 99, yet x in the caller stays 5, so the script works on
// copies of its arguments. A missing argument reads as Null, Param.Size counts only those passed,
// and the Include value shows as Include[path].
TEST_F(Builtins, IncludedScriptsSeeCopiesOfTheirArguments) {
    std::ofstream(In("inc.script"), std::ios::binary)
        << "Output('in: ', Param[0], ' ', Param[1], ' ', Param.Size);\n"
           "Param[0] = 99;\n"
           "$seen = Param[0];\n";
    const std::string path = In("inc.script");
    EXPECT_EQ(Run("inc = Include('" + path + "'); x = 5; inc(x, 'b'); inc(7); Output(x, ' ', $seen, ' ', inc);"),
              "in: 5 b 2\nin: 7 Null 1\n5 99 Include[" + path + "]\n");
}

// An included script's value is that of its last statement that gave one,
// as that statement left it, at every call.
TEST_F(Builtins, AnIncludedScriptGivesItsLastResultAsItsStatementLeftIt) {
    const struct {
        const char* helper;
        const char* value;
    } cases[] = {
        {"a = [1]; a[0] = 5;", "<0/1:False> 0 => Int:[ 1 ]; "},
        {"$a = [1]; '#{$a.Push(2)}' + 0;", "<0/1:False> 0 => Int:[ 1 ]; "},
        {"i = 0; a = []; while i < 2 do { i += 1; a += i; }", "<1/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "},
        {"a = [5]; b = []; for (x in a) b += x; b = b; b.Push(6) + 0;", "<0/1:False> 0 => Int:[ 5 ]; "},
        {"a = [1]; a.k = 2;", "<0/1:False> 0 => Int:[ 1 ]; "},
    };
    for (const auto& c : cases) {
        std::ofstream(In("h.script"), std::ios::binary) << c.helper;
        const std::string value = std::string(c.value) + "\n";
        // Calling the helper twice checks that the second call gives the same value as the first.
        EXPECT_EQ(Run("h = Include('" + In("h.script") + "'); Output(h()); Output(h());"), value + value) << c.helper;
    }
}

// A missing file fails at the Include call itself, and the message names the file and
// System.<Include>. An error inside the included script shows only when it is called, with
// Include[ in the message.
TEST_F(Builtins, IncludeFailures) {
    const std::string missing = Error("inc = Include('" + In("none.script") + "');");
    EXPECT_NE(missing.find("Cannot open file \"" + In("none.script") + "\""), std::string::npos) << missing;
    EXPECT_NE(missing.find("System.<Include>"), std::string::npos) << missing;

    std::ofstream(In("bad.script"), std::ios::binary) << "x = 1 / 0;";
    const std::string inner = Error("inc = Include('" + In("bad.script") + "'); inc();");
    EXPECT_NE(inner.find("Division by zero"), std::string::npos) << inner;
    EXPECT_NE(inner.find("Include["), std::string::npos) << inner;
}

TEST_F(Builtins, EmbeddedCodeRunsEachTime) {
    // The code is a script of its own: it sees globals, constants and the
    // system objects, not the variables of the script around it.
    EXPECT_EQ(Run("$x = 5; Output('v=#{$x}.'); $x = 6; Output('v=#{$x}.');"), "v=5.\nv=6.\n");
    // Not every embedded expression gives text: here $x + 1 shows as Null.
    EXPECT_EQ(Run("$x = 5; Output('#{$x + 1}', '#{Ver}');"), "Null0.3\n");
    EXPECT_EQ(Run("$g = 'a'; Output(\"[#{$g}#{$g}]\");"), "[aa]\n");
}

// An integer literal too long for 64 bits used to read as 0.
TEST_F(Builtins, IntegerLiteralsBeyondSixtyFourBitsAreFloats) {
    // Past the 64-bit range the literal becomes a Float, and -9223372036854775808 comes out as a
    // Float too, while 9223372036854775807 stays Int. Floats print with a comma before the
    // decimals and an E exponent.
    EXPECT_EQ(Run("x = 12345678901234567890; Output(x, ' ', x.Type); y = 9223372036854775807; Output(y, ' ', y.Type);"
                  "z = -9223372036854775808; Output(z, ' ', z.Type, ' ', x == 12345678901234567890.0);"),
              "1,23456789012346E19 Float\n9223372036854775807 Int\n-9,22337203685478E18 Float True\n");
}

TEST_F(Builtins, InputTypesTheLineWithoutBooleanWords) {
    // The dialog input of a process without a usable console is always
    // cancelled: an empty text.
    InputHook = &DialogInput;
    // The empty text of the cancelled dialog stays a String.
    EXPECT_EQ(Run("v = Input('Name'); Output(v.Type, '[', v, ']');"), "String[]\n");
}

}  // namespace
