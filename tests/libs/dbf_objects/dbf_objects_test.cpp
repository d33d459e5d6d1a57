// dBase tables and the DBF creator, through script text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/libs/data_libraries/data_script_fixture.h"

namespace {

// Test fixture for dBase tables driven by script text; Run, Error and In come from
// DataScriptFixture, and the helpers here only build script text around the table path.
class DbfObjects : public DataScriptFixture {
protected:
    // Wraps In(NAME) in single quotes so the table's path drops into script text as a string
    // literal; the default 's' is the table that MakeTable and Dump use.
    std::string P(const std::string& name = "s") { return "'" + In(name) + "'"; }
    // NAME C 10, SUM N 10.2, QTY N 5 with (a, 1, 10), (b, 2, 20), (c, 3, 30),
    // closed again.
    void MakeTable(const std::string& name = "s") {
        // Opens the table just made and closes it again, so each later Run reopens it from disk;
        // Insert.Line fills fields in order, so a record of 'a', 1, 10 has NAME a, SUM 1 and QTY
        // 10.
        Run("DBF.Create(" + P(name) + ", ['NAME' :> 'C,10', 'SUM' :> 'N,10,2', 'QTY' :> 'N,5']);"
            "db = DBF(" + P(name) + "); db.Insert.Line('a', 1, 10); db.Insert.Line('b', 2, 20);"
            "db.Insert.Line('c', 3, 30); db.Close;");
    }
    // The NAME, SUM and QTY texts of every record, "|" after each record.
    std::string Dump(const std::string& name = "s") {
        // Opens read-only, so dumping changes nothing; Rows comes first, so lost or extra records
        // show, e.g. "3:a,1,10|b,2,20|c,3,30|" for MakeTable's table; only NAME is trimmed, and
        // numbers print without padding.
        return Run("db = DBF(" + P(name) + ", 'r'); s = '';"
                   "for (r in db) s = s + r.NAME.Trim + ',' + r.SUM + ',' + r.QTY + '|'; Output(db.Rows, ':', s);");
    }
};

// One parameterised script case; its name is printed only when the case fails.
struct Case {
    const char* name;
    const char* script;  // db is the open table made by MakeTable
    const char* output;
};

// Names cases by index ("Case0", "Case1", ...) because gtest allows only letters, digits and
// underscores in test names, and the case names have spaces.
std::string CaseName(const ::testing::TestParamInfo<Case>& p) { return "Case" + std::to_string(p.index); }

class TableCases : public DbfObjects, public ::testing::WithParamInterface<Case> {};

TEST_P(TableCases, Script) {
    MakeTable();
    // Each case starts from a fresh three-record table opened read-write as db, and its whole
    // output is compared.
    EXPECT_EQ(Run("db = DBF(" + P() + ");" + GetParam().script), GetParam().output) << GetParam().name;
}

// Output joins its arguments without separators, so walking gives "-102030|4True|263": Position 4
// is past the three records with EOF True, Size 26 is the record length (1 deletion flag + 10 + 10
// + 5), and Rows is 3.
INSTANTIATE_TEST_SUITE_P(
    Tables, TableCases,
    ::testing::Values(
        Case{"types and the System entry", "Output(DBF.Type, '|', db.Type, '|', db().Type, '|', db);",
             "Creator>DBF|DBF|BaseDB|DBF(1/3)\n"},
        Case{"fields by name in any case, by number and by key",
             "Output(db.NAME, db.qty, '|', db[1], '|', db['Sum'], '|', db[7], '|');", "a         10|1|1||\n"},
        Case{"By: names to indexes and back",
             "Output(db.By('SUM'), '|', db.By(2), '|', db.By('NOPE'), '|', db.By(9), '|');", "1|QTY|255||\n"},
        Case{"walking moves the cursor and reads each record",
             "s = '-'; for (r in db) s = s + r.QTY; Output(s, '|', db.Position, db.EOF, '|', db.Size, db.Rows);",
             "-102030|4True|263\n"},
        Case{"Position moves to a record", "db.Position = 2; Output(db.NAME, db.Position);", "b         2\n"},
        Case{"counts, lists and field texts",
             "Output(db.Cols, '|', db.List, '|', db.Fields, '|', db.IsMemos, db.StrType, db.Cashe, db.Low, db.High);",
             "3|<2/3:False> 0 => Str:[ NAME ]; 1 => Str:[ SUM ]; 2 => Str:[ QTY ]; |"
             "<2/3:False> NAME => Str:[ C,10 ]; SUM => Str:[ N,10,2 ]; QTY => Str:[ N,5 ]; |False1013\n"},
        Case{"Insert, two fields and Write append a record and stay on it",
             "db.Insert; db.NAME = 'd'; db.QTY = 40; db.Write; Output(db.Rows, db.Position, db.NAME, db.SUM);",
             "44d         0\n"},
        Case{"Set writes the fields an Array names",
             "db.Insert.Set(['QTY' :> 7, 'NAME' :> 'e']); db.Position = 4; db.Read; Output(db.Rows, db.NAME, db.QTY);",
             "4e         7\n"},
        Case{"Line sets fields by position, Null leaves a field",
             "db.Position = 2; db.Read; db.Line(Null, 5, 6); db.Position = 1; db.Position = 2; db.Read;"
             "Output(db.NAME, db.SUM, db.QTY);",
             "b         56\n"},
        Case{"a field written without Write stays in the buffer only",
             "db.QTY = 99; db.Position = 2; db.Position = 1; db.Read; Output(db.QTY);", "10\n"},
        Case{"Clear blanks the buffer; Write stores it",
             "db.Clear; Output(db.NAME, '|', db.QTY); db.Write; db.Read; Output(db.QTY);", "          |0\n0\n"},
        Case{"Deleted marks the buffer; Write keeps the mark",
             "db.Deleted = 1; db.Write; db.Position = 2; Output(db.Deleted); db.Position = 1; Output(db.Deleted);"
             "Output(db().Sum);",
             "False\nTrue\nb         220c         330\n"},
        Case{"Cashe and StrType are written", "db.Cashe = 8; db.StrType = 0; Output(db.Cashe, db.StrType);",
             "80\n"}),
    CaseName);

TEST_F(DbfObjects, MembersComeBeforeFieldsOfTheSameName) {
    Run("DBF.Create(" + P() + ", ['ROWS' :> 'C,3']); db = DBF(" + P() + "); db.Insert.Line('xy'); db.Close;");
    // Members are matched by exact case, so Rows is the count 1, while rows and ['ROWS'] reach the
    // three-character field "xy ".
    EXPECT_EQ(Run("db = DBF(" + P() + "); Output(db.Rows, '|', db.rows, '|', db['ROWS']);"), "1|xy |xy \n");
}

TEST_F(DbfObjects, MemoTexts) {
    Run("DBF.Create(" + P() + ", ['NAME' :> 'C,4', 'NOTE' :> 'M']); db = DBF(" + P() + ");"
        "db.Insert; db.NAME = 'a'; db.NOTE = 'first memo'; db.Write; db.Close;");
    // MemoWrite with block 0 stores a new memo and returns its block, which MemoRead reads back;
    // the first memo already holds the block after the 512-byte header, so b is above 1.
    EXPECT_EQ(Run("db = DBF(" + P() + "); Output(db.IsMemos, '|', db.NOTE);"
                  "b = db.MemoWrite(0, 'second'); Output(db.MemoRead(b), '|', b > 1);"),
              "True|first memo\nsecond|True\n");
}

// A missing table opens as an empty, closed DBF: Cols and Rows 0, List and Fields are empty
// Arrays, x[0] is empty, and Close returns Null and turns x into Null.
TEST_F(DbfObjects, ATableThatDidNotOpen) {
    // No error: a closed table with nothing in it, which Close turns into Nil.
    EXPECT_EQ(Run("x = DBF(" + P("none") + "); Output(x.Type, x.IsOpen, x.Cols, x.Rows, '|', x.List, '|', x.Fields,"
                  "'|', x[0], '|', x); Output(x.Close.Type, '|', x.Type);"),
              "DBFFalse00|<-1/0:False> |<-1/0:False> ||DBF(0/0)\nNull|Null\n");
    // The records written to it used to be dropped without a word; its
    // Close now fails, naming the table and why it is not open. Opened
    // for reading, nothing asked is lost.
    const std::string error = Error("x = DBF(" + P("none") + "); x.Line(1); x.Insert.Write; x.Close;");
    // Line(1) and Insert.Write each count as one record, hence "2 records".
    EXPECT_NE(error.find("2 records written to a table that is not open were lost: Table file "), std::string::npos)
        << error;
    EXPECT_NE(error.find("none.dbf does not exist"), std::string::npos) << error;
    // Opened with 'r', the same Line adds nothing to lose, so Close succeeds and returns Null.
    EXPECT_EQ(Run("x = DBF(" + P("none") + ", 'r'); x.Line(1); Output(x.Close.Type);"), "Null\n");
    // None of these runs creates the missing file.
    EXPECT_FALSE(std::filesystem::exists(In("none.dbf")));
}

TEST_F(DbfObjects, ReadOnlyTablesChangeNothing) {
    MakeTable();
    // With 'r', Set, Line, Insert.Line and the keyed assignment all leave the file as it was.
    Run("db = DBF(" + P() + ", 'r'); db.Set(['NAME' :> 'x']); db.Line('y', 9); db.Insert.Line('z'); db:['QTY', 1] = 0;");
    // Line writes to the current record, here the first, so its NAME becomes n.
    Run("db = DBF(" + P() + ", Null); db.Line('n');");  // Null: read-write
    EXPECT_EQ(Dump(), "3:n,1,10|b,2,20|c,3,30|\n");
}

TEST_F(DbfObjects, CopiesShareTheTableAndCloseItTogether) {
    MakeTable();
    // The copy shares the table: closing c leaves db a DBF that is not open, with 0 rows and 0
    // columns and a Null NAME; the later NAME assignment is dropped, and db.Close makes db Null.
    EXPECT_EQ(Run("db = DBF(" + P() + "); c = db; c.Position = 3; Output(db.NAME); c.Close;"
                  "Output(c.Type, '|', db.Type, db.IsOpen, db.Rows, db.Cols, '|', db.NAME, '|', db[0], '|', db.List);"
                  "db.NAME = 'y'; db.Close; Output(db.Type);"),
              "c         \nNull|DBFFalse00|Null||<-1/0:False> \nNull\n");
    // Records written through the other copy used to be dropped without a
    // word; its Close now fails.
    const std::string error =
        Error("db = DBF(" + P() + "); c = db; c.Close; db.Insert.Line('x'); db.NAME = 'y'; db.Write; db.Close;");
    EXPECT_NE(error.find("2 records written to a table that is not open were lost: Table file " + In("s.dbf") +
                         " was closed"),
              std::string::npos)
        << error;
    // Neither the lost Insert.Line nor the lost Write reached the file.
    EXPECT_EQ(Dump(), "3:a,1,10|b,2,20|c,3,30|\n");
}

TEST_F(DbfObjects, AFailedMemberAccessClosesTheTable) {
    MakeTable();
    // 1234567 has seven digits, more than QTY's width of 5; the global $g outlives the failed run.
    const std::string error = Error("$g = DBF(" + P() + "); $g.Insert; $g.QTY = 1234567;");
    EXPECT_NE(error.find("does not fit a numeric field"), std::string::npos) << error;
    // The failed access left $g a DBF that is no longer open.
    EXPECT_EQ(Run("Output($g.Type, $g.IsOpen);"), "DBFFalse\n");
    // Closing wrote the header: the appended record was never written, so
    // the table holds its three records and opens again.
    EXPECT_EQ(Dump(), "3:a,1,10|b,2,20|c,3,30|\n");
}

// An integer literal too long for 64 bits used to store 0.
TEST_F(DbfObjects, ANumberBeyondSixtyFourBitsDoesNotFitAField) {
    Run("DBF.Create(" + P("n") + ", ['N' :> 'N,20']);");
    // 12345678901234567890 exceeds the largest 64-bit signed value, 9223372036854775807, so it is
    // refused even though N,20 has room for its 20 digits.
    const std::string error = Error("db = DBF(" + P("n") + "); db.Insert; db.N = 12345678901234567890;");
    EXPECT_NE(error.find("does not fit a numeric field"), std::string::npos) << error;
    // The failed Insert was never written, so the table is still empty.
    EXPECT_EQ(Run("Output(DBF(" + P("n") + ").Rows);"), "0\n");
}

TEST_F(DbfObjects, TablesLeftOpenAreClosedWithTheirHeader) {
    MakeTable();
    // The last value goes at the end of the run, also of a failed one.
    Run("db = DBF(" + P() + "); db.Insert.Line('d', 4, 40);");
    // The run fails on deleting a missing table, yet record e is still written when the table is
    // closed at the run's end.
    EXPECT_NE(Error("db = DBF(" + P() + "); db.Insert.Line('e', 5, 50); DBF.Delete(" + P("none") + ");"), "");
    EXPECT_EQ(Dump(), "5:a,1,10|b,2,20|c,3,30|d,4,40|e,5,50|\n");
}

}  // namespace

