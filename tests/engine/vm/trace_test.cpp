#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/vm/vm_fixture.h"

namespace {

using vmtest::MachineTest;
using vmtest::TempFolder;

class TraceTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        Trace().SetFolder(folder.Path());
        Trace().SetEnabled(true);
        Trace().Start();
    }
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    TempFolder folder;
};

TEST_F(TraceTest, EntriesDumpTheRegisterFileBeforeEveryInstruction) {
    RunText("x = Probe(\"a\");");
    Trace().Close();
    const std::string log = folder.Read("resultTestRunVar.log");
    // 0 OpVariable x, 1 OpAssign, 2 OpVariable Probe, 3 OpParen, 4 OpString "a",
    // 5 OpClose, 6 OpStatementEnd 1, 7 OpHalt
    const std::string first =
        "runs in\r\n"
        "   -------------------\r\n"
        "   Local: {<-1/0:False> }\r\n"
        "   Global: {<-1/0:False> }\r\n"
        "   -> registres\r\n"
        "   ResA:  nil\r\n"
        "   ResZ:  nil\r\n"
        "   R1:  nil\r\n"
        "   R2:  nil\r\n"
        "   R3:  nil\r\n"
        "   R4:  nil\r\n"
        "   Par: \r\n"
        "   resP: \r\n"
        "   String Flags: 000\r\n"
        "   Operator Flags: 00 00\r\n"
        "   Register Flag: 0\r\n"
        "   \r\n"
        "   -> eip: 0; com: 03; textCom: [[ x ]]; str: x\r\n"
        "   -------------------\r\n";
    EXPECT_EQ(log.substr(0, first.size()), first);
    // inside the argument's level, after the string was loaded
    const std::string nested =
        "      -------------------\r\n"
        "      Local: {<0/1:False> x => Nil:[ Null ]; }\r\n"
        "      Global: {<-1/0:False> }\r\n"
        "      -> registres\r\n"
        "      ResA:  nil\r\n"
        "      ResZ:  nil\r\n"
        "      R1: \"a\" ;@del: TRUE\r\n"
        "      R2:  nil\r\n"
        "      R3:  nil\r\n"
        "      R4:  nil\r\n"
        "      Par: \r\n"
        "      resP: \r\n"
        "      String Flags: 010\r\n"
        "      Operator Flags: 00 00\r\n"
        "      Register Flag: 1\r\n"
        "      \r\n"
        "      -> eip: 5; com: 0F; textCom: [[  _])_  ]]; str: \x01\r\n"
        "      ~=result@= : a\r\n";
    EXPECT_NE(log.find(nested), std::string::npos) << log;
    // the calling level, after the argument
    const std::string afterArgument =
        "   ResA:  nil\r\n"
        "   ResZ: Null ;@del: FALSE\r\n"
        "   R1: System.<Probe> ;@del: TRUE\r\n"
        "   R2:  nil\r\n"
        "   R3:  nil\r\n"
        "   R4:  nil\r\n"
        "   Par: \r\n"
        "     0: a ;@del: TRUE\r\n"
        "   resP: \r\n"
        "   String Flags: 000\r\n"
        "   Operator Flags: 10 00\r\n"
        "   Register Flag: 1\r\n"
        "   \r\n"
        "   -> eip: 6; com: 00; textCom: [[ ; ]]; str: 1\r\n";
    EXPECT_NE(log.find(afterArgument), std::string::npos) << log;
    const std::string last = "   ~=result@= : [a]\r\n";
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
    EXPECT_EQ(Count(log, "runs in\r\n"), 2u);
    EXPECT_EQ(Count(log, "-> eip: "), 9u);  // 8 instructions and the argument
}

TEST_F(TraceTest, AFailureIsWrittenOutAtOnce) {
    EXPECT_NE(RunError("x = Fail();"), "");
    const std::string log = folder.Read("resultTestRunVar.log");  // not closed yet
    EXPECT_NE(log.find("\r\n   ERROR!!! probe failed\r\n<  eip: 5; "), std::string::npos) << log;
}

