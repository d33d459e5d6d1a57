// Table values: script values of type "DBF" over one open dBase table. A
// value has a record cursor, reads and writes fields by name or number,
// appends, blanks, reads and writes records and memo texts, and can be
// sliced into views.
//
// Copies of a value share one table store. Member Close closes the table
// for every copy: the copy it was called on becomes Nil, the others read
// as a closed table (IsOpen false, empty fields, writes lost). A table
// still open when its last value goes away is closed then, its header
// written; DbfObjectsShutdown closes whatever is still open at the end of
// a run and raises the first failure of a close, so that the run fails.
//
// A table asked for writing that is not open (it did not open, or Close
// through another copy closed it) takes record writes and does nothing
// with them; they are counted, and its close fails as a failed header
// write does, naming the table and why it is not open, so that a run
// never ends well with its records lost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "libs/views/table_value.h"

class TDBF_Data;

// What the copies of one table value share.
struct DbfStore {
    // Never none: a closed table is a closed engine object.
    std::unique_ptr<TDBF_Data> Table;
    // The record a view last moved to for its row, so that the cells of an
    // appended row all land in the record appended for it.
    uint32_t ViewRecord = 0;
    int32_t ViewRow = 0;
    // The table's base name; whether it was asked for writing; why it is
    // not open, and the record writes it dropped since.
    std::string Base;
    bool ForWriting = false;
    std::string NotOpen;
    uint64_t LostWrites = 0;

    DbfStore(std::unique_ptr<TDBF_Data> T, std::string Base, bool ForWriting);
    ~DbfStore();
    // Closes the table (header included) and leaves a closed object.
    void Close();
    // Writes the record buffer to the current record, staying on it
    // (WriteOrRaise), or counts it lost.
    void WriteRecord();
    // The failure the lost writes make; empty when none was lost.
    std::string LostText() const;
};

class VarDBF : public varBaseDB {
public:
    // Registers the script methods "By", "MemoRead", "MemoWrite", "Set"
    // and "Line".
    VarDBF();

    // The type object; none before DbfObjectsStartup.
    static VarDBF* Instance();

    std::string GetTypeName() override;
    void SetCallName() override;
    void* NewData() override;
    void FreeData(void*& Data) override;
    void CopyData(void* Source, void*& Destination) override;
    std::string AsStr() override;

    _VAR_* Index(_VAR_* Key) override;
    void SetIndex(_VAR_* Key, _VAR_* V) override;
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
    void FinishRow() override;

    // Script methods.
    _VAR_* By(GrafVarArray* Args);
    _VAR_* MemoRead(GrafVarArray* Args);
    _VAR_* MemoWrite(GrafVarArray* Args);
    _VAR_* Set(GrafVarArray* Args);
    _VAR_* Line(GrafVarArray* Args);

private:
    DbfStore& Store();
    TDBF_Data& Table();
    _VAR_* GetMember(const std::string& Name);
    bool SetMember(const std::string& Name, _VAR_* V);
};

// Writes the current record (WriteCurrent without the deleted mark), or
// closes the table; a write that fails in the file raises EInOutError with
// the table's name and the reason. Writes to a table not open for writing
// stay ignored.
void WriteOrRaise(TDBF_Data& T, bool Stay);
void CloseOrRaise(TDBF_Data& T);

// A new temporary table value over T, the table BASE opened for writing
// or not.
_VAR_* NewDbfVar(std::unique_ptr<TDBF_Data> T, std::string Base, bool ForWriting);

// Makes the type object once; a second call does nothing.
void DbfObjectsStartup();
// Closes every table still open, then destroys the type object. Runs
// after the engine's name tables are released.
void DbfObjectsShutdown();
