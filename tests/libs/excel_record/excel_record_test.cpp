/*
 * Tests that the workbook record helpers find a record only on open values of a workbook type or a
 * type derived from it, and that the sheet of the last indexed assignment is remembered only for
 * such values. The fixture starts the record after the machine and shuts it down after clearing
 * the globals. Each test adds global workbook values with chosen sheet names, runs script text and
 * checks LastExcelSheet.
 */
#include "libs/excel_record/excel_record.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/values/object_type.h"
#include "engine/vm/excel_sheet.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/engine/vm/vm_fixture.h"

using namespace platform::literals;

namespace {

using vmtest::MachineTest;

// A workbook value type as the data libraries will have one: its storage is
// the record.
class Workbook : public _Object_, public ExcelRecordSource {
public:
    std::string GetTypeName() override { return "Excel"; }
    // Each new value gets its own record; FreeData deletes it and nulls Data, which is how a
    // closed workbook is told apart.
    void* NewData() override { return new Rec_Excel; }
    void FreeData(void*& Data) override {
        delete static_cast<Rec_Excel*>(Data);
        Data = nullptr;
    }
    // Assigns into the record Destination already holds, so both sides must have one.
    void CopyData(void* Source, void*& Destination) override {
        *static_cast<Rec_Excel*>(Destination) = *static_cast<Rec_Excel*>(Source);
    }
    // A plain cast of Data with no check: a value whose Data is null yields null.
    Rec_Excel* ExcelRecord(_VAR_* Value) override { return static_cast<Rec_Excel*>(Value->Data); }
};

// Adds nothing; the tests use it to show that a type derived from Workbook counts as a workbook.
class DerivedWorkbook : public Workbook {};

// The machine started as the program starts it, with the workbook record's
// hook registered.
class LastSheet : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ExcelRecordStartup();
    }
    void TearDown() override {
        GlobalTable->Clear();
        ExcelRecordShutdown();
        MachineTest::TearDown();
    }
    // A global workbook value on SHEET.
    _VAR_* AddBook(const std::string& name, _Type_* type, const std::string& sheet) {
        // Data comes from the type's NewData, so TYPE must be book or derived for the cast below
        // to hold.
        auto* v = new _VAR_(type, false);
        static_cast<Rec_Excel*>(v->Data)->SheetName = sheet;
        GlobalTable->Add(name, v);
        return v;
    }
    // A global workbook value whose workbook was closed: no storage.
    _VAR_* AddClosedBook(const std::string& name) {
        // The value keeps the workbook type but its Data is null afterwards.
        _VAR_* v = AddBook(name, &book, "Closed");
        book.FreeData(v->Data);
        return v;
    }
    Workbook book;
    DerivedWorkbook derived;
    _Object_ plain;
};

TEST_F(LastSheet, OnlyOpenWorkbookValuesHaveARecord) {
    _VAR_* open = AddBook("$w", &book, "A");
    _VAR_* sub = AddBook("$d", &derived, "D");
    _VAR_* closed = AddClosedBook("$c");
    VarPtr number(NewIntVar(5));
    VarPtr object(new _VAR_(&plain, true));
    struct Case {
        const char* name;
        _VAR_* value;
        const char* sheet;  // none: no record
    };
    const Case cases[] = {
        {"workbook", open, "A"},
        {"derived workbook", sub, "D"},
        {"closed workbook", closed, nullptr},
        {"missing value", nullptr, nullptr},
        {"integer", number.get(), nullptr},
        {"other object", object.get(), nullptr},
    };
    for (const Case& c : cases) {
        const Rec_Excel* rec = ExcelRecordOf(c.value);
        // Whether a record exists is checked first; the sheet is compared only when there is one.
        ASSERT_EQ(rec != nullptr, c.sheet != nullptr) << c.name;
        if (rec) {
            EXPECT_EQ(rec->SheetName, c.sheet) << c.name;
        }
    }
}

TEST_F(LastSheet, OnlyWorkbookValuesAreRemembered) {
    AddBook("$w", &book, std::string("Лист2"_cp1251));
    RunText("$w[1] = 5;");
    EXPECT_EQ(LastExcelSheet(), "Лист2"_cp1251);

    GlobalTable->Add("$o", new _VAR_(&plain, false));
    AddClosedBook("$c");
    // Indexed assignments to an integer, a plain object, a closed workbook and an array leave the
    // remembered sheet at Лист2.
    RunText("$n = 5; $n[1] = 6; $o[1] = 7; $c[1] = 8; $a = Array; $a[1] = 9;");
    EXPECT_EQ(LastExcelSheet(), "Лист2"_cp1251);

    AddBook("$d", &derived, "Data");
    RunText("$d[1] = 5;");
    EXPECT_EQ(LastExcelSheet(), "Data");
}

TEST_F(LastSheet, TheMachineGivesTheNoticeForAssignmentTargetsOnly) {
    AddBook("$a", &book, "A");
    AddBook("$b", &book, "B");
    AddBook("$c", &book, "C");
    RunText("$a[1] = 5;");
    EXPECT_EQ(LastExcelSheet(), "A");
    // Indexed reads, range reads and passing a value as an argument do not count.
    RunText("x = $b[1]; y = $b:[1..2]; Probe($b[1]);");
    EXPECT_EQ(LastExcelSheet(), "A");
    // A range assignment target counts like an indexed one.
    RunText("$c:[1..2] = 5;");
    EXPECT_EQ(LastExcelSheet(), "C");
}

TEST_F(LastSheet, TheShutDownEmptiesTheSheetAndTakesTheHookBack) {
    AddBook("$a", &book, "A");
    AddBook("$b", &book, "B");
    RunText("$a[1] = 5;");
    ExcelRecordShutdown();
    EXPECT_EQ(LastExcelSheet(), "");
    EXPECT_EQ(IndexedTargetHook, nullptr);
    // Without the hook the machine's notice reaches nobody.
    RunText("$b[1] = 5;");
    EXPECT_EQ(LastExcelSheet(), "");
    // Startup registers the hook again, so the next assignment is remembered.
    ExcelRecordStartup();
    RunText("$b[2] = 5;");
    EXPECT_EQ(LastExcelSheet(), "B");
}

}  // namespace