// With the trace on a failed run writes its result: the value of its last
// statement that gave one, as that statement left it. The pending value is
// not copied before a call that cannot reach it, and is before one that can.
TEST_F(TraceTest, AFailedRunWritesItsResultAsItsLastStatementLeftIt) {
    const struct {
        const char* source;
        const char* result;
    } cases[] = {
        {"a = [1]; Probe(1) + 0; Fail(1);", "<0/1:False> 0 => Int:[ 1 ]; "},
        {"a = [1]; p = a.Push; a = a; p(2) + 0; Fail(1);", "<0/1:False> 0 => Int:[ 1 ]; "},
        {"i = 0; a = [1]; while i < 2 do { i += 1; a += i; } Fail(1);",
         "<2/3:False> 0 => Int:[ 1 ]; 1 => Int:[ 1 ]; 2 => Int:[ 2 ]; "},
    };
    for (const auto& c : cases) {
        EXPECT_NE(RunError(c.source), "") << c.source;
        Trace().Flush();
        const std::string log = folder.Read("resultTestRunVar.log");
        const std::size_t at = log.rfind("~=result@= : ");
        ASSERT_NE(at, std::string::npos) << c.source;
        const std::size_t from = at + std::string("~=result@= : ").size();
        EXPECT_EQ(log.substr(from, log.find("\r\n", from) - from), c.result) << c.source;
    }
}

TEST_F(TraceTest, FilesRollOverPastTheirLimit) {
    RunText("i = 0; while i < 300 do i += 1;");
    Trace().Close();
    const std::size_t first = std::filesystem::file_size(folder.File("resultTestRunVar.log"));
    EXPECT_GT(first, TraceLog::kRollOverSize);
    EXPECT_LT(first, TraceLog::kRollOverSize + 2000);  // by less than one entry
    ASSERT_TRUE(folder.Has("resultTestRunVar001.log"));
    EXPECT_EQ(folder.Read("resultTestRunVar001.log").rfind("   -------------------\r\n", 0), 0u);
    EXPECT_FALSE(folder.Has("resultTestRunVar000.log"));
}

// Files of an earlier run, longer than what this run writes, keep nothing
// of their old bytes: neither once written out during the run nor after
// the files are closed, the first file and a roll-over file alike.
TEST_F(TraceTest, RewrittenFilesHoldOnlyTheNewEntries) {
    Trace().Close();
    const std::string old(3 * TraceLog::kRollOverSize, 'x');
    for (const char* name : {"resultTestRunVar.log", "resultTestRunVar001.log"})
        std::ofstream(folder.File(name), std::ios::binary) << old;
    Trace().Start();
    EXPECT_NE(RunError("x = Fail();"), "");  // written out at once
    const std::string during = folder.Read("resultTestRunVar.log");
    EXPECT_EQ(during.rfind("runs in\r\n", 0), 0u);
    EXPECT_EQ(during.find('x', during.size() - 40), std::string::npos) << during.substr(during.size() - 40);
    RunText("i = 0; while i < 300 do i += 1;");
    Trace().Close();
    for (const char* name : {"resultTestRunVar.log", "resultTestRunVar001.log"}) {
        const std::string log = folder.Read(name);
        EXPECT_LT(log.size(), TraceLog::kRollOverSize + 2000) << name;
        EXPECT_EQ(log.find(std::string(8, 'x')), std::string::npos) << name;
        EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << name;
    }
}

// An old file is cut at the end only when fewer bytes were written than
// it kept at the start: with none written, nothing of it is left.
TEST_F(TraceTest, ARewrittenFileWithoutEntriesEndsEmpty) {
    Trace().Close();
    for (std::size_t size : {std::size_t{1}, std::size_t{1000}}) {
        SCOPED_TRACE(size);
        std::ofstream(folder.File("resultTestRunVar.log"), std::ios::binary) << std::string(size, 'x');
        Trace().Start();
        Trace().Close();
        EXPECT_EQ(folder.Read("resultTestRunVar.log"), "");
    }
}

TEST_F(TraceTest, TheNumberWrapsAfter255) {
    Trace().SetNumber(255);
    RunText("i = 0; while i < 200 do i += 1;");
    Trace().Close();
    EXPECT_TRUE(folder.Has("resultTestRunVar000.log"));
    EXPECT_GT(std::filesystem::file_size(folder.File("resultTestRunVar.log")), TraceLog::kRollOverSize);
}