namespace {

TEST_F(DbfObjects, CreateFieldsAndReFieldsKeepTheFieldTexts) {
    // Long text fields keep their width through Fields and ReFields.
    const std::string fields = "['NAME' :> 'C,20', 'sum' :> 'N,10,2', 'DAY' :> 'D', 'OK' :> 'L', 'LONG' :> 'C,300']";
    // Field names are stored in upper case ('sum' becomes SUM), and the Array prints as
    // <4/5:False> for five fields.
    EXPECT_EQ(Run("Output(DBF.Create(" + P() + ", " + fields + ").Type); Output(DBF.Fields(" + P() + "));"),
              "Creator>DBF\n<4/5:False> NAME => Str:[ C,20 ]; SUM => Str:[ N,10,2 ]; DAY => Str:[ D ]; "
              "OK => Str:[ L ]; LONG => Str:[ C,300 ]; \n");
    const std::string text = std::string(290, 'x') + "end";
    Run("db = DBF(" + P() + "); db.Insert.Set(['NAME' :> 'first', 'LONG' :> '" + text + "']);"
        "db.Insert.Set(['NAME' :> 'second', 'LONG' :> 'short']); db.Close;");
    EXPECT_EQ(Run("Output(DBF.ReFields(" + P() + ", DBF.Fields(" + P() + ")));"), "Null\n");
    // Size 340 = 1 deletion flag + 20 + 10 + 8 for D + 1 for L + 300; the trimmed long text is 293
    // = 290 + 3 characters.
    EXPECT_EQ(Run("db = DBF(" + P() + "); Output(db.Size, '|', db.LONG.Trim.Size, '|', db.LONG.Trim == '" + text +
                  "'); db.Position = 2; Output(db.NAME.Trim, db.LONG.Trim);"),
              "340|293|True\nsecondshort\n");
    // Restructuring drops and adds fields, keeping the values of the rest.
    Run("DBF.ReFields(" + P() + ", ['NAME' :> 'C,6', 'QTY' :> 'N,3']);");
    // NAME keeps 'first' in six characters; the new QTY starts at 0.
    EXPECT_EQ(Run("db = DBF(" + P() + "); Output(db.Fields, db.NAME, db.QTY);"),
              "<1/2:False> NAME => Str:[ C,6 ]; QTY => Str:[ N,3 ]; first 0\n");
}

TEST_F(DbfObjects, FieldTextsWithoutLengthOrNumbers) {
    // No length: the type's default; a length that is no number: 1.
    Run("DBF.Create(" + P() + ", ['A' :> 'C', 'B' :> 'C,x', 'C' :> 'N,8,y', 'D' :> 'N,z,2']);");
    // C defaults to 10; 'C,x' gives 1; 'N,8,y' loses its decimals; 'N,z,2' gets length 1 but keeps
    // its 2 decimals.
    EXPECT_EQ(Run("Output(DBF.Fields(" + P() + "));"),
              "<3/4:False> A => Str:[ C,10 ]; B => Str:[ C,1 ]; C => Str:[ N,8 ]; D => Str:[ N,1,2 ]; \n");
}

TEST_F(DbfObjects, PackRecAndPackMemo) {
    MakeTable();
    Run("db = DBF(" + P() + "); db.Position = 2; db.Read; db.Deleted = 1; db.Write; db.Close;");
    // PackRec returns how many records it removed: 1, then 0 on a table already packed.
    EXPECT_EQ(Run("Output(DBF.PackRec(" + P() + "), DBF.PackRec(" + P() + "));"), "10\n");
    EXPECT_EQ(Dump(), "2:a,1,10|c,3,30|\n");
    Run("DBF.Create(" + P("m") + ", ['NOTE' :> 'M']); db = DBF(" + P("m") + ");"
        "db.Insert; db.NOTE = 'a'; db.Write; db.NOTE = 'b'; db.Write; db.Close;");
    // The second Write rewrote the same record, so the memo left after packing is b; PackMemo
    // returns an Int.
    EXPECT_EQ(Run("Output(DBF.PackMemo(" + P("m") + ").Type, '|', DBF(" + P("m") + ").NOTE);"), "Int|b\n");
}

TEST_F(DbfObjects, InsertRecAppendsEveryRecordByFieldName) {
    MakeTable();
    Run("DBF.Create(" + P("t") + ", ['QTY' :> 'N,5', 'NAME' :> 'C,4', 'X' :> 'C,1']);");
    // Fields are matched by name, not position: QTY and NAME are filled from the source whatever
    // their order, and X, which the source lacks, stays blank.
    EXPECT_EQ(Run("Output(DBF.InsertRec(" + P() + ", " + P("t") + "));"), "Null\n");
    EXPECT_EQ(Run("s = '-'; for (r in DBF(" + P("t") + ")) s = s + r.NAME.Trim + r.QTY; Output(s);"), "-a10b20c30\n");
}

TEST_F(DbfObjects, DeleteAndReNameRaiseTheirRefusals) {
    MakeTable();
    MakeTable("t");
    // ReName returns the creator, and table s is then named u with its 3 records.
    EXPECT_EQ(Run("Output(DBF.ReName(" + P() + ", " + P("u") + ").Type, DBF(" + P("u") + ").Rows);"), "Creator>DBF3\n");
    struct Refusal {
        std::string script;
        std::string message;
    } cases[] = {
        {"DBF.Delete(" + P("s") + ");", "DBF.Delete: there is no table " + In("s") + ".dbf"},
        {"DBF.ReName(" + P("s") + ", " + P("v") + ");", "DBF.ReName: there is no table " + In("s") + ".dbf"},
        {"DBF.ReName(" + P("u") + ", " + P("t") + ");", "DBF.ReName: there is a table " + In("t") + ".dbf already"},
        {"db = DBF(" + P("t") + "); DBF.Delete(" + P("t") + ");", "DBF.Delete: the table " + In("t") + ".dbf is open"},
    };
    for (const Refusal& c : cases) {
        const std::string error = Error(c.script);
        // Only the message's first line is compared; the error text goes on after a '\r'.
        EXPECT_EQ(error.substr(0, error.find('\r')), c.message) << c.script;
    }
    // Once closed, t can be deleted; DBF(t) afterwards is not open.
    EXPECT_EQ(Run("Output(DBF.Delete(" + P("t") + ").Type, DBF(" + P("t") + ").IsOpen);"), "Creator>DBFFalse\n");
}

TEST_F(DbfObjects, AsArrayJoinsValueFieldsUnderTheKeyField) {
    MakeTable();
    Run("db = DBF(" + P() + "); db.Insert.Line('a', 7, 70); db.Position = 2; db.Read; db.Deleted = 1; db.Write;");
    // Deleted records included, keys repeat; a number names a field by index.
    EXPECT_EQ(Run("Output(DBF.AsArray(" + P() + ", 'NAME', 'QTY', 1));"),
              "<3/4:False> a          => Str:[ 101 ]; b          => Str:[ 202 ]; c          => Str:[ 303 ]; "
              "a          => Str:[ 707 ]; \n");
    // A missing table gives an empty Array rather than an error.
    EXPECT_EQ(Run("Output(DBF.AsArray(" + P("none") + ", 'NAME', 'QTY'));"), "<-1/0:False> \n");
}

TEST_F(DbfObjects, ReValRewritesBlankMatchingOrMappedFields) {
    struct Rewrite {
        const char* args;
        const char* count;
        const char* table;
    } cases[] = {
        {"'NAME', 'z'", "1", "4:a,1,10|b,2,20|c,3,30|z,0,0|"},
        {"'NAME', 'z', '=Tb'", "1", "4:a,1,10|z,2,20|c,3,30|,0,0|"},
        {"2, 5, '!-10'", "3", "4:a,1,10|b,2,5|c,3,5|,0,5|"},
        {"'NAME', ['a' :> 'A', 'c' :> 'C']", "2", "4:A,1,10|b,2,20|C,3,30|,0,0|"},
        {"'NAME', ['a' :> 8, 'b' :> 9], 'QTY'", "2", "4:a,1,8|b,2,9|c,3,30|,0,0|"},
        {"'NAME', ['a' :> 8, 'b' :> 9], 'QTY', '=-20'", "1", "4:a,1,10|b,2,9|c,3,30|,0,0|"},
    };
    for (const Rewrite& c : cases) {
        MakeTable();
        // Every case starts from MakeTable's three records plus one blank record ('', 0, 0).
        Run("db = DBF(" + P() + "); db.Insert.Line('', 0, 0);");
        // The returned count is the number of records rewritten: the blank NAME alone for 'NAME',
        // 'z'; only b with '=Tb'; every QTY other than 10 with '!-10'; and with a map whose third
        // argument is 'QTY', NAME chooses the value written into QTY.
        EXPECT_EQ(Run("Output(DBF.ReVal(" + P() + ", " + c.args + "));"), std::string(c.count) + "\n") << c.args;
        EXPECT_EQ(Dump(), std::string(c.table) + "\n") << c.args;
    }
}

TEST_F(DbfObjects, CopyDataAppendsMappedFields) {
    MakeTable();
    Run("DBF.Create(" + P("t") + ", ['WHO' :> 'C,4', 'N' :> 'N,3', 'DAY' :> 'D']);");
    // With no map, or with a single field name, CopyData copies no records.
    EXPECT_EQ(Run("Output(DBF.CopyData(" + P() + ", " + P("t") + ").Type, DBF.CopyData(" + P() + ", " + P("t") +
                  ", 'NAME').Type, DBF(" + P("t") + ").Rows);"),
              "Creator>DBFCreator>DBF0\n");
    // The lower-case 'qty' pair does not displace NAME from WHO, which keeps the names while N
    // gets QTY.
    Run("DBF.CopyData(" + P() + ", " + P("t") + ", ['NAME' :> 'WHO', 'QTY' :> 'N', 'qty' :> 'WHO']);");
    EXPECT_EQ(Run("s = '-'; for (r in DBF(" + P("t") + ")) s = s + r.WHO.Trim + r.N; Output(s);"), "-a10b20c30\n");
}

TEST_F(DbfObjects, LogsStartsTheJournalOfNewTables) {
    EXPECT_EQ(Run("DBF.Logs = 0; Output(DBF.Logs); DBF.Logs = 1; Output(DBF.Logs); DBF.Create(" + P() +
                  ", ['A' :> 'C,1']); DBF.Logs = 0;"),
              "False\nTrue\n");
    // A table created while Logs is on gets a .log journal.
    EXPECT_TRUE(std::filesystem::exists(In("s.log")));
    Run("DBF.Create(" + P("t") + ", ['A' :> 'C,1']);");
    // With Logs off again, a new table gets no journal.
    EXPECT_FALSE(std::filesystem::exists(In("t.log")));
}

}  // namespace
