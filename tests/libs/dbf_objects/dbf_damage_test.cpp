// Damaged tables and odd paths, through script text: tables copied from
// elsewhere whose header or memo file lies, and paths that can name no
// table.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/libs/data_libraries/data_script_fixture.h"
#include "tests/support/command_output.h"

namespace {

namespace fs = std::filesystem;

class DbfDamage : public DataScriptFixture {
protected:
    std::string P(const std::string& name = "t") { return "'" + In(name) + "'"; }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(In(name), std::ios::binary | std::ios::trunc) << bytes;
    }

    std::string Read(const std::string& name) {
        std::ifstream in(In(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

// A 32-byte field descriptor: name, type, length, decimals.
std::string Descriptor(const std::string& name, char type, int length, int decimals) {
    std::string d = name;
    d.resize(11, '\0');
    d += type;
    d += std::string(4, '\0');
    d += static_cast<char>(length);
    d += static_cast<char>(decimals);
    d.resize(32, '\0');
    return d;
}

// A table file with no records: version byte, fields and record length.
std::string TableFile(int version, const std::vector<std::string>& descriptors, int recordLength) {
    const int headerLength = 32 * (static_cast<int>(descriptors.size()) + 1) + 1;
    std::string f = Bytes({version, 26, 1, 1, 0, 0, 0, 0, headerLength & 0xFF, headerLength >> 8, recordLength & 0xFF,
                           recordLength >> 8});
    f.resize(32, '\0');
    for (const std::string& d : descriptors) f += d;
    return f + "\x0D\x1A";
}

TEST_F(DbfDamage, ATextFieldOfLengthZeroInACompactTableHoldsNothing) {
    // Compact: a text field of no bytes, then a whole number of 4 bytes.
    Write("t.dbf", TableFile(0x7F, {Descriptor("A", 'C', 0, 0), Descriptor("N", 'I', 4, 0)}, 5));
    EXPECT_EQ(Run("db = DBF(" + P() + "); db.Insert.Line('a', 7); db.Insert.Line('', 8); db.A = 'x';"
                  "Output(db.IsOpen, db.Rows, '|', db.A, '|', db.N); db.Close;"
                  "s = '-'; for (r in DBF(" + P() + ")) s = s + r.A + r.N; Output(s);"),
              "True2||8\n-78\n");
}

TEST_F(DbfDamage, ATableRefusedOnOpeningReadsAsEmpty) {
    const std::string counted = Bytes({0xFF, 0xFF, 0xFF, 0xFF});
    struct Damage {
        const char* what;
        std::string file;
    } cases[] = {
        {"record length 0, 4 billion records", Bytes({3, 26, 12, 16}) + counted + std::string(24, '\0')},
        {"a header cut short", Bytes({3, 26, 12, 16}) + counted + Bytes({65, 0, 11, 0})},
        {"a record length short of the fields",
         TableFile(3, {Descriptor("NAME", 'C', 10, 0)}, 5).replace(4, 4, counted)},
        {"a header length over the descriptors",
         TableFile(3, {Descriptor("NAME", 'C', 10, 0)}, 11).replace(4, 4, counted).replace(8, 2, Bytes({33, 0}))},
    };
    for (const Damage& c : cases) {
        Write("t.dbf", c.file + std::string(64, ' '));
        // Every row of the view is a record: none.
        EXPECT_EQ(Run("db = DBF(" + P() + ", 'r'); Output(db.IsOpen, db.Rows, db.Size, db.Cols, '|', db, '|', db.Low,"
                      "db.High); Output(db()); db.Last; db.Insert.Line('x'); Output(db.Position, db.EOF, db.Rows);"),
                  "False000|DBF(0/0)|00\nBaseDB(0/0,0/0 : DBF(1/0))\n1True0\n")
            << c.what;
        // Records written to it opened for writing are lost, and its Close
        // says why.
        const std::string lost = Error("db = DBF(" + P() + "); db.Insert.Line('x'); db.Close;");
        EXPECT_NE(lost.find("1 record written to a table that is not open was lost: Table file " + In("t.dbf") +
                            " is damaged"),
                  std::string::npos)
            << c.what << lost;
        EXPECT_NE(Error("DBF.PackRec(" + P() + ");").find("is damaged"), std::string::npos) << c.what;
    }
}

TEST_F(DbfDamage, AMemoFileWhoseLastBlockLiesBeyondItsEnd) {
    // The header of the memo file names a last block far past the file's
    // end: the next memo goes at the end, the header says so again, and
    // the memos already there read as before.
    struct Damage {
        const char* what;
        std::string header;
    } cases[] = {
        {"512 MB on", Bytes({0, 0, 0x10, 0})},
        {"the largest block number", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const Damage& c : cases) {
            Run("DBF.Create(" + P() + ", ['NOTE' :> 'M']); db = DBF(" + P() + ");"
                "db.Insert; db.NOTE = 'first'; db.Write; db.Close;");
            std::string memo = Read("t.dbt");
            const std::size_t before = memo.size();
            Write("t.dbt", memo.replace(0, 4, c.header));
            EXPECT_EQ(Run("db = DBF(" + P() + "); db.Insert; db.NOTE = 'second'; db.Write;"
                          "b = db.MemoWrite(0, 'third'); Output(db.NOTE, '|', db.MemoRead(b), '|', db.MemoRead(2000000));"
                          "db.Position = 1; db.Read; Output(db.NOTE);"),
                      "second|third|\nfirst\n")
                << c.what;
            memo = Read("t.dbt");
            EXPECT_LE(memo.size(), before + 2 * 512) << c.what;
            EXPECT_EQ(memo.substr(0, 4), Bytes({3, 0, 0, 0})) << c.what;
            // A reader not written here finds both records' memos.
            EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"import dbfread; print([r['NOTE'] for r in dbfread.DBF('" +
                                              In("t.dbf") + "')])\"")
                          .Output,
                      "['first', 'second']\n")
                << c.what;
            EXPECT_EQ(Run("Output(DBF.PackMemo(" + P() + ") >= 0, '|', DBF(" + P() + ").NOTE);"), "True|first\n");
    }
}

TEST_F(DbfDamage, APathWithANulByteNamesNoTable) {
    // The system's name of "zz<NUL>.dbf" would be "zz": a file of that name
    // holding a table must be neither read, nor changed, nor deleted.
    Run("DBF.Create(" + P("zz") + ", ['A' :> 'C,1']); db = DBF(" + P("zz") + "); db.Insert.Line('a'); db.Close;");
    fs::copy_file(In("zz.dbf"), In("zz"));
    const std::string zz = Read("zz");
    const std::string nul = "'" + In("zz") + std::string(1, '\0') + "'";
    EXPECT_EQ(Run("db = DBF(" + nul + "); Output(db.IsOpen, db.Rows); db.Close;"), "False0\n");
    EXPECT_NE(Error("db = DBF(" + nul + "); db.Insert.Line('b'); db.Close;").find("was lost: A path with a NUL byte"),
              std::string::npos);

    const std::string fields = "['A' :> 'C,1']";
    const std::string good = P("zz");
    struct Call {
        const char* method;
        std::string args;
    } calls[] = {
        {"PackRec", nul},
        {"PackMemo", nul},
        {"Fields", nul},
        {"Create", nul + ", " + fields},
        {"ReFields", nul + ", " + fields},
        {"InsertRec", good + ", " + nul},
        {"Delete", nul},
        {"ReName", good + ", " + nul},
        {"AsArray", nul + ", 'A', 'A'"},
        {"ReVal", nul + ", 'A', 'z'"},
        {"CopyData", nul + ", " + good + ", ['A' :> 'A']"},
    };
    for (const Call& c : calls) {
        const std::string error = Error("DBF." + std::string(c.method) + "(" + c.args + ");");
        EXPECT_EQ(error.substr(0, error.find('\r')),
                  "DBF." + std::string(c.method) + ": the path " + In("zz") + "\\0 holds a NUL byte and names no table")
            << c.method;
    }
    EXPECT_EQ(Read("zz"), zz);
    EXPECT_EQ(Run("Output(DBF(" + good + ").Rows);"), "1\n");
}

TEST_F(DbfDamage, TheSearchForAFreeTemporaryNameEnds) {
    Run("DBF.Create(" + P() + ", ['A' :> 'C,1']);");
    for (int i = 0; i < 1000; ++i) Write("t_tmp" + (i ? std::to_string(i) : std::string()) + ".dbf", "");
    const std::string error = Error("DBF.PackRec(" + P() + ");");
    EXPECT_NE(error.find("No free name for a temporary table beside " + In("t")), std::string::npos) << error;
    EXPECT_EQ(Run("Output(DBF(" + P() + ").IsOpen);"), "True\n");
}

}  // namespace
