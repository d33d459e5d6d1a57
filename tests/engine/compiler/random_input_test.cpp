// Bounded random inputs for the compiler, the compiled-file reader and the
// machine: no crash, no hang, no error other than a ScriptError, and
// whatever loads or compiles is consistent. Seeds are fixed so that a
// failure repeats.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/builtins/builtins.h"
#include "engine/builtins/hooks.h"
#include "engine/compiler/func_var.h"
#include "engine/errors/script_error.h"
#include "engine/values/engine_startup.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "engine/vm/machine.h"
#include "engine/vm/trace_log.h"
#include "engine/builtins/tree_maker.h"
#include "libs/tree/var_tree.h"
#include "tests/engine/compiler/compiler_fixture.h"

namespace {

// Code, labels and pool agree with each other.
void ExpectConsistent(const CFuncVar& s, const std::string& context) {
    // Every opcode must be known, every operand must index into the pool, and every label must
    // point inside the code. Listing is then run over the result. An ASSERT failing here returns
    // only from this helper.
    for (std::size_t k = 0; k < s.Code.size(); ++k) {
        ASSERT_TRUE(IsKnownOpcode(s.Code[k].Opcode)) << context << " at " << k;
        ASSERT_LT(s.Code[k].Operand, s.Pool.size()) << context << " at " << k;
    }
    for (const CodeLabel& label : s.Labels) ASSERT_LT(label.Position, s.Code.size()) << context;
    s.Listing();
}

// Builds a random text from 0 to 120 pieces. " " and ";" are listed twice, so they are drawn twice
// as often. The NUL piece is built with std::string(1, '\0') because a "\0" literal would give an
// empty string.
std::string RandomSource(std::mt19937& rng) {
    static const std::vector<std::string> pieces = {
        "a", "b1", "$g", "x", " ", " ", "\r\n", ";", ";", "=", "+", "-", "*", "/", ":", ".",
        ",", "(", ")", "[", "]", "{", "}", "<", ">", "!", "&", "|", "^", "~", "?", "%", "#",
        "#=", "=#", "\"", "'", "\\", "1", "2.5", "e", "true", "begin", "end", "if", "then",
        "else", "elsif", "halt", "label", "goto", "while", "do", "repeat", "until", "each",
        "for", "in", "\x01", "\x0F", "\xC0", std::string(1, '\0')};
    std::uniform_int_distribution<std::size_t> length(0, 120);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string source;
    for (std::size_t n = length(rng); n > 0; --n) source += pieces[pick(rng)];
    return source;
}

// The seed is fixed, so a failing source repeats. Any text either compiles or throws ScriptError.
// What compiles must end with OpHalt, pass ExpectConsistent, and, if it can be saved, load back to
// the same Render text.
TEST(RandomInput, CompilerAcceptsAnyText) {
    WarningCapture quiet;
    std::mt19937 rng(20240611);
    for (int round = 0; round < 10000; ++round) {
        const std::string source = RandomSource(rng);
        std::unique_ptr<CFuncVar> script;
        try {
            script = CFuncVar::Create("", source);
        } catch (const ScriptError&) {
            continue;  // a limit was reached: reported, not a crash
        }
        ASSERT_FALSE(script->Code.empty());
        ASSERT_EQ(script->Code.back().Opcode, OpHalt) << source;
        ExpectConsistent(*script, source);

        // What compiles saves and loads back the same.
        std::string bytes;
        try {
            bytes = script->SaveToBytes();
        } catch (const ScriptError&) {
            continue;
        }
        CFuncVar loaded;
        loaded.LoadFromBytes(bytes);
        ASSERT_EQ(Render(loaded), Render(*script)) << source;
    }
}

// The bytes of one valid compiled script are damaged in four ways. Loading may throw only
// ScriptError, and anything that loads must still pass ExpectConsistent.
TEST(RandomInput, LoaderRefusesDamageCleanly) {
    WarningCapture quiet;
    auto script = CFuncVar::Create(
        "", "for (i = 1, 3) { x += i; } label L; while x > 0 do x -= 1; goto L; y = 'text';");
    const std::string good = script->SaveToBytes();
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> at(0, good.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> kind(0, 3);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = good;
        switch (kind(rng)) {
            case 0:  // a few bytes changed
                // byte(rng) % 4 + 1 changes 1 to 4 bytes at random positions, header and trailer
                // included.
                for (int n = 1 + byte(rng) % 4; n > 0; --n) bytes[at(rng)] = static_cast<char>(byte(rng));
                break;
            case 1:  // cut short
                // at(rng) is at most size - 1, so the bytes are always cut by at least one.
                bytes.resize(at(rng));
                break;
            case 2: {  // changed bytes with a trailer that fits again
                for (int n = 1 + byte(rng) % 4; n > 0; --n)
                    bytes[4 + at(rng) % (good.size() - 8)] = static_cast<char>(byte(rng));
                break;
            }
            default: {  // random body behind a valid header and trailer
                // Keeps the first four bytes, fills the rest of 16 to 271 bytes with values 0 to
                // 7, then appends the byte count as a 4-byte little-endian trailer. For example,
                // resizing to 20 appends 20, 0, 0, 0.
                bytes.resize(16 + byte(rng));
                for (std::size_t k = 4; k < bytes.size(); ++k) bytes[k] = static_cast<char>(byte(rng) % 8);
                const uint32_t size = static_cast<uint32_t>(bytes.size());
                for (int k = 0; k < 4; ++k) bytes += static_cast<char>((size >> (8 * k)) & 0xFF);
                break;
            }
        }
        CFuncVar loaded;
        try {
            loaded.LoadFromBytes(bytes);
        } catch (const ScriptError&) {
            continue;
        }
        ExpectConsistent(loaded, "round " + std::to_string(round));
    }
}

// Random programs made mostly of real statements: assignments to names,
// elements and members, expressions of literals, names, operators, calls
// of the built-ins and methods, conditions, loops and blocks, with a
// piece of noise now and then.
class ProgramMaker {
public:
    // Holds a reference, so the generator must outlive the maker, and every draw advances the
    // caller's sequence.
    explicit ProgramMaker(std::mt19937& rng) : rng_(rng) {}

