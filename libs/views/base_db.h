// Views: values of type "BaseDB" that hold a list of column keys and a list
// of row keys over one table value, their source. Cells are addressed by a
// column key and a row key; a script reads and writes blocks of cells
// through a view, copies one block into another, fills a block with one
// value, drops rows that fail conditions (Filter), adds the cells up (Sum)
// and takes in every row of the source (AllRow).
//
// The cursor walks the cells row by row: First stands on the first cell,
// every Next moves one column to the right, after the last column the
// column stands past the end for one step, and the following Next goes to
// the first column of the next row. EOF looks at the row only.
//
// A view holds its own copy of the source value. The copy shares what the
// source wraps (the open table, the workbook, the query result), so a view
// made from a temporary table value stays valid after that value is gone.
// A source that is no table value, or whose type name is not "DBF", "Excel"
// or "ODBC", is no source: its cells read as Nil and writes do nothing.
//
// A view raises no errors of its own; errors of its source pass through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/values/object_type.h"

// Column or row keys in the order added: a name and a number each. Names
// are unique when added through Add.
struct ViewKeys {
    std::vector<std::pair<std::string, int32_t>> Items;
    std::unordered_map<std::string, int32_t> Names;  // name -> how many items carry it

    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
    bool Has(const std::string& Name) const { return Names.count(Name) != 0; }
    // Appends (NAME, NUMBER) unless a key of that name is there.
    void Add(const std::string& Name, int32_t Number);
    // Appends (NAME, NUMBER) even when a key of that name is there.
    void Push(const std::string& Name, int32_t Number);
    void EraseAt(int32_t Position);
};

// The storage of a view.
struct Rec_Base {
    ViewKeys ColKeys;
    ViewKeys RowKeys;
    int32_t ColPos = -1;
    int32_t RowPos = -1;
    _VAR_* Source = nullptr;  // the view's own copy of its source value
    std::string SheetName;    // a workbook source's sheet when the view was made
    // The view has written into the current row of a dBase source and the
    // record is not back in the file yet.
    bool RowWritten = false;
    int32_t WrittenRow = 0;
};

class BaseDB : public _Object_ {
public:
    // Registers the script method "Filter".
    BaseDB();

    // The type object; none before ViewsStartup.
    static BaseDB* Instance();

    std::string GetTypeName() override;
    void SetCallName() override;
    void* NewData() override;
    void FreeData(void*& Data) override;
    void CopyData(void* Source, void*& Destination) override;
    std::string AsStr() override;

    _VAR_* Index(_VAR_* Key) override;
    _VAR_* Slice(_VAR_* From, _VAR_* To) override;
    void SetIndex(_VAR_* Key, _VAR_* V) override;
    void SetSlice(_VAR_* From, _VAR_* To, _VAR_* V) override;
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override;
    bool HasMember(const std::string& Name) override;
    _VAR_* Position() override;
    void SetPosition(_VAR_* V) override;
    _VAR_* Element() override;
    bool Eof() override;
    void First() override;
    void Next() override;
    void Prev() override;
    void Last() override;

    // Script method: Filter(conditions [, invert]).
    _VAR_* Filter(GrafVarArray* Args);
};

// A new temporary view over a copy of TABLE (for a workbook value its sheet
// is taken as the view's), without keys.
_VAR_* NewViewOf(_VAR_* Table);

// Makes the view type once; a second call does nothing.
void ViewsStartup();
// Destroys the view type; runs after every view is released.
void ViewsShutdown();
