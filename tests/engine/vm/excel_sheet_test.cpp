/*
 * Tests the remembered last Excel sheet. RememberExcelSheet records the sheet name from values
 * whose type offers an Excel record through ExcelRecordSource, and LastExcelSheet returns that
 * name until ClearLastExcelSheet. The fixture clears this state and the global table around each
 * test. The second test runs scripts to show which uses of a workbook value reach it.
 */
#include "engine/vm/excel_sheet.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/values/object_type.h"
#include "tests/engine/vm/vm_fixture.h"

namespace {

using vmtest::Cp;
using vmtest::MachineTest;

// A workbook value type as the data libraries will have one: its storage is
// the record.
class Workbook : public _Object_, public ExcelRecordSource {
public:
    std::string GetTypeName() override { return "Excel"; }
    // Each value gets its own Rec_Excel as storage, so AddBook can set SheetName right after
    // construction, and ExcelRecord reads that same storage back.
    void* NewData() override { return new Rec_Excel; }
    void FreeData(void*& Data) override {
        delete static_cast<Rec_Excel*>(Data);
        Data = nullptr;
    }
    void CopyData(void* Source, void*& Destination) override {
        *static_cast<Rec_Excel*>(Destination) = *static_cast<Rec_Excel*>(Source);
    }
    Rec_Excel* ExcelRecord(_VAR_* Value) override { return static_cast<Rec_Excel*>(Value->Data); }
};

class DerivedWorkbook : public Workbook {};

class LastSheet : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ClearLastExcelSheet();
    }
    void TearDown() override {
        GlobalTable->Clear();
        ClearLastExcelSheet();
        MachineTest::TearDown();
    }
    // A global workbook value on SHEET.
    void AddBook(const std::string& name, _Type_* type, const std::string& sheet) {
        auto* v = new _VAR_(type, false);
        static_cast<Rec_Excel*>(v->Data)->SheetName = sheet;
        GlobalTable->Add(name, v);
    }
    Workbook book;
    DerivedWorkbook derived;
    _Object_ plain;
};

TEST_F(LastSheet, OnlyWorkbookValuesAreRemembered) {
    AddBook("$w", &book, Cp("Лист2"));
    RememberExcelSheet(GlobalTable->Get("$w"));
    EXPECT_EQ(LastExcelSheet(), Cp("Лист2"));

    VarPtr number(NewIntVar(5));
    VarPtr object(new _VAR_(&plain, true));
    // Null, an Int and a plain object are ignored, so Лист2 stays. A type derived from Workbook is
    // accepted as well.
    RememberExcelSheet(nullptr);
    RememberExcelSheet(number.get());
    RememberExcelSheet(object.get());
    EXPECT_EQ(LastExcelSheet(), Cp("Лист2"));

    AddBook("$d", &derived, "Data");
    RememberExcelSheet(GlobalTable->Get("$d"));
    EXPECT_EQ(LastExcelSheet(), "Data");
    ClearLastExcelSheet();
    EXPECT_EQ(LastExcelSheet(), "");
}

TEST_F(LastSheet, TheMachineGivesTheNoticeForAssignmentTargetsOnly) {
    AddBook("$a", &book, "A");
    AddBook("$b", &book, "B");
    AddBook("$c", &book, "C");
    // Only assignment targets update it: indexed assignment to $a and slice assignment to $c set
    // it. Reading $b by index, by slice or as a call argument leaves A in place.
    RunText("$a[1] = 5;");
    EXPECT_EQ(LastExcelSheet(), "A");
    RunText("x = $b[1]; y = $b:[1..2]; Probe($b[1]);");
    EXPECT_EQ(LastExcelSheet(), "A");
    RunText("$c:[1..2] = 5;");
    EXPECT_EQ(LastExcelSheet(), "C");
}

}  // namespace
