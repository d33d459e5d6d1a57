// Workbook values ("Excel"): one workbook, its current sheet and current
// row. Scripts read and write cells by index (an address such as B5, a
// column name such as B with the current row, or a column number) or by a
// member named like a cell, switch and add sheets, walk rows, copy, cut,
// paste and clear ranges, take format values, save and close. As table
// values they can be sliced into views.
//
// Every operation names the workbook and the sheet to the automation layer
// again; the layer keeps nothing between operations. Copies of a value
// share one handle to its record; Close ends the record for every copy,
// after which each member and operation of any copy fails with
// "Excel: workbook closed" instead of touching it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "libs/excel_record/excel_record.h"
#include "libs/views/table_value.h"

class TExcelTools;

class VarExcel : public varBaseDB, public ExcelRecordSource {
public:
    // Registers the script methods "SaveAs", "AddList", "Format", "Cut",
    // "Copy", "Paste" and "Clean".
    VarExcel();

    // The type object; none before the data libraries start.
    static VarExcel* Instance();

    std::string GetTypeName() override;
    void SetCallName() override;
    void* NewData() override;
    void FreeData(void*& Data) override;
    void CopyData(void* Source, void*& Destination) override;
    bool IsNull() override;

    _VAR_* Index(_VAR_* Key) override;
    void SetIndex(_VAR_* Key, _VAR_* V) override;
    std::string AsStr() override;
    _VAR_* Call(GrafVarArray* Args) override;
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override;
    bool HasMember(const std::string& Name) override;
    int32_t Size() override;
    _VAR_* Position() override;
    void SetPosition(_VAR_* V) override;
    bool Eof() override;
    void First() override;
    void Next() override;
    void Prev() override;
    void Last() override;

    void AddAllRows(_VAR_* View) override;
    _VAR_* FirstRow() override;
    _VAR_* LastRow() override;
    _VAR_* FirstCol() override;
    _VAR_* LastCol() override;
    int32_t ColumnNumber(const std::string& Name) override;
    std::string ColumnName(int32_t Number) override;
    int32_t ColumnCount() override;
    platform::Variant ReadCell(const std::string& Column, int32_t Row, const std::string& Sheet) override;
    void WriteCell(const std::string& Column, int32_t Row, const std::string& Sheet,
                   const platform::Variant& V) override;

    Rec_Excel* ExcelRecord(_VAR_* Value) override;

    // Script methods.
    _VAR_* SaveAs(GrafVarArray* Args);
    _VAR_* AddList(GrafVarArray* Args);
    _VAR_* FormatOf(GrafVarArray* Args);
    _VAR_* Cut(GrafVarArray* Args);
    _VAR_* Copy(GrafVarArray* Args);
    _VAR_* Paste(GrafVarArray* Args);
    _VAR_* Clean(GrafVarArray* Args);

private:
    // The current value's record; raises when the workbook was closed.
    Rec_Excel& Rec();
    // The record with its sheet filled: the book's active sheet when the
    // value has none yet.
    Rec_Excel& Filled();
    // The layer narrowed to the value's book, then to SHEET.
    TExcelTools& AtSheet(const Rec_Excel& R, const std::string& Sheet);
    // Makes sheet NAME the value's sheet when the book has one of that name.
    bool SelectSheetByName(Rec_Excel& R, const std::string& Name);
    int32_t LastUsedRow();
    _VAR_* ReadMember(const std::string& Name);
    // The four range methods: one address, two corners, or nothing.
    using RangeOp = void (TExcelTools::*)(const std::string&);
    using RangeOp2 = void (TExcelTools::*)(const std::string&, const std::string&);
    _VAR_* RangeMethod(GrafVarArray* Args, RangeOp One, RangeOp2 Two);
};

// A new temporary workbook value with an open record (names empty, row 0).
_VAR_* NewExcelVar();
// The record of the workbook value V; none when V was closed.
Rec_Excel* OpenExcelRecord(_VAR_* V);

// The file-name part of PATH: the text after its last "\" or "/". A colon
// is part of a file name here, as the workbooks name their books by the
// file's own name.
std::string BookNameOfPath(const std::string& Path);

void VarExcelStartup();
void VarExcelShutdown();
