// Tables written by scripts, read back by dBase readers that were not
// written here: shapelib's dbfdump, python3-dbfread and python3-dbf; and
// tables those programs wrote, read by scripts. The script program itself
// runs the scripts, so a table it leaves open when a run fails is closed by
// the program's end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/locale/cp1251_literal.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"
#include "tests/support/file_bytes.h"

using namespace platform::literals;

namespace {

using testsupport::TempFolder;

std::string RunCommand(const std::string& command) { return testsupport::RunCommand(command).Output; }

const std::string kDom1251{"Дом"_cp1251};
const std::string kDomUtf8 = "Дом";
const std::string kLong = std::string(290, 'x') + "end";

// Runs TEXT (code page 1251) with the script program in FOLDER.
std::string RunScript(const TempFolder& folder, const std::string& text) {
    std::ofstream(folder / "t.script", std::ios::binary) << text;
    return RunCommand("cd " + folder.Path() + " && " SCRIPT_BINARY " t.script </dev/null >/dev/null 2>&1; echo $?");
}

// a: 866 texts, a long text field, and a record appended by a run that
// fails while a global still holds the table; w: 1251 texts.
void WriteTables(const TempFolder& folder) {
    EXPECT_EQ(RunScript(folder,
                        "DBF.Create('a', ['NAME' :> 'C,10', 'SUM' :> 'N,8,2', 'LONG' :> 'C,300']);"
                        "db = DBF('a'); db.Insert.Line('" + kDom1251 + "', 1.5, '" + kLong + "');"
                        "db.Insert.Line('abc', -2, 'short'); db.Close;"
                        "DBF.Create('w', ['NAME' :> 'C,6']); w = DBF('w'); w.StrType = 0;"
                        "w.Insert.Line('" + kDom1251 + "'); w.Close;"
                        "$g = DBF('a'); $g.Insert.Line('left', 3, 'open'); DBF.Delete('none');"),
              "1\n");
}

TEST(DbfObjectsInterop, ScriptTablesReadByDbfdump) {
    TempFolder t;
    WriteTables(t);
    // shapelib takes a text field's width from the length's low byte (44
    // for 300) but finds every record by the header's record length, so
    // the fields after the long one and the records after the first read
    // right.
    auto cut = [](const std::string& text) { return (text + std::string(44, ' ')).substr(0, 44); };
    EXPECT_EQ(RunCommand("cd " + t.Path() + " && dbfdump -h -m a.dbf"),
              "Field 0: Type=C/String, Title=`NAME', Width=10, Decimals=0\n"
              "Field 1: Type=N/Double, Title=`SUM', Width=8, Decimals=2\n"
              "Field 2: Type=C/String, Title=`LONG', Width=44, Decimals=0\n"
              "\n"
              "Record: 0\n"
              "NAME: \x84\xAE\xAC       \n"
              "SUM:     1.50\n"
              "LONG: " + cut(kLong) + "\n"
              "\n"
              "Record: 1\n"
              "NAME: abc       \n"
              "SUM:    -2.00\n"
              "LONG: " + cut("short") + "\n"
              "\n"
              "Record: 2\n"
              "NAME: left      \n"
              "SUM:     3.00\n"
              "LONG: " + cut("open") + "\n"
              "\n");
    EXPECT_EQ(RunCommand("cd " + t.Path() + " && dbfdump -m w.dbf"), "\nRecord: 0\nNAME: " + kDom1251 + "   \n\n");
}

TEST(DbfObjectsInterop, ScriptTablesReadByDbfread) {
    TempFolder t;
    WriteTables(t);
    std::ofstream(t / "read.py") << "import sys, dbfread\n"
                                    "for name, cp in (('a', 'cp866'), ('w', 'cp1251')):\n"
                                    "    for r in dbfread.DBF(name + '.dbf', encoding=cp):\n"
                                    "        print(repr(list(r.values())))\n";
    EXPECT_EQ(RunCommand("cd " + t.Path() + " && PYTHONIOENCODING=utf-8 /usr/bin/python3 read.py"),
              "['" + kDomUtf8 + "', 1.5, '" + kLong + "']\n"
              "['abc', -2.0, 'short']\n"
              "['left', 3.0, 'open']\n"
              "['" + kDomUtf8 + "']\n");
}

// What copies, F fields and the sign "№" leave in the files: CopyData of
// memos (each record its own memo, none where the source had none),
// InsertRec of a table kept in 1251 (fixtures/make_fixtures.sh), an F field
// and "№" in an 866 table.
TEST(DbfObjectsInterop, CopiesAndNumbersReadByDbfread) {
    TempFolder t;
    const std::string fixtures = std::string(PROJECT_SOURCE_DIR) + "/tests/libs/dbf_objects/fixtures/";
    for (const char* file : {"cp1251.dbf", "cp1251.dbt"}) std::filesystem::copy_file(fixtures + file, t / file);
    EXPECT_EQ(RunScript(t,
                        "DBF.Create('s', ['NAME' :> 'C,4', 'NOTE' :> 'M']); db = DBF('s');"
                        "db.Insert; db.NAME = 'a'; db.NOTE = 'first'; db.Write;"
                        "db.Insert; db.NAME = 'b'; db.NOTE = 'second'; db.Write; db.Insert; db.NAME = 'c'; db.Write;"
                        "db.Close; DBF.Create('m', ['WHO' :> 'C,4', 'TEXT' :> 'M']);"
                        "DBF.CopyData('s', 'm', ['NAME' :> 'WHO', 'NOTE' :> 'TEXT']);"
                        "DBF.Create('w', ['NAME' :> 'C,20', 'NOTE' :> 'M']); DBF.InsertRec('cp1251', 'w');"
                        "DBF.Create('f', ['X' :> 'F,10,3', 'NAME' :> 'C,4']); g = DBF('f.dbf');"
                        "g.Insert.Line(0.125, '" + std::string("№1"_cp1251) + "'); g.Close;"),
              "0\n");
    std::ofstream(t / "read.py") << "import dbfread\n"
                                    "for name, cp in (('m', 'cp866'), ('w', 'cp1251'), ('f', 'cp866')):\n"
                                    "    t = dbfread.DBF(name + '.dbf', encoding=cp)\n"
                                    "    print([(f.name, f.decimal_count) for f in t.fields if f.type == 'F'])\n"
                                    "    for r in t:\n"
                                    "        print(repr(list(r.values())))\n";
    EXPECT_EQ(RunCommand("cd " + t.Path() + " && PYTHONIOENCODING=utf-8 /usr/bin/python3 read.py"),
              "[]\n['a', 'first']\n['b', 'second']\n['c', None]\n"
              "[]\n['Иванов Пётр', 'Записка №1']\n['Ёлкина Юлия', None]\n"
              "[('X', 3)]\n[0.125, '№1']\n");
    EXPECT_EQ(RunCommand("cd " + t.Path() + " && dbfdump -h f.dbf"),
              "Field 0: Type=F/Double, Title=`X', Width=10, Decimals=3\n"
              "Field 1: Type=C/String, Title=`NAME', Width=4, Decimals=0\n"
              "         X NAME \n"
              "     0.125 \xFC" "1   \n");
}

// Runs TEXT (code page 1251) with the script program in FOLDER: what it
// writes on standard output (866), then "|", a line end and what it writes
// on standard error.
std::string ScriptOutput(const TempFolder& folder, const std::string& text) {
    std::ofstream(folder / "t.script", std::ios::binary) << text;
    return RunCommand("cd " + folder.Path() + " && " SCRIPT_BINARY " t.script </dev/null 2>err.txt; echo '|';"
                      "cat err.txt");
}

void CopyFixture(const TempFolder& folder, const std::string& name, const std::string& as = std::string()) {
    std::filesystem::copy_file(std::string(PROJECT_SOURCE_DIR) + "/tests/libs/dbf_objects/fixtures/" + name,
                               folder / (as.empty() ? name : as));
}

// Runs python3 with SCRIPT in FOLDER, its output in UTF-8.
std::string Python(const TempFolder& folder, const std::string& script) {
    std::ofstream(folder / "read.py") << script;
    return RunCommand("cd " + folder.Path() + " && PYTHONIOENCODING=utf-8 /usr/bin/python3 -W ignore read.py 2>&1");
}

// shapelib's test tables end their field descriptors with 0A, not 0D: the
// header's length says where they end (fixtures/make_fixtures.sh).
TEST(DbfObjectsInterop, DescriptorsEndedOtherwiseEndAtTheHeaderLength) {
    TempFolder t;
    CopyFixture(t, "newline_end.dbf");
    EXPECT_EQ(ScriptOutput(t, "db = DBF('newline_end', 'r'); Output(db.IsOpen, ' ', db.Cols, ' ', db.Rows);"
                              "for (r in db) Output(r.ID, ' ', r.HEIGHT, ' ', r.NAME, '|');"),
              "Programm Run\r\nTrue 3 2\r\n1 12,5 peak    |\r\n2 -3,25 pit     |\r\n\r\n|\n");
    EXPECT_EQ(Python(t, "import dbfread\n"
                        "print([list(r.values()) for r in dbfread.DBF('newline_end.dbf')])\n"),
              "[[1, 12.5, 'peak'], [2, -3.25, 'pit']]\n");
    EXPECT_EQ(RunCommand("cd " + t.Path() + " && dbfdump newline_end.dbf"),
              "    ID     HEIGHT NAME     \n"
              "     1     12.500 peak     \n"
              "     2     -3.250 pit      \n");

    // A table still refused for its header (a record length short of its
    // fields) says why once, on standard error, and reads as not open; the
    // record written to it is lost, and the run says so at its end.
    std::string bad = ReadFileBytes(t / "newline_end.dbf");
    bad[10] = 5;
    std::ofstream(t / "bad.dbf", std::ios::binary) << bad;
    EXPECT_EQ(ScriptOutput(t, "db = DBF('bad'); Output(db.IsOpen, ' ', db.Rows, ' ', db.ID); db.Insert.Line(1);"),
              "Programm Run\r\nFalse 0 Null\r\n\r\n|\n"
              "Table file bad.dbf is damaged: its record length 5 does not hold the fields (25 bytes)\r\n"
              "1 record written to a table that is not open was lost: Table file bad.dbf is damaged: "
              "its record length 5 does not hold the fields (25 bytes)\r\n");
}

// F fields without decimals hold whole numbers, as LibreOffice, dbfdump and
// the dbf package read them; tables with every digit in them, as written
// before, still read so (fixtures/make_fixtures.sh).
TEST(DbfObjectsInterop, FloatFieldsWithoutDecimalsReadAlikeEverywhere) {
    TempFolder t;
    CopyFixture(t, "old_floats.dbf");
    EXPECT_EQ(ScriptOutput(t, "DBF.Create('f', ['A' :> 'F,20', 'B' :> 'F,12,0', 'C' :> 'F,8,2']); db = DBF('f');"
                              "db.Insert.Line(12345.678901, 2.5, 2.5); db.Insert.Line(-0.000001, -2.5, 0.125);"
                              "db.Insert.Line(0.5, 2.4999, -7); db.Close;"
                              "for (r in DBF('f')) Output(r.A, ' ', r.B, ' ', r.C);"
                              "for (r in DBF('old_floats')) Output(r.X, ' ', r.Y);"),
              "Programm Run\r\n12346 3 2,5\r\n0 -3 0,13\r\n1 2 -7\r\n12345,678901 2,5\r\n-1E-6 7\r\n\r\n|\n");
    EXPECT_EQ(Python(t, "import dbf, dbfread\n"
                        "print([list(r.values()) for r in dbfread.DBF('f.dbf')])\n"
                        "with dbf.Table('f.dbf') as table:\n"
                        "    print([list(r) for r in table])\n"),
              "[[12346.0, 3.0, 2.5], [0.0, -3.0, 0.13], [1.0, 2.0, -7.0]]\n"
              "[[12346, 3, 2.5], [0, -3, 0.13], [1, 2, -7.0]]\n");
    EXPECT_EQ(RunCommand("cd " + t.Path() + " && dbfdump f.dbf"),
              "                   A            B        C \n"
              "               12346            3     2.50 \n"
              "                   0           -3     0.13 \n"
              "                   1            2    -7.00 \n");
}

// Memos end with two 1A bytes: the dbf package reads up to both, and would
// read one memo on into the next after a single one.
TEST(DbfObjectsInterop, MemosEndAsDbaseEndsThem) {
    TempFolder t;
    EXPECT_EQ(ScriptOutput(t, "DBF.Create('m', ['NOTE' :> 'M']); db = DBF('m'); db.Insert.Line('first memo');"
                              "db.Insert.Line('" + std::string("второй"_cp1251) + "'); db.Close;"),
              "Programm Run\r\n\r\n|\n");
    EXPECT_EQ(ReadFileBytes(t / "m.dbt").substr(512, 12), "first memo\x1A\x1A");
    EXPECT_EQ(Python(t, "import dbf\n"
                        "with dbf.Table('m.dbf', codepage='cp866') as table:\n"
                        "    print([r[0] for r in table])\n"),
              "['first memo', 'второй']\n");
}

// A table marked 1251 (written by python3-dbf, fixtures/make_fixtures.sh)
// copied into one made by DBF.Create, which has no mark and so holds 866:
// its texts and memos read back as they read from the source.
TEST(DbfObjectsInterop, CopiesConvertBetweenMarkedCodePages) {
    TempFolder t;
    CopyFixture(t, "marked1251.dbf");
    CopyFixture(t, "marked1251.dbt");
    EXPECT_EQ(ScriptOutput(t, "DBF.Create('c', ['WHO' :> 'C,10', 'TEXT' :> 'M']);"
                              "DBF.CopyData('marked1251', 'c', ['NAME' :> 'WHO', 'NOTE' :> 'TEXT']);"
                              "s = DBF('marked1251', 'r'); c = DBF('c', 'r');"
                              "for (r in s) { c.Position = s.Position; Output(s.NAME == c.WHO,"
                              "s.NOTE.Trim == c.TEXT.Trim, ' ', c.WHO.Trim, ' ', c.TEXT.Trim); }"),
              "Programm Run\r\nTrueTrue \x8F\xE0\xA8\xA2\xA5\xE2 \x87\xA0\xAF\xA8\xE1\xAA\xA0 \xFC" "1\r\n"
              "TrueTrue \xF0\xAB\xAA\xA0 \r\n\r\n|\n");
    EXPECT_EQ(Python(t, "import dbfread\n"
                        "print([list(r.values()) for r in dbfread.DBF('c.dbf', encoding='cp866')])\n"),
              "[['Привет', 'Записка №1'], ['Ёлка', None]]\n");
}

void CopyExample(const TempFolder& folder, const std::string& name) {
    std::filesystem::copy_file(std::string(PROJECT_SOURCE_DIR) + "/examples/" + name, folder / name);
}

// The bundled enterprise table is what its generator makes (but for the
// date in the header), and the example over it lists, appends, sums and
// copies as it says.
TEST(DbfObjectsInterop, TheEnterpriseExample) {
    TempFolder t;
    CopyExample(t, "make_enterprises.script");
    EXPECT_EQ(RunCommand("cd " + t.Path() + " && " SCRIPT_BINARY " make_enterprises.script >/dev/null; echo $?"),
              "0\n");
    std::string made = ReadFileBytes(t / "enterprises.dbf");
    std::string bundled = ReadFileBytes(std::string(PROJECT_SOURCE_DIR) + "/examples/enterprises.dbf");
    ASSERT_GT(made.size(), 4u);
    ASSERT_EQ(made.size(), bundled.size());
    EXPECT_EQ(made.replace(1, 3, "ymd"), bundled.replace(1, 3, "ymd"));

    TempFolder run;
    CopyExample(run, "enterprises.dbf");
    CopyExample(run, "enterprises.script");
    const std::string out = RunCommand("cd " + run.Path() + " && " SCRIPT_BINARY " enterprises.script");
    // "Работников всего: 956" and "... 600" in code page 866.
    EXPECT_NE(out.find("\x90\xA0\xA1\xAE\xE2\xAD\xA8\xAA\xAE\xA2 \xA2\xE1\xA5\xA3\xAE: 956\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find(": 600\r\n"), std::string::npos) << out;
    EXPECT_EQ(RunCommand("cd " + run.Path() + " && dbfdump enterprises.dbf | wc -l; dbfdump large.dbf | cut -c1-8"),
              "7\n    EKOD\n    1001\n    1003\n    1004\n");
}

}  // namespace
