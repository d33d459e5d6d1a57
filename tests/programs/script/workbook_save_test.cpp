// Workbooks saved by real runs of the program `script`: two or three
// processes on one book, a read-only book, and a save killed part way; what a run
// leaves is read back by openpyxl, a program of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "run_script.h"
#include "tests/support/command_output.h"

namespace fs = std::filesystem;

namespace {

// Opens the book Param[2], says so, waits for a line, writes 1..Param[4]
// down column Param[3], saves, closes the book and waits for a line again.
const char kWriteColumn[] =
    "book = Excel(Param[2]);\n"
    "Output('opened');\n"
    "Input('go');\n"
    "for (i = 1, Param[4]) book[Param[3] + i] = i;\n"
    "book.Save;\n"
    "Output('saved');\n"
    "book.Close;\n"
    "Output('closed');\n"
    "Input('end');\n";

// Opens the book Param[2], puts Param[3] into A1 and saves it.
const char kPutA1[] = "book = Excel(Param[2]);\nbook['A1'] = Param[3];\nbook.Save;\nOutput('saved');\n";

// Opens the book Param[2], puts Param[3] into A1, says so and waits for a
// line; then saves it, or with Param[4] saves it under that name, changes
// A2 and saves again.
const char kEditThenSave[] =
    "book = Excel(Param[2]);\nbook['A1'] = Param[3];\nOutput('opened');\nInput('go');\nbook.Save;\nOutput('saved');\n";
const char kEditThenSaveAs[] =
    "book = Excel(Param[2]);\nbook['A1'] = Param[3];\nOutput('opened');\nInput('go');\nbook.SaveAs(Param[4]);\n"
    "book['A2'] = 'more';\nbook.Save;\nOutput('saved');\n";

const std::string kSheet1 = "Лист1";

class WorkbookSaves : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFileBytes(dir_ / "wcol.script", kWriteColumn);
        WriteFileBytes(dir_ / "a1.script", kPutA1);
        WriteFileBytes(dir_ / "edit.script", kEditThenSave);
        WriteFileBytes(dir_ / "editas.script", kEditThenSaveAs);
    }

    StartedProgram Start(const std::vector<std::string>& args, const std::string& errName) {
        return StartProgram(exe_.string(), args, dir_, Stdin::Pipe, Stdout::Pipe, errName);
    }
    ScriptRun Run(const std::vector<std::string>& args, const std::string& input = std::string()) {
        return RunProgram(exe_.string(), args, dir_, Stdin::Pipe, input);
    }
    std::string Log() const { return ReadFileBytes(dir_ / "ErrorScript.log"); }
    // The names in the folder that begin with NAME.
    std::vector<std::string> FilesOf(const std::string& name) const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string n = e.path().filename().string();
            if (n.compare(0, name.size(), name) == 0) found.push_back(n);
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    // The cells as openpyxl reads them, one "Sheet!A1=type:value" line each.
    static std::string Cells(const fs::path& book) {
        const testsupport::CommandResult r = testsupport::RunCommand(
            "/usr/bin/python3 '" PROJECT_SOURCE_DIR "/tests/platform/xlsx/openpyxl_cells.py' '" +
            book.string() + "' 2>&1");
        EXPECT_TRUE(r.Ok) << r.Output;
        return r.Output;
    }
    // The line of the cell COL ROW holding the number ROW.
    static std::string Cell(const std::string& col, int row) {
        return kSheet1 + "!" + col + std::to_string(row) + "=int:" + std::to_string(row) + "\n";
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    ProgramCopy copy_{SCRIPT_BINARY, "workbook_saves"};
    const fs::path& dir_ = copy_.Dir();
    const fs::path& exe_ = copy_.Exe();
};

