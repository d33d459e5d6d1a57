// Tables written by scripts, read back by dBase readers that were not
// written here: shapelib's dbfdump and python3-dbfread. The script program
// itself runs the scripts, so a table it leaves open when a run fails is
// closed by the program's end.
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
