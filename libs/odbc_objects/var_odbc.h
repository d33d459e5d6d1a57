// Query results as script values (type name "ODBC"): a table value over
// the rows of one query, with a row cursor, columns read by name or number,
// and views over it. Results are read-only: an index write only sets an
// attribute of the value, and a view writes nothing into them.
//
// The rows are shared by the copies of a value (and so by the views over
// it, which keep a copy of their source) and freed with the last of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "libs/odbc/odbc_cmd.h"
#include "libs/views/table_value.h"

using ODBCResult = std::shared_ptr<TODBC_Array>;

class VarODBC : public varBaseDB {
public:
    // Registers the script method "By".
    VarODBC();

    // The type object; none before VarODBCStartup.
    static VarODBC* Instance();

    std::string GetTypeName() override;
    void SetCallName() override;
    void* NewData() override;
    void FreeData(void*& Data) override;
    void CopyData(void* Source, void*& Destination) override;

    _VAR_* Index(_VAR_* Key) override;
    std::string AsStr() override;
    _VAR_* Call(GrafVarArray* Args) override;
    int32_t Size() override;
    _VAR_* Position() override;
    void SetPosition(_VAR_* V) override;
    bool Eof() override;
    void First() override;
    void Next() override;
    void Prev() override;
    void Last() override;
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override;
    bool HasMember(const std::string& Name) override;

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

    // Script method: the index of a column by its name (a String), or the
    // name of a column by its index (anything else).
    _VAR_* By(GrafVarArray* Args);

private:
    // The current value's result; an empty one for a value made without.
    TODBC_Array& Result();
};

// A new temporary query value over RESULT.
_VAR_* NewODBCVar(ODBCResult Result);

// Makes the type object once; a second call does nothing.
void VarODBCStartup();
// Frees the type object, after the engine's tables are released; nothing
// when it was not made.
void VarODBCShutdown();