    // 1 to 6 top-level statements at depth 0, each followed by a blank.
    std::string Program() {
        std::string out;
        for (int n = Pick(1, 6); n > 0; --n) out += Statement(0) + " ";
        return out;
    }

private:
    // Both bounds are inclusive. Chance(15) is true when a draw of 1 to 100 is at most 15.
    int Pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng_); }
    bool Chance(int percent) { return Pick(1, 100) <= percent; }
    template <class T>
    const T& OneOf(const std::vector<T>& items) {
        // items must not be empty, or the upper bound becomes -1.
        return items[static_cast<std::size_t>(Pick(0, static_cast<int>(items.size()) - 1))];
    }

    std::string Noise() {
        static const std::vector<std::string> pieces = {
            ";", "=", "+", "-", ".", ",", "(", ")", "[", "]", "{", "}", ":[", "..", "...", ":>", "?", ":",
            "'", "\"", "#", "then", "else", "end", "begin", "do", "in", "label", "goto", "\x01", "\xC0"};
        return OneOf(pieces);
    }

    std::string Name() {
        static const std::vector<std::string> names = {"a", "b", "x", "s", "$g", "$h", "PI", "Array", "Ver"};
        return OneOf(names);
    }

    std::string Literal() {
        static const std::vector<std::string> literals = {
            "0", "1", "-3", "7", "255", "2.5", "1e20", "true", "false", "'abc'", "'a,b,c'", "''",
            "\"x#{1 + 2}y\"", "'%s-%s'", "'C:\\dir\\f.txt'", "'5'"};
        return OneOf(literals);
    }

    std::string Operator() {
        static const std::vector<std::string> ops = {
            "+", "-", "*", "/", "/:", "%", "&", "|", "^", "<<", ">>", "&&", "||", "^^",
            "==", "!=", "<", ">", "<=", ">=", "===", "!==", ".+", "~", "!"};
        return OneOf(ops);
    }

    std::string Member() {
        static const std::vector<std::string> members = {
            "Size", "Type", "to_s", "to_i", "to_b", "Inc", "Dec", "Val", "Upper", "Trim", "Value", "High",
            "Keys", "Pop", "Shift", "Sum", "Clone", "Compact", "SortVal", "Low", "Left", "Element", "EOF",
            "Position", "Round", "ExCol", "Name", "Path", "Count", "List", "Get", "Data", "Parent", "Base"};
        return OneOf(members);
    }

    std::string Method() {
        static const std::vector<std::string> methods = {"Split", "Push", "UnShift", "Join", "IsName",
                                                         "SplitAll", "ReKeys", "ReVal", "Index", "Delete"};
        return OneOf(methods);
    }

    // 0 to 2 expressions one level deeper, joined by ", ".
    std::string Arguments(int depth) {
        std::string out;
        for (int n = Pick(0, 2); n > 0; --n) out += (out.empty() ? "" : ", ") + Expression(depth + 1);
        return out;
    }

    // Above depth 1 only a literal or a name is produced, which bounds the recursion. Otherwise
    // one of ten forms is picked, with literals and names taking four of the ten draws, and then
    // zero or one member, method, index or slice suffix is added.
    std::string Value(int depth) {
        if (depth > 1) return Chance(50) ? Literal() : Name();
        std::string v;
        switch (Pick(0, 9)) {
            case 0:
            case 1: v = Literal(); break;
            case 2:
            case 3: v = Name(); break;
            case 4: v = "[" + Arguments(depth) + "]"; break;
            case 5: v = "['k' :> " + Expression(depth + 1) + ", " + Expression(depth + 1) + "]"; break;
            case 6: {
                static const std::vector<std::string> builtins = {"Output", "Diap", "Tree", "Input"};
                v = OneOf(builtins) + "(" + Arguments(depth) + ")";
                break;
            }
            case 7: v = "(" + Expression(depth + 1) + ")"; break;
            case 8: v = Literal() + "(" + Arguments(depth) + ")"; break;
            default: v = Name(); break;
        }
        for (int n = Pick(0, 1); n > 0; --n) {
            switch (Pick(0, 4)) {
                case 0: v += "." + Member(); break;
                case 1: v += "." + Method() + "(" + Arguments(depth) + ")"; break;
                case 2: v += "[" + Expression(depth + 1) + "]"; break;
                case 3: v += ":[" + Expression(depth + 1) + (Chance(50) ? ".." : "...") + Expression(depth + 1) + "]"; break;
                default: v += "." + Method(); break;
            }
        }
        return v;
    }

    // Up to three values: an optional unary prefix (15%), 0 to 2 binary operators, a conditional
    // tail (10%) and a noise piece (5%).
    std::string Expression(int depth) {
        std::string e = Chance(15) ? OneOf(std::vector<std::string>{"-", "!", "~"}) + Value(depth) : Value(depth);
        for (int n = Pick(0, 2); n > 0; --n) e += " " + Operator() + " " + Value(depth);
        if (Chance(10)) e += " ? " + Value(depth) + " : " + Value(depth);
        if (Chance(5)) e += " " + Noise() + " ";
        return e;
    }

    std::string Target(int depth) {
        switch (Pick(0, 3)) {
            case 0: return Name() + "[" + Expression(depth + 1) + "]";
            case 1: return Name() + "." + Member();
            case 2: return Name() + ":[" + Literal() + ".." + Literal() + "]";
            default: return Name();
        }
    }

    // Beyond depth 2 only assignments are made, so loops and blocks nest at most three deep. "="
    // is listed three times to favour plain assignment, and 3% of statements are noise.
    std::string Statement(int depth) {
        static const std::vector<std::string> assignments = {"=", "=", "=", "+=", "-=", "*=", "&=", "|=", "^=",
                                                             "&&=", "||=", "^^=", "<<=", ">>=", ".="};
        if (Chance(3)) return Noise();
        if (depth > 2) return Target(depth) + " " + OneOf(assignments) + " " + Expression(depth) + ";";
        switch (Pick(0, 13)) {
            case 0: return "if " + Expression(depth) + " then " + Statement(depth + 1) +
                           (Chance(50) ? " else " + Statement(depth + 1) : std::string());
            case 1: return "while " + Expression(depth) + " do " + Statement(depth + 1);
            case 2: return "for (i = " + Literal() + ", " + Literal() + ") " + Statement(depth + 1);
            case 3: return "each (v, k in " + Expression(depth) + ") " + Statement(depth + 1);
            case 4: return "{ " + Statement(depth + 1) + " " + Statement(depth + 1) + " }";
            case 5: return "repeat " + Statement(depth + 1) + " until " + Expression(depth) + ";";
            case 6: return Expression(depth) + ";";
            // The fixed name L lets a goto find a label written by another statement of the same
            // program.
            case 7: return Chance(50) ? "label L; " : "goto L;";
            case 8: return Value(depth) + "." + OneOf(std::vector<std::string>{".<<", ".>>", ".>", ".<"}) + ";";
            default: return Target(depth) + " " + OneOf(assignments) + " " + Expression(depth) + ";";
        }
    }

    std::mt19937& rng_;
};