TEST_F(WorkbookSaves, ABookOpenInOneProcessIsReadButNotSavedOverByAnother) {
    StartedProgram holder = Start({"wcol.script", "shared.xlsx", "A", "1000"}, ".holder.err");
    ASSERT_TRUE(Has(holder.ReadUntil("opened"), "opened"));

    const ScriptRun other = Run({"wcol.script", "shared.xlsx", "B", "100"}, "\n\n");
    EXPECT_EQ(other.code, 1) << other.out;
    EXPECT_FALSE(Has(other.out, "saved")) << other.out;
    EXPECT_TRUE(Has(Log(), "shared.xlsx") && Has(Log(), "in use")) << Log();

    holder.Send("\n");
    ASSERT_TRUE(Has(holder.ReadUntil("closed"), "closed"));
    // Closed by its holder, whose process still runs, the book saves again.
    fs::remove(dir_ / "ErrorScript.log");
    const ScriptRun after = Run({"wcol.script", "shared.xlsx", "B", "100"}, "\n\n");
    EXPECT_EQ(after.code, 0) << Log();
    EXPECT_TRUE(Has(after.out, "saved")) << after.out;
    holder.Send("\n");
    const ScriptRun held = holder.Finish();
    EXPECT_EQ(held.code, 0) << held.err;
    EXPECT_TRUE(Has(held.out, "saved")) << held.out;

    std::string expected;
    for (int i = 1; i <= 1000; ++i) {
        expected += Cell("A", i);
        if (i <= 100) expected += Cell("B", i);
    }
    EXPECT_EQ(Cells(dir_ / "shared.xlsx"), expected);
    EXPECT_EQ(FilesOf("shared.xlsx"), std::vector<std::string>{"shared.xlsx"});
}

// B and C read the book while A holds it; A saves and ends. B's save would
// undo A's: it is refused, with the way to keep the work. C keeps it under
// another name, which is its book's file from then on.
TEST_F(WorkbookSaves, ABookReadWhileHeldIsNeverSavedOverItsHoldersSave) {
    ASSERT_EQ(Run({"a1.script", "shared.xlsx", "old"}).code, 0) << Log();
    StartedProgram a = Start({"edit.script", "shared.xlsx", "A-work"}, ".a.err");
    ASSERT_TRUE(Has(a.ReadUntil("opened"), "opened")) << a.seen;
    StartedProgram b = Start({"edit.script", "shared.xlsx", "B-work"}, ".b.err");
    ASSERT_TRUE(Has(b.ReadUntil("opened"), "opened")) << b.seen;
    StartedProgram c = Start({"editas.script", "shared.xlsx", "C-work", "copy.xlsx"}, ".c.err");
    ASSERT_TRUE(Has(c.ReadUntil("opened"), "opened")) << c.seen;

    a.Send("\n");
    const ScriptRun ra = a.Finish();
    ASSERT_EQ(ra.code, 0) << ra.err;
    const std::string saved = ReadFileBytes(dir_ / "shared.xlsx");

    // A has ended: nobody holds the file any more.
    b.Send("\n");
    const ScriptRun rb = b.Finish();
    EXPECT_EQ(rb.code, 1) << rb.out;
    EXPECT_FALSE(Has(rb.out, "saved")) << rb.out;
    EXPECT_TRUE(Has(rb.err, "shared.xlsx' could not be written: the file was in use when the book was opened; "
                            "to keep this work, save it with SaveAs under another name"))
        << rb.err;
    EXPECT_TRUE(ReadFileBytes(dir_ / "shared.xlsx") == saved) << Cells(dir_ / "shared.xlsx");

    c.Send("\n");
    const ScriptRun rc = c.Finish();
    EXPECT_EQ(rc.code, 0) << rc.err;
    EXPECT_TRUE(Has(rc.out, "saved")) << rc.out;
    EXPECT_EQ(Cells(dir_ / "shared.xlsx"), kSheet1 + "!A1=str:A-work\n");
    EXPECT_EQ(Cells(dir_ / "copy.xlsx"), kSheet1 + "!A1=str:C-work\n" + kSheet1 + "!A2=str:more\n");
    EXPECT_EQ(FilesOf("shared.xlsx"), std::vector<std::string>{"shared.xlsx"});
}

// Two runs start together on one book, each filling a column of its own
// and saving. Whatever the order, a run that ends with 0 has its column
// in the book: the other run's save never silently replaced it.
TEST_F(WorkbookSaves, TwoRunsRacingOnOneBookNeverLoseASave) {
    WriteFileBytes(dir_ / "fill.script",
                   "book = Excel(Param[2]);\nfor (i = 1, 200) book[Param[3] + i] = i;\nbook.Save;\nOutput('saved');\n");
    ASSERT_EQ(Run({"a1.script", "first.xlsx", "old"}).code, 0) << Log();
    int bothSaved = 0, oneRefused = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::copy_file(dir_ / "first.xlsx", dir_ / "race.xlsx", fs::copy_options::overwrite_existing);
        StartedProgram a = Start({"fill.script", "race.xlsx", "B"}, ".a.err");
        StartedProgram b = Start({"fill.script", "race.xlsx", "C"}, ".b.err");
        const ScriptRun ra = a.Finish(), rb = b.Finish();
        const std::string cells = Cells(dir_ / "race.xlsx");
        for (const auto& [run, col] : {std::pair{&ra, "B"}, std::pair{&rb, "C"}}) {
            if (run->code == 0)
                EXPECT_TRUE(Has(cells, Cell(col, 1)) && Has(cells, Cell(col, 200))) << col << "\n" << cells;
            else
                EXPECT_TRUE(run->code == 1 && Has(run->err, "in use")) << col << ": " << run->code << " " << run->err;
        }
        EXPECT_TRUE(ra.code == 0 || rb.code == 0) << ra.err << rb.err;
        (ra.code == 0 && rb.code == 0 ? bothSaved : oneRefused) += 1;
    }
    std::cout << "[ race     ] both saved one after the other: " << bothSaved << ", one refused: " << oneRefused
              << "\n";
}

