// Tables exchanged with dBase readers and writers that were not written
// here: shapelib's dbfdump, dbfcreate and dbfadd, and python3-dbfread.
#include <cstdio>

#include <gtest/gtest.h>

#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/foundation/dbf/dbf_test_util.h"
#include "tests/support/command_output.h"

using namespace platform::literals;
using namespace dbftest;
using platform::Variant;

namespace {

// Standard output of a shell command, with "<exit N>" after it when it failed.
std::string RunCommand(const std::string& command) { return testsupport::RunCommand(command).Output; }

const std::string kDom{"Дом"_cp1251};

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

namespace {

// Record i of the long-field tables: 300 characters that differ at both ends.
std::string LongText(int i) { return std::string(1, char('a' + i)) + std::string(298, '-') + char('A' + i); }

}  // namespace

// A C field of 300 has the length's high byte in the decimals byte. dbfread
// takes it as part of the width; shapelib takes a text field's width from
// the low byte alone (44 here) but finds every record by the header's
// record length.
TEST(Interop, LongTextFieldsWrittenByTheEngine) {
    TempFolder t;
    DBFLogFlag = false;
    CreateBase(t / "l", MakeFields({{"LONG", 'C', 300, 0}, {"NUM", 'N', 5, 0}}), false);
    {
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "l", "rw", okOnce, true, true));
        for (int i = 0; i < 3; ++i) {
            d.Append(true);
            d.SetFieldByName("LONG", Variant::FromString(LongText(i)));
            d.SetFieldByName("NUM", Variant::FromInt(i + 1));
            ASSERT_TRUE(d.WriteCurrent(true, false));
        }
        ASSERT_TRUE(d.Close());
    }
    Spit(t / "read.py",
         "import sys, dbfread\n"
         "t = dbfread.DBF(sys.argv[1])\n"
         "print([(f.name, f.type, f.length) for f in t.fields])\n"
         "for r in t:\n"
         "    print(r['LONG'], r['NUM'])\n");
    std::string rows = "[('LONG', 'C', 300), ('NUM', 'N', 5)]\n";
    for (int i = 0; i < 3; ++i) rows += LongText(i) + " " + std::to_string(i + 1) + "\n";
    EXPECT_EQ(RunCommand("/usr/bin/python3 " + t / "read.py" + " " + t / "l.dbf"), rows);

    const std::string dump = RunCommand("dbfdump -r -m " + t / "l.dbf");
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(dump.find("Record: " + std::to_string(i) + "\nLONG: " + LongText(i).substr(0, 44) + "\n"),
                  std::string::npos)
            << dump;
}

// No tool at hand writes a text field above 255 (dbfcreate stops there), so
// the long table is laid out byte by byte by a script and checked by dbfread
// before the engine reads it; shapelib's widest text field follows.
TEST(Interop, LongTextFieldsWrittenElsewhere) {
    TempFolder t;
    Spit(t / "make.py",
         "import sys, struct, dbfread\n"
         "rows = [(chr(97 + i) + '-' * 298 + chr(65 + i), i + 1) for i in range(3)]\n"
         "head = struct.pack('<BBBBIHH20x', 3, 126, 6, 28, len(rows), 97, 306)\n"
         "head = head[:31] + b'\\n'\n"
         "def desc(name, kind, low, high):\n"
         "    return name.ljust(11, b'\\0') + kind + b'    ' + bytes([low, high]) + b' ' * 13 + b'\\n'\n"
         "body = desc(b'LONG', b'C', 300 % 256, 300 // 256) + desc(b'NUM', b'N', 5, 0) + b'\\r'\n"
         "recs = b''.join(b' ' + s.encode() + str(n).rjust(5).encode() for s, n in rows)\n"
         "open(sys.argv[1], 'wb').write(head + body + recs + b'\\x1a')\n"
         "print([(r['LONG'], r['NUM']) for r in dbfread.DBF(sys.argv[1])] == rows)\n");
    ASSERT_EQ(RunCommand("/usr/bin/python3 " + t / "make.py" + " " + t / "p.dbf"), "True\n");
    {
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "p", "r", okOnce, true, true)) << d.ErrorText();
        EXPECT_EQ(d.ErrorText(), "");
        EXPECT_EQ(FieldLength(d.GetFields().Items[0]), 300);
        int i = 0;
        for (d.First(true); !d.Eof(); d.Next(true), ++i) {
            EXPECT_EQ(d.GetFieldByName("LONG").StringValue(), LongText(i)) << i;
            EXPECT_TRUE(d.GetFieldByName("NUM") == Variant::FromDouble(i + 1)) << i;
        }
        EXPECT_EQ(i, 3);
    }

    const std::string base = t / "shp";
    const std::string widest(255, 'w');
    ASSERT_EQ(RunCommand("dbfcreate " + base + " -s LONG 255 -n NUM 5 0"), "");
    ASSERT_EQ(RunCommand("dbfadd " + base + " " + widest + " 7"), "");
    TDBF_Data d;
    ASSERT_TRUE(d.Open(base, "r", okOnce, true, true)) << d.ErrorText();
    EXPECT_EQ(FieldLength(d.GetFields().Items[0]), 255);
    EXPECT_EQ(d.GetFieldByName("LONG").StringValue(), widest);
    EXPECT_TRUE(d.GetFieldByName("NUM") == Variant::FromDouble(7));
}
