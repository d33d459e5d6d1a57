// Bounded random inputs for the compiler and the compiled-file reader: no
// crash, no hang, no error other than a ScriptError, and whatever loads or
// compiles is consistent. Seeds are fixed so that a failure repeats.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/compiler/func_var.h"
#include "engine/errors/script_error.h"
#include "tests/engine/compiler/compiler_fixture.h"

namespace {

// Code, labels and pool agree with each other.
void ExpectConsistent(const CFuncVar& s, const std::string& context) {
    for (std::size_t k = 0; k < s.Code.size(); ++k) {
        ASSERT_TRUE(IsKnownOpcode(s.Code[k].Opcode)) << context << " at " << k;
        ASSERT_LT(s.Code[k].Operand, s.Pool.size()) << context << " at " << k;
    }
    for (const CodeLabel& label : s.Labels) ASSERT_LT(label.Position, s.Code.size()) << context;
    s.Listing();
}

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
                for (int n = 1 + byte(rng) % 4; n > 0; --n) bytes[at(rng)] = static_cast<char>(byte(rng));
                break;
            case 1:  // cut short
                bytes.resize(at(rng));
                break;
            case 2: {  // changed bytes with a trailer that fits again
                for (int n = 1 + byte(rng) % 4; n > 0; --n)
                    bytes[4 + at(rng) % (good.size() - 8)] = static_cast<char>(byte(rng));
                break;
            }
            default: {  // random body behind a valid header and trailer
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

}  // namespace
