// The main job example end to end: its database made from the bundled SQL
// text as it is (UTF-8) by the sqlite3 tool, as demo.sh makes it, the
// script program run on it beside the bundled enterprise table, and the
// report workbook read back by openpyxl.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::RunCommand;

const std::string kExamples = PROJECT_SOURCE_DIR "/examples/";

// "B3" -> "int:1001" for the cells of the sheet SHEET (UTF-8).
std::map<std::string, std::string> Cells(const std::string& path, const std::string& sheet) {
    const testsupport::CommandResult r =
        RunCommand("/usr/bin/python3 '" PROJECT_SOURCE_DIR "/tests/libs/excel/xlsx_dump.py' '" + path + "' 2>&1");
    EXPECT_TRUE(r.Ok) << r.Output;
    std::map<std::string, std::string> cells;
    const std::string prefix = sheet + "!", suffix = ".value=";
    size_t start = 0;
    while (start < r.Output.size()) {
        size_t end = r.Output.find('\n', start);
        if (end == std::string::npos) end = r.Output.size();
        const std::string line = r.Output.substr(start, end - start);
        const size_t at = line.find(suffix);
        if (line.rfind(prefix, 0) == 0 && at != std::string::npos)
            cells[line.substr(prefix.size(), at - prefix.size())] = line.substr(at + suffix.size());
        start = end + 1;
    }
    return cells;
}

TEST(MainJobExample, JoinsTheQuarterFiguresWithTheEnterpriseTable) {
    testsupport::TempFolder t("vel_main_job");
    for (const char* name : {"main_job.script", "enterprises.dbf"})
        std::filesystem::copy_file(kExamples + name, t / name);
    const testsupport::CommandResult made =
        RunCommand("sqlite3 '" + (t / "main_job.db") + "' < '" + kExamples + "main_job.sql' 2>&1");
    ASSERT_TRUE(made.Ok) << made.Output;

    const testsupport::CommandResult run =
        RunCommand("cd '" + t.Path() + "' && " SCRIPT_BINARY " main_job.script </dev/null");
    ASSERT_TRUE(run.Ok) << run.Output;
    // "... 5 предприятий, выручка 87349 тыс. руб." in code page 866.
    EXPECT_NE(run.Output.find(": 5 \xAF\xE0\xA5\xA4\xAF\xE0\xA8\xEF\xE2\xA8\xA9, \xA2\xEB\xE0\xE3\xE7\xAA\xA0 87349 "),
              std::string::npos)
        << run.Output;

    std::map<std::string, std::string> cells = Cells(t / "main_job.xlsx", "4 квартал 2024");
    // One enterprise's row: its full name and figures from the database,
    // region and staff from the table, and the average monthly wage
    // 5240.8 thousand / 180 / 3 months; then the totals.
    const std::map<std::string, std::string> expected = {
        {"A5", "int:3"},
        {"B5", "int:1003"},
        {"C5", "str:Закрытое акционерное общество \"Стройресурс\""},
        {"D5", "str:Центральный"},
        {"E5", "int:180"},
        {"F5", "float:15975.5"},
        {"G5", "float:5240.8"},
        {"H5", "int:9705"},
        {"C7", "str:Индивидуальный предприниматель Петров Семён Ильич"},
        {"D7", "str:Озёрный"},
        {"D8", "str:Итого"},
        {"E8", "int:899"},
        {"F8", "int:87349"},
        {"G8", "float:26659.5"},
        {"H8", "int:9885"},
    };
    for (const auto& [cell, value] : expected) EXPECT_EQ(cells[cell], value) << cell;
    EXPECT_EQ(cells.count("A9") + cells.count("D9"), 0u) << "no row past the total";
}

// A period the database holds no figures for: the job says so and leaves no
// workbook, where its loop over the empty result once ran with Null and
// stopped on a code missing from the directory, leaving an empty workbook.
TEST(MainJobExample, SaysSoWhenThePeriodHasNoFigures) {
    testsupport::TempFolder t("vel_main_job_empty");
    for (const char* name : {"main_job.script", "enterprises.dbf"})
        std::filesystem::copy_file(kExamples + name, t / name);
    const testsupport::CommandResult made =
        RunCommand("sqlite3 '" + (t / "main_job.db") + "' < '" + kExamples + "main_job.sql' && sqlite3 '" +
                   (t / "main_job.db") + "' 'DELETE FROM figures WHERE year = 2024 AND quarter = 4' 2>&1");
    ASSERT_TRUE(made.Ok) << made.Output;

    const testsupport::CommandResult run =
        RunCommand("cd '" + t.Path() + "' && " SCRIPT_BINARY " main_job.script </dev/null");
    ASSERT_TRUE(run.Ok) << run.Output;
    // "Нет данных за 4 квартал 2024 года" in code page 866.
    EXPECT_NE(run.Output.find("\x8D\xA5\xE2 \xA4\xA0\xAD\xAD\xEB\xE5 \xA7\xA0 4 \xAA\xA2\xA0\xE0\xE2\xA0\xAB 2024 "
                              "\xA3\xAE\xA4\xA0"),
              std::string::npos)
        << run.Output;
    EXPECT_FALSE(std::filesystem::exists(t / "main_job.xlsx")) << run.Output;
}

// A query that fails leaves ODBC.Result -1 and no rows or only some: the
// job fails with its error on standard error and leaves no workbook. Here a
// row fails while the result is read (an integer overflow in a view).
TEST(MainJobExample, FailsWhenItsQueryFails) {
    testsupport::TempFolder t("vel_main_job_failed");
    for (const char* name : {"main_job.script", "enterprises.dbf"})
        std::filesystem::copy_file(kExamples + name, t / name);
    const testsupport::CommandResult made = RunCommand(
        "sqlite3 '" + (t / "main_job.db") + "' < '" + kExamples + "main_job.sql' && sqlite3 '" + (t / "main_job.db") +
        "' 'ALTER TABLE figures RENAME TO stored; CREATE VIEW figures AS SELECT ekod, year, quarter,"
        " CASE WHEN ekod = 1004 THEN abs(-9223372036854775807 - 1) ELSE revenue END AS revenue, wages FROM stored' 2>&1");
    ASSERT_TRUE(made.Ok) << made.Output;

    const testsupport::CommandResult run = RunCommand(
        "cd '" + t.Path() + "' && " SCRIPT_BINARY " main_job.script </dev/null 2>stderr.txt; echo \" exit $?\"");
    // "Запрос к базе main_job.db не выполнен или прерван: ODBC.Result -1" in code page 866.
    EXPECT_EQ(run.Output, "Programm Run\r\n\x87\xA0\xAF\xE0\xAE\xE1 \xAA \xA1\xA0\xA7\xA5 main_job.db \xAD\xA5 "
                          "\xA2\xEB\xAF\xAE\xAB\xAD\xA5\xAD \xA8\xAB\xA8 \xAF\xE0\xA5\xE0\xA2\xA0\xAD: ODBC.Result -1\r\n"
                          "\r\n exit 1\n");
    const testsupport::CommandResult err = RunCommand("head -1 '" + (t / "stderr.txt") + "'");
    EXPECT_EQ(err.Output, "ERROR: undefined label main_job_query_failed\r\n");
    EXPECT_FALSE(std::filesystem::exists(t / "main_job.xlsx"));
}

}  // namespace
