// Table values: the value types shaped like a table (dBase tables, workbook
// sheets, query results). They share the members Low and High, and turn a
// slice of a table value, read or assigned, into work on a view (BaseDB).
//
// A view reaches its source only through the operations below; like every
// slot of the value protocol they act on the current value of the type,
// which the view sets around each call. The view decides the source's kind
// from its type name ("DBF", "Excel", "ODBC") every time it looks.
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
    // A view asks a workbook source for the names of columns 1..702 only.
    virtual int32_t ColumnNumber(const std::string& Name) = 0;
    virtual std::string ColumnName(int32_t Number) = 0;
    virtual int32_t ColumnCount() = 0;
    // The cell of COLUMN (a name) in ROW; the source moves to ROW first
    // when it stands elsewhere (dBase record, query cursor). For a workbook
    // source SHEET is the view's sheet and the view has set the value's Row
    // already; SHEET is empty for the other kinds.
    virtual platform::Variant ReadCell(const std::string& Column, int32_t Row,
                                       const std::string& Sheet) = 0;
    // Writes V into the cell; a source that cannot be written ignores it.
    // A dBase source moves to ROW when it stands elsewhere (a row above the
    // record count appends a blank record) without writing back the record
    // it leaves: the view calls FinishRow for every row it wrote. For a
    // workbook source SHEET is the sheet to write to (the view's own, else
    // the last Excel sheet); the value's own sheet is left as it was.
    virtual void WriteCell(const std::string& Column, int32_t Row, const std::string& Sheet,
                           const platform::Variant& V) = 0;
    // The end of a row the view wrote into (a dBase record goes back to the
    // file here and stays current); nothing for the other sources.
    virtual void FinishRow() {}

    _VAR_* Slice(_VAR_* From, _VAR_* To) override;
    void SetSlice(_VAR_* From, _VAR_* To, _VAR_* V) override;
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override;
    bool HasMember(const std::string& Name) override;
    _VAR_* Element() override;
};