// Installed as InputHook for the run, this answers every input request with the text "typed".
_VAR_* QuietInput(const std::string&) { return NewStrVar("typed"); }
std::string QuietOutput(GrafVarArray* Args) { return Args->JoinValues(""); }

// The machine runs what the compiler makes of random programs: script
// errors are fine, a crash, a leak or undefined behaviour is not (the
// sanitizer build reports those), and every run leaves the engine's
// process-wide state as it found it.
TEST(RandomInput, MachineRunsRandomPrograms) {
    // Startup runs in the order engine, tree, tree maker, then script runtime. The runtime's
    // startup output is captured and dropped. The previous hooks are saved so they can be restored
    // at the end, and the step limit is set to 3000 for the runs.
    WarningCapture quiet;
    Trace().SetEnabled(false);
    EngineStartup("C:\\bin\\script.exe");
    VarTreeStartup();
    TreeMaker = &NewTreeStoreVar;
    testing::internal::CaptureStdout();
    ScriptRunStartup();
    testing::internal::GetCapturedStdout();
    const InputHookFn input = InputHook;
    const OutputHookFn output = OutputHook;
    InputHook = &QuietInput;
    OutputHook = &QuietOutput;
    SetStepLimit(3000);

    std::mt19937 rng(20241215);
    ProgramMaker maker(rng);
    int failed = 0;
    const int rounds = 300;
    for (int round = 0; round < rounds; ++round) {
        const std::string source = maker.Program();
        // every fourth run writes its trace into memory
        if (round % 4 == 0) {
            Trace().SetSink(TraceLog::Sink::Memory);
            Trace().SetEnabled(true);
        } else {
            Trace().SetEnabled(false);
        }
        // Globals are cleared each round, so one program never sees another's names.
        GlobalTable->Clear();
        try {
            std::unique_ptr<CFuncVar> script = CFuncVar::Create("random", source);
            // The result is converted with AsStr, and the script's Local count must be zero
            // afterwards.
            VarPtr result(::Run(*script, nullptr));
            result->AsStr();
            EXPECT_EQ(script->Local.Count, 0) << source;
        } catch (const ScriptError&) {
            ++failed;
        }
        // Whether the run succeeded or threw, the stack must be empty, no argument frame may be
        // active and the trace depth must be back at 0.
        ASSERT_TRUE(CurrentStack.empty()) << source;
        ASSERT_EQ(ActArs(), nullptr) << source;
        ASSERT_EQ(Trace().Depth, 0) << source;
    }
    // most programs are real statements: they do not all fail
    EXPECT_LT(failed, rounds * 9 / 10);

    // Teardown reverses the startup order, then sets the step limit to 0, the trace sink to files
    // and tracing back to enabled, and restores the saved hooks.
    SetStepLimit(0);
    Trace().SetEnabled(false);
    Trace().SetSink(TraceLog::Sink::Files);
    ReleaseEngineTables();
    ScriptRunShutdown();
    TreeMaker = nullptr;
    VarTreeShutdown();
    EngineShutdown();
    InputHook = input;
    OutputHook = output;
    Trace().SetEnabled(true);
}

}  // namespace