TEST_F(TraceTest, ATraceThatCannotBeWrittenFailsTheRun) {
    Trace().Close();
    Trace().SetFolder(folder.File("missing"));
    const std::string message = RunError("x = 1;");
    EXPECT_EQ(message.rfind("Cannot create the trace log \"" + folder.File("missing") + "/resultTestRunVar.log\": ", 0),
              0u)
        << message;
}

// In memory the entries are the same as in the file; no file is made,
// and a roll-over empties the text as it would start a new file.
TEST_F(TraceTest, TheMemorySinkTakesTheEntriesAndWritesNoFile) {
    RunText("x = Probe(\"a\");");
    Trace().Close();
    const std::string file = folder.Read("resultTestRunVar.log");
    std::filesystem::remove(folder.File("resultTestRunVar.log"));

    Trace().SetSink(TraceLog::Sink::Memory);
    Trace().Start();
    RunText("x = Probe(\"a\");");
    Trace().Flush();
    EXPECT_EQ(Trace().Memory(), file);
    RunText("i = 0; while i < 300 do i += 1;");
    Trace().Flush();
    EXPECT_GT(Trace().Number(), 0);
    EXPECT_LT(Trace().Memory().size(), TraceLog::kRollOverSize + 2000);
    EXPECT_EQ(Trace().Memory().rfind("   -------------------\r\n", 0), 0u);
    Trace().SetSink(TraceLog::Sink::Files);
    EXPECT_EQ(Trace().Memory(), "");
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// Ints(n): an array of the integers 0 to n - 1 under their positions.
_VAR_* Ints(void*, GrafVarArray* args) {
    _VAR_* out = NewArrayVar();
    const int64_t n = args->Get(int64_t{0})->AsInt();
    for (int64_t i = 0; i < n; ++i) ArrayItems(out)->Add(std::to_string(i), NewIntVar(i));
    return out;
}

// Entries holding a large array: written into their reserved room (up to
// 64 KB), handed on in pieces with the dump kept (past 64 KB), and with
// the dump kept by nobody (past the keep limit); the text is the same.
TEST_F(TraceTest, EntriesOfLargeArraysHoldTheirWholeDumps) {
    vmtest::AddSystemFunction("Ints", &Ints);
    for (const int n : {1000, 4000, 13000}) {
        SCOPED_TRACE(n);
        Trace().Start();
        RunText("a = Ints(" + std::to_string(n) + "); b = a; b[0] = 'x';");
        Trace().Close();
        std::string log;
        for (int file = 0; file < 50; ++file) {
            char name[32];
            std::snprintf(name, sizeof name, file ? "resultTestRunVar%03d.log" : "resultTestRunVar.log", file);
            if (folder.Has(name)) log += folder.Read(name);
            std::filesystem::remove(folder.File(name));
        }
        std::string items;
        for (int i = 1; i < n; ++i) items += std::to_string(i) + " => Int:[ " + std::to_string(i) + " ]; ";
        const std::string count = "/" + std::to_string(n) + ":False> ";
        const std::string a = "a => Obj:[ <" + std::to_string(n - 1) + count + "0 => Int:[ 0 ]; " + items + " ]; ";
        const std::string b = "b => Obj:[ <0" + count + "0 => Str:[ x ]; " + items + " ]; }\r\n";
        EXPECT_GE(Count(log, "   Local: {<1/2:False> " + a + "b => Nil:[ Null ]; }\r\n"), 2u);
        EXPECT_GE(Count(log, "   Local: {<1/2:False> " + a + b), 1u);
        EXPECT_EQ(Count(log, "-> eip: "), Count(log, "   -------------------\r\n"));
    }
}

TEST_F(MachineTest, NothingIsWrittenWithTheTraceOff) {
    TempFolder folder;
    Trace().SetFolder(folder.Path());
    RunText("x = 1;");
    EXPECT_FALSE(folder.Has("resultTestRunVar.log"));
}

}  // namespace
