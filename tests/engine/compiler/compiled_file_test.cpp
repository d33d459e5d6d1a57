/*
 * Checks how a CFuncVar's Pool, Code and Labels are written to and read from the compiled script
 * form. A hand-built script must save to exactly the bytes in kSmallFile and load back equal. Each
 * kind of foreign or damaged input must be refused with its own message while the target script
 * keeps what it held, and the writer must refuse what the form cannot hold. Patch and LoadError
 * build and try the bad inputs, and CreateFromFile puts the file name in front of the reason. The
 * Listing tests check the text each opcode is shown as and how labels and statements are laid out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/compiler/func_var.h"
#include "engine/errors/script_error.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::TempFolder;

// Reads raw bytes so the compare with kSmallFile sees every byte, zeros included.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Loads into a fresh script and gives the ScriptError message, or 'loaded' when nothing was
// raised, so cases can compare exact texts.
std::string LoadError(const std::string& bytes) {
    CFuncVar script;
    try {
        script.LoadFromBytes(bytes);
    } catch (const ScriptError& e) {
        return e.Message();
    }
    return "loaded";
}

// The script 'x = 1; label L; goto L;' written out by hand.
std::unique_ptr<CFuncVar> SmallScript() {
    // Pool entry 0 is kAbsentOperand, so an operand of 0 names no text; the label's position 4
    // indexes Code, not Pool.
    auto script = std::make_unique<CFuncVar>("small");
    CFuncVar& s = *script;
    s.Pool = {kAbsentOperand, "x", "1", "L", "2"};
    s.Code = {{1, OpVariable}, {0, OpAssign}, {2, OpConstant}, {2, OpStatementEnd},
              {0, OpStatementEnd}, {3, OpGoto}, {4, OpStatementEnd}, {0, OpHalt}};
    s.Labels = {{"L", 4}};
    return script;
}

// The length 55 is passed so the embedded zero bytes stay part of the string.
const std::string kSmallFile = std::string(
    "sBD\x02"
    "\x08\x00\x00\x00"   // code count
    "\x01\x00\x00\x00"   // label count
    "\x05\x00\x00\x00"   // pool count
    "\x01\x01" "\x01x" "\x01" "1" "\x01L" "\x01" "2"
    "\x03\x00" "\x04\x00\x00"   // label L at 4
    "\x03\x01\x00" "\x10" "\x01\x02\x00" "\x00\x02\x00" "\x00\x00\x00" "\x45\x03\x00"
    "\x00\x04\x00" "\xFF"
    "\x33\x00\x00\x00", 55);

TEST(CompiledFile, WritesTheDocumentedBytes) {
    EXPECT_EQ(SmallScript()->SaveToBytes(), kSmallFile);
}

TEST(CompiledFile, RoundTripThroughAFile) {
    TempFolder dir;
    const auto owner = SmallScript();
    // The loaded script takes the name given to CreateFromFile, here "again", not the saved
    // script's "small".
    const CFuncVar& original = *owner;
    original.SaveToFile(dir.File("small.bin"));
    EXPECT_EQ(ReadFile(dir.File("small.bin")), kSmallFile);

    auto loaded = CFuncVar::CreateFromFile("again", dir.File("small.bin"));
    EXPECT_EQ(loaded->Name, "again");
    EXPECT_EQ(loaded->Pool, original.Pool);
    ASSERT_EQ(loaded->Code.size(), original.Code.size());
    for (std::size_t k = 0; k < original.Code.size(); ++k) {
        EXPECT_EQ(loaded->Code[k].Opcode, original.Code[k].Opcode) << k;
        EXPECT_EQ(loaded->Code[k].Operand, original.Code[k].Operand) << k;
    }
    ASSERT_EQ(loaded->Labels.size(), 1u);
    EXPECT_EQ(loaded->Labels[0].Name, "L");
    EXPECT_EQ(loaded->Labels[0].Position, 4u);
}

TEST(CompiledFile, OnlyTheSevenOpcodesCarryOperands) {
    CFuncVar s;
    s.Pool = {kAbsentOperand, "a"};
    // An operand on an opcode without one is not stored and reads back as 0.
    s.Code = {{1, OpAdd}, {1, OpVariable}, {0, OpHalt}};
    CFuncVar back;
    back.LoadFromBytes(s.SaveToBytes());
    EXPECT_EQ(back.Code[0].Operand, 0);
    EXPECT_EQ(back.Code[1].Operand, 1);
}

// The label name is in no pool entry, so the writer adds it to the written pool only: the loaded
// pool has 2 entries while the saved script keeps 1.
TEST(CompiledFile, UnusedLabelNameIsAddedToTheWrittenPool) {
    CFuncVar s;
    s.Pool = {kAbsentOperand};
    s.Code = {{0, OpStatementEnd}, {0, OpHalt}};
    s.Labels = {{"lonely", 0}};
    CFuncVar back;
    back.LoadFromBytes(s.SaveToBytes());
    ASSERT_EQ(back.Labels.size(), 1u);
    EXPECT_EQ(back.Labels[0].Name, "lonely");
    EXPECT_EQ(back.Pool.size(), 2u);
    EXPECT_EQ(s.Pool.size(), 1u);  // the script itself is unchanged
}

// Replaces the byte at OFFSET; the trailer stays right, so only the field
// checks can catch the damage.
std::string Patch(std::size_t offset, const std::string& bytes) {
    std::string s = kSmallFile;
    s.replace(offset, bytes.size(), bytes);
    return s;
}

// A file that is no compiled script of this version is refused with what
// is wrong with it, and the script keeps what it held.
TEST(CompiledFile, WhatIsNotACompiledScriptIsRefused) {
    // Only the byte after the magic changes, giving a version the loader does not read.
    std::string version3 = kSmallFile;
    version3[3] = '\x03';
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // A text whose first bytes differ from the magic is refused as wrong magic even at one byte. A
    // text that starts with the magic but stops early is too short, whatever its length up to the
    // 16-byte header.
    const Case cases[] = {
        {"empty file", "", "too short for a compiled script (0 bytes)"},
        {"the magic alone", "sBD", "too short for a compiled script (3 bytes)"},
        {"header without trailer", kSmallFile.substr(0, 16), "too short for a compiled script (16 bytes)"},
        {"a text file", "x = 1;\r\nOutput(x);\r\n", "not a compiled script (wrong magic)"},
        {"a short text file", "x", "not a compiled script (wrong magic)"},
        {"magic letter changed", "sBE" + kSmallFile.substr(3), "not a compiled script (wrong magic)"},
        {"version 3", version3,
         "unsupported version 3 of the compiled script file (this program reads version 2)"},
        {"last byte cut off", kSmallFile.substr(0, kSmallFile.size() - 1), "Size file not corected save"},
        {"a byte added", kSmallFile + "x", "Size file not corected save"},
    };
    // Each input is tried twice: once for its message, and once against a loaded SmallScript whose
    // 8 instructions and 5 pool entries must still be there after the refusal.
    for (const Case& c : cases) {
        EXPECT_EQ(LoadError(c.bytes), c.expected) << c.name;
        auto script = SmallScript();
        EXPECT_THROW(script->LoadFromBytes(c.bytes), ScriptError) << c.name;
        EXPECT_EQ(script->Code.size(), 8u) << c.name;
        EXPECT_EQ(script->Pool.size(), 5u) << c.name;
    }
}

// Loading a file names the file in front of what is wrong with it.
TEST(CompiledFile, LoadErrorsNameTheFile) {
    TempFolder dir;
    struct Case {
        const char* file;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"notes.txt", "just some text", "not a compiled script (wrong magic)"},
        {"empty.bin", "", "too short for a compiled script (0 bytes)"},
        {"cut.bin", kSmallFile.substr(0, kSmallFile.size() - 1), "Size file not corected save"},
        {"pool.bin", Patch(12, std::string("\x00\x00\x00\x00", 4)), "Compiled file is damaged: the pool is empty"},
    };
    for (const Case& c : cases) {
        WriteFile(dir.File(c.file), c.bytes);
        try {
            CFuncVar::CreateFromFile("x", dir.File(c.file));
            ADD_FAILURE() << c.file << ": loaded";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.Message(), "Cannot load \"" + dir.File(c.file) + "\": " + c.reason);
        }
    }
}

TEST(CompiledFile, DamagedFieldsAreRefusedWithAClearError) {
    struct Damage {
        const char* name;
        std::string bytes;
        const char* expected;
    };
    // Each patch keeps the file's length, so only the named field check can fire. With the code
    // count set to 9, the reader runs past the 8 instructions present, while 7 leaves the last one
    // over as extra bytes.
    const Damage cases[] = {
        {"huge code count", Patch(4, std::string("\xFF\xFF\xFF\xFF", 4)), "code count exceeds"},
        {"huge label count", Patch(8, std::string("\xFF\xFF\xFF\x0F", 4)), "label count exceeds"},
        {"huge pool count", Patch(12, std::string("\xFF\xFF\xFF\xFF", 4)), "more than 65536"},
        {"empty pool", Patch(12, std::string("\x00\x00\x00\x00", 4)), "pool is empty"},
        {"pool text past the end", Patch(16, std::string("\xFF", 1)), "ends inside the pool"},
        {"entry 0 changed", Patch(17, std::string("\x02", 1)), "pool entry 0"},
        {"label name index", Patch(26, std::string("\x09\x00", 2)), "names no pool entry"},
        {"label position", Patch(28, std::string("\x08\x00\x00", 3)), "outside the code"},
        {"unknown opcode", Patch(31, std::string("\x0C", 1)), "unknown opcode 12 at 0"},
        {"operand index", Patch(32, std::string("\x05\x00", 2)), "operand outside the pool at 0"},
        {"code shorter than its count", Patch(4, std::string("\x09", 1)), "ends inside the code"},
        {"bytes after the code", Patch(4, std::string("\x07", 1)), "bytes left after the code"},
    };
    for (const Damage& d : cases) {
        const std::string message = LoadError(d.bytes);
        EXPECT_NE(message.find(d.expected), std::string::npos) << d.name << ": " << message;
    }
}

// The pool text under OpBegin's operand, here "2", must be a position inside the code. With three
// instructions the script loads; with two it is refused, and a text that is no number is refused
// as well.
TEST(CompiledFile, BlockEndMustLieInsideTheCode) {
    CFuncVar s;
    s.Pool = {kAbsentOperand, "2"};
    s.Code = {{1, OpBegin}, {0, OpHalt}, {0, OpEnd}};
    CFuncVar back;
    back.LoadFromBytes(s.SaveToBytes());  // the good one loads
    s.Code.pop_back();
    EXPECT_NE(LoadError(s.SaveToBytes()).find("block end"), std::string::npos);
    s.Pool[1] = "x";
    EXPECT_NE(LoadError(s.SaveToBytes()).find("block end"), std::string::npos);
}

TEST(CompiledFile, WriterRefusesWhatTheFormCannotHold) {
    struct Refusal {
        const char* name;
        void (*damage)(CFuncVar&);
        const char* expected;
    };
    // Each case damages a fresh SmallScript in one way the saved form cannot hold and expects
    // SaveToBytes to throw with the matching text.
    const Refusal cases[] = {
        {"text over 255 bytes", [](CFuncVar& s) { s.Pool[1] = std::string(256, 'x'); },
         "longer than 255 bytes"},
        {"label beyond 24 bits", [](CFuncVar& s) { s.Labels[0].Position = 0x1000000; },
         "does not fit in 24 bits"},
        {"opcode", [](CFuncVar& s) { s.Code[0].Opcode = 300; }, "unknown opcode 300"},
        {"operand", [](CFuncVar& s) { s.Code[0].Operand = 99; }, "operand outside the pool"},
        {"pool full with a label name to add",
         [](CFuncVar& s) {
             // A pool of 65536 entries leaves no room for the label name the writer would have to
             // add.
             s.Pool.resize(65536);
             s.Labels = {{"one more", 0}};
         },
         "more than 65536 pool entries"},
    };
    for (const Refusal& r : cases) {
        auto script = SmallScript();
        r.damage(*script);
        try {
            script->SaveToBytes();
            ADD_FAILURE() << r.name << ": saved";
        } catch (const ScriptError& e) {
            EXPECT_NE(e.Message().find(r.expected), std::string::npos) << r.name << ": " << e.Message();
        }
    }
    // A text of exactly 255 bytes is still stored.
    auto edge = SmallScript();
    edge->Pool[1] = std::string(255, 'x');
    CFuncVar back;
    back.LoadFromBytes(edge->SaveToBytes());
    EXPECT_EQ(back.Pool[1], edge->Pool[1]);
}

// After the refused save no file exists at the path.
TEST(CompiledFile, RefusedSaveLeavesNoFile) {
    TempFolder dir;
    auto s = SmallScript();
    s->Pool[1] = std::string(300, 'x');
    EXPECT_THROW(s->SaveToFile(dir.File("x.bin")), ScriptError);
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.bin")));
}

TEST(CompiledFile, MissingFileIsAnError) {
    TempFolder dir;
    EXPECT_THROW(CFuncVar::CreateFromFile("none", dir.File("none.bin")), ScriptError);
}

// Each instruction is listed alone through ListingText(0). Opcodes with an operand show the pool
// text, as ".m" and "goto L", and the unknown opcodes 12 and 300 give empty text.
TEST(Listing, TextsOfEveryOpcode) {
    CFuncVar s;
    s.Pool = {kAbsentOperand, "'s'", "m", "L"};
    struct Row {
        Instruction in;
        const char* text;
    };
    const Row rows[] = {
        {{0, OpStatementEnd}, ";"}, {{1, OpString}, "'s'"}, {{2, OpMember}, ".m"},
        {{3, OpGoto}, "goto L"}, {{0, OpClose}, " _])_ "}, {{0, OpIf}, "if "},
        {{0, OpThen}, " then "}, {{0, OpElse}, " else "}, {{0, OpHalt}, "HALT"},
        {{0, OpParen}, "("}, {{0, OpSlice}, ":["}, {{0, OpRangeExclusive}, "..."},
        {{0, OpKey}, ":>"}, {{0, OpLogAndAssign}, "&&="}, {{0, OpLogAnd}, "&&"},
        {{0, OpConcatAssign}, ".="}, {{0, OpConcat}, ".+"}, {{0, OpIntDiv}, "/:"},
        {{0, OpNotIdentical}, "!=="}, {{0, OpBegin}, "{"}, {{0, OpEnd}, "}"},
        {{0, OpFirst}, ".<<"}, {{0, OpPrev}, ".<"}, {{0, 12}, ""}, {{0, 300}, ""},
    };
    for (const Row& r : rows) {
        s.Code = {r.in};
        EXPECT_EQ(s.ListingText(0), r.text) << r.in.Opcode;
    }
}

// The listing joins statements with CR LF and puts "label L" on its own line before the
// instruction at 4. FindLabel matches case exactly and gives -1 when no label has the name, while
// LabelAt gives empty text where no label stands.
TEST(Listing, LabelsBreaksAndIndentation) {
    const auto s = SmallScript();
    EXPECT_EQ(s->Listing(), "x=1;\r\nlabel L\r\n;\r\ngoto L;\r\nHALT");
    EXPECT_EQ(s->LabelAt(4), "L");
    EXPECT_EQ(s->LabelAt(3), "");
    EXPECT_EQ(s->FindLabel("L"), 4);
    EXPECT_EQ(s->FindLabel("l"), -1);
}

}  // namespace
