#include "frontends/quickrun/run_result.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/support/code_pages.h"
#include "tests/support/temp_folder.h"

using namespace platform::literals;

using namespace quickrun;

namespace {

using testsupport::Cp866;

}  // namespace

// From the child's bytes to the file the window writes and the line it
// takes as the workbook.
TEST(RunResult, ResultLogAndWorkbookLine) {
    struct Case {
        std::string output;   // standard output of the child, 866
        std::string log;      // result.log, 1251
        std::string workbook; // the line taken, 1251
    } cases[] = {
        // a script that prints nothing
        {"Programm Run\r\n\r\n", "Programm Run\n\n", "Programm Run"},
        // two lines: LF breaks only, the last line without its LF
        {"Programm Run\r\n" + Cp866("отчёт") + "\r\n" + Cp866("/tmp/Книга.xlsx") + "\r\n\r\n",
         "Programm Run\n" + std::string("отчёт"_cp1251) + "\n" + std::string("/tmp/Книга.xlsx"_cp1251) + "\n\n", std::string("/tmp/Книга.xlsx"_cp1251)},
        // an earlier line that looks like a path does not count
        {"Programm Run\r\n/a.xlsx\r\nlast\r\n\r\n", "Programm Run\n/a.xlsx\nlast\n\n", "last"},
        // blanks are kept, only the LF goes
        {"Programm Run\r\n  b.xlsx \r\n\r\n", "Programm Run\n  b.xlsx \n\n", "  b.xlsx "},
        // an output cut short: fewer than three pieces give no workbook
        {"Programm Run\r\n", "Programm Run\n", ""},
        {"", "", ""},
        // a lone LF or CR inside a line stays where it is
        {"Programm Run\r\na\nb\rc\r\n\r\n", "Programm Run\na\nb\rc\n\n", "a\nb\rc"},
    };
    for (const Case& c : cases) {
        const Ars pieces = OutputPieces(c.output);
        EXPECT_EQ(ResultLogText(pieces), c.log) << c.output;
        EXPECT_EQ(WorkbookLine(pieces), c.workbook) << c.output;
    }
}

TEST(RunResult, ExistingWorkbookNamesOnlyRegularFiles) {
    testsupport::TempFolder t;
    namespace fs = std::filesystem;
    std::ofstream(t / "Book.xlsx") << "x";
    std::ofstream(t / platform::Cp1251ToUtf8(std::string("Отчёт.xlsx"_cp1251))) << "x";
    fs::create_directory(t / "folder.xlsx");
    const std::string book = t / "Book.xlsx";
    struct Case {
        std::string line;
        std::string opened;  // empty: nothing to open
    } cases[] = {
        {t / "Book.xlsx", book},
        {t / "BOOK.XLSX", book},                       // letter case as Windows ignores it
        {t / "./Book.xlsx", book},                      // made plain
        {t / std::string("ОТЧЁТ.xlsx"_cp1251), t / platform::Cp1251ToUtf8(std::string("Отчёт.xlsx"_cp1251))},
        {t / "folder.xlsx", ""},
        {t / "missing.xlsx", ""},
        {"Programm Run", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExistingWorkbook(c.line), c.opened) << c.line;
}