TEST_F(WorkbookSaves, AReadOnlyBookIsRefusedAndStaysAsItWas) {
    ASSERT_EQ(Run({"a1.script", "ro.xlsx", "old"}).code, 0) << Log();
    ::chmod((dir_ / "ro.xlsx").c_str(), 0444);
    const std::string before = ReadFileBytes(dir_ / "ro.xlsx");
    ASSERT_FALSE(before.empty());

    // Refused by its mode bits, which root itself is held to here.
    ScriptRun r = Run({"a1.script", "ro.xlsx", "new"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Has(Log(), "ro.xlsx") && Has(Log(), "read-only")) << Log();
    EXPECT_EQ(ReadFileBytes(dir_ / "ro.xlsx"), before);

    if (::geteuid() != 0) GTEST_SKIP() << "the unprivileged runs need root to start them";
    // The same as a user whom the system refuses: the read-only book, and a
    // writable book in a folder that user cannot write.
    fs::create_directory(dir_ / "locked");
    fs::copy_file(dir_ / "ro.xlsx", dir_ / "locked/rw.xlsx");
    ::chmod((dir_ / "locked/rw.xlsx").c_str(), 0666);
    ::chmod(dir_.c_str(), 0777);
    struct Case {
        const char* book;
        const char* says;
    } cases[] = {{"ro.xlsx", "read-only"}, {"locked/rw.xlsx", "Permission denied"}};
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind("resultTestRunVar", 0) == 0) fs::remove(e.path());
        fs::remove(dir_ / "ErrorScript.log");
        r = RunProgram("/usr/sbin/runuser", {"-u", "nobody", "--", exe_.string(), "a1.script", c.book, "new"},
                       dir_);
        EXPECT_EQ(r.code, 1) << c.book << ": " << r.out << r.err;
        EXPECT_TRUE(Has(Log(), c.book) && Has(Log(), c.says)) << c.book << ": " << Log();
        EXPECT_EQ(ReadFileBytes(dir_ / c.book), before) << c.book;
    }
    EXPECT_EQ(FilesOf("ro.xlsx"), std::vector<std::string>{"ro.xlsx"});
    EXPECT_EQ(fs::directory_iterator(dir_ / "locked")->path().filename(), "rw.xlsx");
}

TEST_F(WorkbookSaves, TheNextSaveRemovesWhatAKilledSaveLeft) {
    ASSERT_EQ(Run({"a1.script", "k.xlsx", "old"}).code, 0) << Log();
    // A book far larger than the files the run may write: the save is
    // killed while it writes its temporary file.
    WriteFileBytes(dir_ / "big.script", "b = Excel('k.xlsx');\nb['A1:J50000'] = 'x';\nb.Save;\n");
    const ScriptRun killed = RunProgram("/bin/bash", {"-c", "ulimit -c 0; ulimit -f 300; exec \"$0\" \"$@\"",
                                                      exe_.string(), "big.script"},
                                        dir_);
    EXPECT_NE(killed.code, 0);
    const std::vector<std::string> left = FilesOf("k.xlsx");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[1].substr(0, 8), "k.xlsx.~");
    EXPECT_EQ(Cells(dir_ / "k.xlsx"), kSheet1 + "!A1=str:old\n");

    const ScriptRun next = Run({"a1.script", "k.xlsx", "new"});
    EXPECT_EQ(next.code, 0) << Log();
    EXPECT_EQ(FilesOf("k.xlsx"), std::vector<std::string>{"k.xlsx"});
    EXPECT_EQ(Cells(dir_ / "k.xlsx"), kSheet1 + "!A1=str:new\n");
}

}  // namespace
