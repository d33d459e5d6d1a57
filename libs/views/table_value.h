// Table values: the value types shaped like a table (dBase tables, workbook
// sheets, query results). They share the members Low and High, and turn a
// slice of a table value, read or assigned, into work on a view (BaseDB).
//
// A view reaches its source only through the operations below; like every
// slot of the value protocol they act on the current value of the type,
// which the view sets around each call.
#pragma once

#include <cstdint>
#include <string>

#include "engine/values/object_type.h"
#include "platform/variant/variant.h"

class varBaseDB : public _Object_ {
public:
    // One row key per row of the source, added to VIEW through the view's
    // Slice with two Int bounds.
    virtual void AddAllRows(_VAR_* View) = 0;
    virtual _VAR_* FirstRow() = 0;  // new Int
    virtual _VAR_* LastRow() = 0;   // new Int
    virtual _VAR_* FirstCol() = 0;  // new String
    virtual _VAR_* LastCol() = 0;   // new String

    // Cell access for the views. Column numbers and names follow the
    // source kind: dBase 0-based field index and field name (255 for a
    // name that is no field), workbook 1-based column number and letters,
    // query 0-based column index and column name (-1 for no such column).
    virtual int32_t ColumnNumber(const std::string& Name) = 0;
    virtual std::string ColumnName(int32_t Number) = 0;
    virtual int32_t ColumnCount() = 0;
    // The cell of COLUMN (a name) in ROW; SHEET is the view's sheet for a
    // workbook source and empty otherwise.
    virtual platform::Variant ReadCell(const std::string& Column, int32_t Row,
                                       const std::string& Sheet) = 0;
    // Writes V into the cell; a source that cannot be written ignores it.
    virtual void WriteCell(const std::string& Column, int32_t Row, const std::string& Sheet,
                           const platform::Variant& V) = 0;
    // The end of a row written through a view (a dBase record goes back to
    // the file here); nothing for the other sources.
    virtual void FinishRow() {}

    _VAR_* Slice(_VAR_* From, _VAR_* To) override;
    void SetSlice(_VAR_* From, _VAR_* To, _VAR_* V) override;
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override;
    bool HasMember(const std::string& Name) override;
    _VAR_* Element() override;
};
