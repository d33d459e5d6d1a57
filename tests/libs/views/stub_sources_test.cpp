// Views over workbook and query sources, and over a value that is no
// source, through script text. The sources are small stand-ins that keep
// their cells in memory and log what the view asks of them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/columns/excel_columns.h"
#include "engine/values/literals.h"
#include "libs/excel_record/excel_record.h"
#include "libs/views/table_value.h"
#include "tests/libs/data_libraries/data_script_fixture.h"

namespace {

// State behind one stub value. Rec carries the sheet and row the view sets, and Values holds cells
// under keys such as "S1!B2". Log gathers one "sheet!cell=text;" entry per write, and LastRow and
// LastCol give the used extent.
struct Cells {
    Rec_Excel Rec;
    std::map<std::string, platform::Variant> Values;  // "sheet!A1"
    std::string Log;                                  // what the view did
    int32_t LastRow = 0;
    int32_t LastCol = 0;
};

using CellsRef = std::shared_ptr<Cells>;

// Shared by copies, as the table values' storage is.
class StubTable : public varBaseDB {
public:
    explicit StubTable(std::string name) : name_(std::move(name)) {}
    std::string GetTypeName() override { return name_; }
    // Each value's data points at a shared_ptr, so CopyData shares one Cells between copies, and a
    // write through a copy shows up in the original's Log.
    void* NewData() override { return new CellsRef(std::make_shared<Cells>()); }
    // Only the shared_ptr is deleted; the Cells stay alive while another copy still holds them.
    void FreeData(void*& Data) override {
        delete static_cast<CellsRef*>(Data);
        Data = nullptr;
    }
    void CopyData(void* Source, void*& Destination) override {
        // A copy made into an empty slot first needs a CellsRef to assign into.
        if (!Destination) Destination = new CellsRef();
        *static_cast<CellsRef*>(Destination) = *static_cast<CellsRef*>(Source);
    }
    // Reads the Cells of the value Current points at, so every member below acts on that value.
    Cells& C() { return **static_cast<CellsRef*>(Current->Data); }
    // Gives texts such as "Excel(S1)" or "ODBC()", which the expected outputs show inside
    // "BaseDB(...)".
    std::string AsStr() override { return name_ + "(" + C().Rec.SheetName + ")"; }
    // Log and Sheet can be read as script members, and Sheet can be set. Any other name, and any
    // set of Log, falls through to the base class.
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override {
        if (!IsSet && Name == "Log") return NewStrVar(C().Log);
        if (!IsSet && Name == "Sheet") return NewStrVar(C().Rec.SheetName);
        if (IsSet && Name == "Sheet") {
            C().Rec.SheetName = V->AsStr();
            return NewNilVar();
        }
        return varBaseDB::Member(Name, V, IsSet);
    }
    // Slices rows 1 to LastRow into the view one at a time, each as a one-row range.
    void AddAllRows(_VAR_* View) override {
        for (int32_t r = 1; r <= C().LastRow; ++r) {
            VarPtr n(NewIntVar(r));
            View->Slice(n.get(), n.get());
        }
    }
    _VAR_* FirstRow() override { return NewIntVar(1); }
    _VAR_* LastRow() override { return NewIntVar(C().LastRow); }
    _VAR_* FirstCol() override { return NewStrVar("A"); }
    // Column numbers become letters through ExcelColName, so a LastCol of 4 gives "D".
    _VAR_* LastCol() override { return NewStrVar(ExcelColName(C().LastCol)); }
    int32_t ColumnNumber(const std::string& Name) override { return ExcelColNumber(Name); }
    // Raises outside 1..702 like the real conversion.
    std::string ColumnName(int32_t Number) override { return ExcelColName(Number); }
    int32_t ColumnCount() override { return C().LastCol; }
    platform::Variant ReadCell(const std::string& Column, int32_t Row, const std::string& Sheet) override {
        // Throws unless Rec.Row already holds the row asked for, so a case fails if the view reads
        // a cell without first moving the record to that row.
        if (C().Rec.Row != Row) throw std::logic_error("the view did not set the row");
        auto it = C().Values.find(Sheet + "!" + Column + std::to_string(Row));
        // A cell never written reads as the integer 0.
        return it == C().Values.end() ? platform::Variant::FromInt(0) : it->second;
    }
    void WriteCell(const std::string& Column, int32_t Row, const std::string& Sheet,
                   const platform::Variant& V) override {
        // The key has the form AddBook uses, so writing 5 to A1 on S1 stores under "S1!A1" and
        // logs "S1!A1=5;".
        const std::string at = Sheet + "!" + Column + std::to_string(Row);
        C().Values[at] = V;
        C().Log += at + "=" + V.ToText() + ";";
    }
    // Index and SetIndex take the sheet from Rec at the time of the call, not from the sheet the
    // view was sliced on.
    _VAR_* Index(_VAR_* Key) override {
        auto it = C().Values.find(C().Rec.SheetName + "!" + Key->AsStr());
        return NewVarFromVariant(it == C().Values.end() ? platform::Variant::FromInt(0) : it->second);
    }
    void SetIndex(_VAR_* Key, _VAR_* V) override {
        const std::string at = C().Rec.SheetName + "!" + Key->AsStr();
        C().Values[at] = V->AsVariant();
        C().Log += at + "=" + V->AsStr() + ";";
    }
    _VAR_* Position() override { return NewIntVar(C().Rec.Row); }

private:
    std::string name_;
};

// Also an ExcelRecordSource: ExcelRecord hands out the Rec inside the value's own Cells. That is
// the same record ReadCell checks and Index reads the sheet from.
class StubBook : public StubTable, public ExcelRecordSource {
public:
    StubBook() : StubTable("Excel") {}
    Rec_Excel* ExcelRecord(_VAR_* Value) override { return &(*static_cast<CellsRef*>(Value->Data))->Rec; }
};

// A query result of the columns ID and NAME and two rows; it cannot be
// written.
class StubQuery : public StubTable {
public:
    StubQuery() : StubTable("ODBC") {}
    // Rows 0 to 2 are reported, but ReadCell gives data only for rows 0 and 1, and the integer 1
    // for any other row.
    _VAR_* FirstRow() override { return NewIntVar(0); }
    _VAR_* LastRow() override { return NewIntVar(2); }
    _VAR_* FirstCol() override { return NewStrVar("ID"); }
    _VAR_* LastCol() override { return NewStrVar("NAME"); }
    // Names other than ID and NAME give -1. Numbers other than 0 and 1 give a text starting with
    // "ERROR", which ReadCell turns into the integer 1.
    int32_t ColumnNumber(const std::string& Name) override { return Name == "ID" ? 0 : Name == "NAME" ? 1 : -1; }
    std::string ColumnName(int32_t Number) override {
        return Number == 0 ? "ID" : Number == 1 ? "NAME" : "ERROR: Not number of Field";
    }
    int32_t ColumnCount() override { return 2; }
    platform::Variant ReadCell(const std::string& Column, int32_t Row, const std::string&) override {
        if (Row < 0 || Row > 1 || Column.find("ERROR") == 0) return platform::Variant::FromInt(1);
        // ID reads 10 plus the row, so rows 0 and 1 sum to 21, as the case over 'ID'..-1 expects;
        // NAME reads the text "n".
        return Column == "ID" ? platform::Variant::FromInt(10 + Row) : platform::Variant::FromString("n");
    }
    // Only logs. The case on query writes expects an empty Log, so no view write reaches this.
    void WriteCell(const std::string&, int32_t, const std::string&, const platform::Variant&) override {
        C().Log += "written;";
    }
};

// Three workbook values share book_ as their type but each has its own Cells: $x with 40 rows and
// 4 columns on S1, $y with 3 by 3 on S2, and $n with 3 by 2 and no sheet. $q is the query and $o a
// value of a type that is no source.
class StubSources : public DataScriptFixture {
protected:
    void SetUp() override {
        DataScriptFixture::SetUp();
        AddBook("$x", "S1", 40, 4);
        AddBook("$y", "S2", 3, 3);
        AddBook("$n", "", 3, 2);
        GlobalTable->Add("$q", new _VAR_(&query_, false));
        GlobalTable->Add("$o", new _VAR_(&other_, false));
    }
    void TearDown() override {
        GlobalTable->Clear();
        DataScriptFixture::TearDown();
    }
    // Each cell holds its row times 10 plus its column number. So B2 is 22, and $x from B2 to D5
    // sums to 420 plus 36, the 456 the first case expects.
    void AddBook(const std::string& name, const std::string& sheet, int32_t rows, int32_t cols) {
        auto* v = new _VAR_(&book_, false);
        Cells& c = **static_cast<CellsRef*>(v->Data);
        c.Rec.SheetName = sheet;
        c.LastRow = rows;
        c.LastCol = cols;
        for (int32_t r = 1; r <= rows; ++r)
            for (int32_t k = 1; k <= cols; ++k)
                c.Values[sheet + "!" + ExcelColName(k) + std::to_string(r)] = platform::Variant::FromInt(r * 10 + k);
        GlobalTable->Add(name, v);
    }
    StubBook book_;
    StubQuery query_;
    StubTable other_{"Other"};
};

struct Case {
    const char* name;
    const char* script;
    const char* output;
};

// Cases are named by index, since the descriptions hold spaces; the test prints the description on
// failure.
std::string CaseName(const ::testing::TestParamInfo<Case>& p) { return "Case" + std::to_string(p.index); }

class StubCases : public StubSources, public ::testing::WithParamInterface<Case> {};

TEST_P(StubCases, Script) { EXPECT_EQ(Run(GetParam().script), GetParam().output) << GetParam().name; }

// Worked sums: $x 'A39'..-1 covers rows 39 and 40 in columns A to D, 1570 plus 1610, giving 3180.
// All of $y gives 180 plus 18, which is 198.
INSTANTIATE_TEST_SUITE_P(
    Workbooks, StubCases,
    ::testing::Values(
        Case{"cell references give columns and rows", "Output($x:['B2'..'D5'], $x:['B2'..'D5'].Sum);",
             "BaseDB(0/3,0/4 S1: Excel(S1))456\n"},
        Case{"letters only give columns and no rows", "Output($x:['AA'..'AC']);", "BaseDB(0/3,0/0 S1: Excel(S1))\n"},
        Case{"a reference and a column number", "Output($x:['b3'..4], $x:['B3'..4].Sum);",
             "BaseDB(0/3,0/1 S1: Excel(S1))99\n"},
        Case{"a negative upper bound: columns to IV, rows to the last from the end",
             "Output($x:['C'..-2], $x:['A39'..-1].Sum);", "BaseDB(0/254,0/39 S1: Excel(S1))3180\n"},
        // A bound that begins with a digit names no column.
        Case{"a row number alone", "Output($x:['4'..'C'], $x:['3'..'3']);",
             "BaseDB(0/3,0/1 S1: Excel(S1))BaseDB(0/0,0/1 S1: Excel(S1))\n"},
        Case{"columns stay within A to ZZ", "Output($x:['ZY1'..800], $x:['A1'..-1].Type);",
             "BaseDB(0/2,0/1 S1: Excel(S1))BaseDB\n"},
        Case{"no bounds: every used column and row", "Output($y:[Null], $y:[Null].Sum);",
             "BaseDB(0/3,0/3 S2: Excel(S2))198\n"},
        Case{"rows of a view over a sheet by number", "v = $y:['B'..'C']; v:[-2..-1]; Output(v.Sum, v.AllRow);",
             "110BaseDB(1/2,3/3 S2: Excel(S2))\n"},
        Case{"indexing a view reads the view's sheet",
             "v = $x:['A1']; $x.Sheet = 'S9'; Output(v['B2'], '|', $x.Sheet);", "22|S1\n"}),
    CaseName);

// In the block copy, $x's C1, C2 and C3 (13, 23 and 33) fill $y's A1, B1 and A2 in row order.
INSTANTIATE_TEST_SUITE_P(
    WorkbookWrites, StubCases,
    ::testing::Values(
        // $y[1] = 0 makes S2 the last Excel sheet.
        Case{"a view writes to its own sheet and leaves the value's",
             "v = $x:['A1'..'B1']; $y[1] = 0; v:[1] = 5; Output($x.Log, '|', $x.Sheet);",
             "S1!A1=5;S1!B1=5;|S1\n"},
        Case{"a view without sheet writes to the last Excel sheet",
             "v = $n:['A1'..'A2']; $y[1] = 0; v:[1..2] = [7, 8]; Output($n.Log, '|', $n.Sheet, '|');",
             "S2!A1=7;S2!A2=8;||\n"},
        Case{"an Array grows the rows further down",
             "$x:['A39'..'B39'] = [1, 2, 3]; Output($x.Log);", "S1!A39=1;S1!B39=2;S1!A40=3;\n"},
        Case{"one sheet's block copied into another's",
             "$y:['A1'..'B2'] = $x:['C1'..'C3']; Output($y.Log);", "S2!A1=13;S2!B1=23;S2!A2=33;\n"},
        Case{"indexed writes through a view go to its sheet",
             "v = $x:['A1']; $y[1] = 0; v['D9'] = 4; Output($x.Log, '|', $x.Sheet);", "S1!D9=4;|S1\n"}),
    CaseName);

// In the first case, the error column reads 1 in each of rows 0 and 1, and ID reads 10 and 11. The
// expected 23 is 2 from the error column plus 21 from ID.
INSTANTIATE_TEST_SUITE_P(
    Others, StubCases,
    ::testing::Values(
        Case{"a query lower bound that is no column adds the error column",
             "v = $q:['NOPE'..'NAME', 0..1]; Output(v, v.Sum);",
             "BaseDB(0/3,0/2 : ODBC())23\n"},
        Case{"query columns by name and negative index", "Output($q:['ID'..-1, 0..1].Sum);", "21\n"},
        Case{"writes through a query view change nothing and raise nothing",
             "$q:['ID', 0..1] = 5; $q:['ID', 0] = [1, 2, 3]; v = $q:['ID', 0]; v['ID'] = 1; Output('[', $q.Log, ']');",
             "[]\n"},
        Case{"a value that is no source reads Nil and ignores writes",
             "v = $o:['A'..'B', 1..2]; v:[1] = 5; Output(v, v.Sum, v['A1'], '[', $o.Log, ']');",
             "BaseDB(1/0,1/0 : Other())NullNull[]\n"}),
    CaseName);

}  // namespace
