// Tables exchanged with dBase readers and writers that were not written
// here: shapelib's dbfdump, dbfcreate and dbfadd, and python3-dbfread.
#include <cstdio>

#include <gtest/gtest.h>

#include "platform/locale/codepage.h"
#include "tests/foundation/dbf/dbf_test_util.h"
#include "tests/support/command_output.h"

using namespace dbftest;
using platform::Variant;

namespace {

// Standard output of a shell command, with "<exit N>" after it when it failed.
std::string RunCommand(const std::string& command) { return testsupport::RunCommand(command).Output; }

const std::string kDom = "\xC4\xEE\xEC";  // "Дом" in 1251

// NAME C 10, SUM N 10.2, DAY D, OK L, MEMO M; two live records and a
// deleted one.
void WriteSample(const std::string& base) {
    DBFLogFlag = false;
    CreateBase(base,
               MakeFields({{"NAME", 'C', 10, 0}, {"SUM", 'N', 10, 2}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0},
                           {"MEMO", 'M', 0, 0}}),
               false);
    TDBF_Data d;
    ASSERT_TRUE(d.Open(base, "rw", okOnce, true, true));
    struct Row {
        std::string name;
        double sum;
        double day;
        bool ok;
        std::string memo;
        bool deleted;
    } rows[] = {
        {kDom, 12.5, 41088, true, std::string(600, 'm') + "|end", false},  // 28.06.2012
        {"gone", 1, 36526, false, "", true},
        {"abc", -3, 36526, false, "short", false},  // 01.01.2000
    };
    for (const Row& r : rows) {
        d.Append(true);
        d.SetFieldByName("NAME", Variant::FromString(r.name));
        d.SetFieldByName("SUM", Variant::FromDouble(r.sum));
        d.SetFieldByName("DAY", Variant::FromDate(r.day));
        d.SetFieldByName("OK", Variant::FromBool(r.ok));
        if (!r.memo.empty()) d.SetFieldByName("MEMO", Variant::FromString(r.memo));
        d.SetDeleted(r.deleted);
        ASSERT_TRUE(d.WriteCurrent(true, false));
    }
    ASSERT_TRUE(d.Close());
}

}  // namespace

TEST(Interop, EngineTablesReadByDbfdump) {
    TempFolder t;
    WriteSample(t / "s");
    // Texts in code page 866, numbers as stored, dates as eight digits,
    // memo fields holding their first block; the deleted record marked.
    EXPECT_EQ(RunCommand("dbfdump -h -r -m " + t / "s.dbf"),
              "Field 0: Type=C/String, Title=`NAME', Width=10, Decimals=0\n"
              "Field 1: Type=N/Double, Title=`SUM', Width=10, Decimals=2\n"
              "Field 2: Type=D/Double, Title=`DAY', Width=8, Decimals=0\n"
              "Field 3: Type=L/Double, Title=`OK', Width=1, Decimals=0\n"
              "Field 4: Type=M/String, Title=`MEMO', Width=10, Decimals=0\n"
              "\n"
              "Record: 0\n"
              "NAME: \x84\xAE\xAC       \n"
              "SUM: 12.50     \n"
              "DAY: 20120628\n"
              "OK: T\n"
              "MEMO: 1         \n"
              "\n"
              "Record: 1\n"
              "NAME: gone      \n"
              "SUM: 1.00      \n"
              "DAY: 20000101\n"
              "OK: F\n"
              "MEMO:           \n"
              "(DELETED)\n"
              "Record: 2\n"
              "NAME: abc       \n"
              "SUM: -3.00     \n"
              "DAY: 20000101\n"
              "OK: F\n"
              "MEMO: 3         \n"
              "\n");
}

TEST(Interop, EngineTablesReadByDbfread) {
    TempFolder t;
    WriteSample(t / "s");
    const std::string script =
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp866')\n"
        "for r in t:\n"
        "    print(repr(list(r.items())))\n"
        "print('deleted', [r['NAME'] for r in t.deleted])\n"
        "print(t.dbversion)\n";
    Spit(t / "read.py", script);
    std::string out = RunCommand("PYTHONIOENCODING=utf-8 /usr/bin/python3 " + t / "read.py" + " " + t / "s.dbf");
    const std::string expected =
        "[('NAME', '" + platform::Cp1251ToUtf8(kDom) +
        "'), ('SUM', 12.5), ('DAY', datetime.date(2012, 6, 28)), ('OK', True), ('MEMO', '" +
        std::string(600, 'm') + "|end')]\n"
        "[('NAME', 'abc'), ('SUM', -3.0), ('DAY', datetime.date(2000, 1, 1)), ('OK', False), ('MEMO', 'short')]\n"
        "deleted ['gone']\n"
        "FoxBASE+/dBASE III PLUS, with memo\n";
    EXPECT_EQ(out, expected);
}

TEST(Interop, ShapelibTablesEditedByTheEngine) {
    TempFolder t;
    const std::string base = t / "shp";
    ASSERT_EQ(RunCommand("dbfcreate " + base + " -s NAME 10 -n SUM 10 2"), "");
    ASSERT_EQ(RunCommand("dbfadd " + base + " abc 12.5"), "");
    ASSERT_EQ(RunCommand("dbfadd " + base + " 'x y' -3"), "");
    const std::string before = Slurp(base + ".dbf");

    {
        TDBF_Data d;
        ASSERT_TRUE(d.Open(base, "rw", okOnce, true, true)) << d.ErrorText();
        EXPECT_EQ(d.RecordCount(), 2u);
        EXPECT_EQ(d.GetFieldByName("NAME").StringValue(), "abc       ");
        EXPECT_TRUE(d.GetFieldByName("SUM") == Variant::FromDouble(12.5));
        d.Next(true);
        EXPECT_TRUE(d.GetFieldByName("sum") == Variant::FromDouble(-3));
        d.SetFieldByName("SUM", Variant::FromDouble(7.25));
        ASSERT_TRUE(d.WriteCurrent(true, false));
        d.Append(true);
        d.SetFieldByName("NAME", Variant::FromString("new"));
        d.SetFieldByName("SUM", Variant::FromInt(1));
        ASSERT_TRUE(d.WriteCurrent(true, false));
        ASSERT_TRUE(d.Close());
    }
    const std::string after = Slurp(base + ".dbf");
    // Only the date, the record count and the records changed.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after.substr(8, 0x61 - 8), before.substr(8, 0x61 - 8));
    EXPECT_EQ(uint8_t(after[4]), 3);

    EXPECT_EQ(RunCommand("dbfdump " + base + ".dbf"),
              "NAME              SUM \n"
              "abc             12.50 \n"
              "x y              7.25 \n"
              "new              1.00 \n");
}
