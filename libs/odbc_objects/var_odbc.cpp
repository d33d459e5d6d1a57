/*
 * Implements the query value type over a shared TODBC_Array. Each value's storage is a heap
 * ODBCResult, a shared pointer, so copying a value copies only the pointer and the rows stay
 * shared. Every accessor goes through Result(), which makes an empty array on demand. Cursor
 * moves, row reads and column lookups all act on that shared array, so a cursor move made through
 * one copy is seen by every other. Views come from Call, which slices the value and then fills the
 * view through AddAllRows.
 */
#include "libs/odbc_objects/var_odbc.h"

#include "engine/values/array_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"

namespace {

// The one type object; Instance gives it, and it is null before VarODBCStartup.
std::unique_ptr<VarODBC> gInstance;

}  // namespace

_VAR_* NewODBCVar(ODBCResult Result) {
    // The result is moved into the new value's storage, so the rows themselves are not copied.
    auto* v = new _VAR_(VarODBC::Instance(), true);
    *static_cast<ODBCResult*>(v->Data) = std::move(Result);
    return v;
}

void VarODBCStartup() {
    if (!gInstance) gInstance = std::make_unique<VarODBC>();
}

void VarODBCShutdown() { gInstance.reset(); }

VarODBC::VarODBC() { AddMethod("By", &MethodOf<VarODBC, &VarODBC::By>); }

VarODBC* VarODBC::Instance() { return gInstance.get(); }

std::string VarODBC::GetTypeName() { return "ODBC"; }

void VarODBC::SetCallName() {
    CallObjectName = "ODBC";
    CallMethodName.clear();
}

void* VarODBC::NewData() { return new ODBCResult(); }

void VarODBC::FreeData(void*& Data) {
    delete static_cast<ODBCResult*>(Data);
    Data = nullptr;
}

void VarODBC::CopyData(void* Source, void*& Destination) {
    // A destination without storage gets some. A missing source copies as an empty result;
    // otherwise the shared pointer is copied, so both values share the rows.
    if (!Destination) Destination = new ODBCResult();
    *static_cast<ODBCResult*>(Destination) = Source ? *static_cast<ODBCResult*>(Source) : ODBCResult();
}

TODBC_Array& VarODBC::Result() {
    // A value without storage, or with a null pointer, gets a fresh empty array here, so callers
    // never see null.
    if (!Current->Data) Current->Data = new ODBCResult();
    ODBCResult& r = *static_cast<ODBCResult*>(Current->Data);
    if (!r) r = std::make_shared<TODBC_Array>();
    return *r;
}

_VAR_* VarODBC::Index(_VAR_* Key) {
    // Without a key the base class answers.
    if (!Key) return varBaseDB::Index(Key);
    const platform::Variant key = Key->AsVariant();
    return NewVarFromVariant(Result().GetValueByKey(key));
}

std::string VarODBC::AsStr() {
    const TODBC_Array& r = Result();
    // The cursor is zero-based but shown one-based: cursor 0 over 5 rows reads ODBC(1/5).
    return GetTypeName() + "(" + std::to_string(int64_t{r.RowCursor} + 1) + "/" + std::to_string(r.RowCount()) +
           ")";
}

// A view of every column and every row, the cursor on the first row.
_VAR_* VarODBC::Call(GrafVarArray*) {
    _VAR_* x = Current;
    // First is called before slicing so the view starts at the first row. It is called again
    // afterwards because the slicing may read cells through ReadCell, which moves the shared
    // cursor.
    Result().First();
    VarPtr view(x->Slice(nullptr, nullptr));
    AddAllRows(view.get());
    Result().First();
    return view.release();
}

int32_t VarODBC::Size() { return Result().RowCount(); }

_VAR_* VarODBC::Position() { return NewIntVar(Result().RowCursor); }

void VarODBC::SetPosition(_VAR_* V) {
    // The value is narrowed to 32 bits and stored as it is, with no range check here.
    if (V) Result().RowCursor = static_cast<int32_t>(V->AsInt());
}

bool VarODBC::Eof() { return Result().Eof(); }
void VarODBC::First() { Result().First(); }
void VarODBC::Next() { Result().Next(); }
void VarODBC::Prev() { Result().Prior(); }
void VarODBC::Last() { Result().Last(); }

// Cols and Rows come before the columns, and List after them, so a column
// named like either is reached by its name in another case or by index.
_VAR_* VarODBC::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    if (!IsSet) {
        TODBC_Array& r = Result();
        if (Name == "Cols") return NewIntVar(r.ColumnCount());
        if (Name == "Rows") return NewIntVar(r.RowCount());
        // A column found by name gives its value at the current row.
        if (const int32_t col = r.FindColumn(Name); col >= 0) return NewVarFromVariant(r.GetValue(col, r.RowCursor));
        // Asked at every row of a loop over the result; the same answer as
        // the general members give, without their walk through the names.
        if (Name == "EOF") return NewBoolVar(r.Eof());
        if (Name == "List") {
            VarPtr list(NewArrayVar());
            GrafVarArray* items = ArrayItems(list.get());
            // Keys are the column numbers as text: columns a and b give {"0": "a", "1": "b"}.
            for (int32_t i = 0; i < r.ColumnCount(); ++i) items->Add(std::to_string(i), NewStrVar(r.ColumnName(i)));
            return list.release();
        }
    }
    return varBaseDB::Member(Name, V, IsSet);
}

bool VarODBC::HasMember(const std::string& Name) {
    return Name == "Cols" || Name == "Rows" || Name == "List" || Result().FindColumn(Name) >= 0 ||
           varBaseDB::HasMember(Name);
}

_VAR_* VarODBC::By(GrafVarArray* Args) {
    // With no arguments the value is nil, which is not a String and so takes the number path.
    VarPtr x(Args ? Args->Get(int64_t{0}) : NewNilVar());
    const TODBC_Array& r = Result();
    // Only the type tag decides: a String holding "1" still searches for a column named 1.
    if (VarTypeTag(x.get()) == "Str") return NewIntVar(r.FindColumn(x->AsStr()));
    return NewStrVar(r.ColumnName(static_cast<int32_t>(x->AsInt())));
}

// Rows 0 to the last; a result without rows adds none (the bounds 0 and
// -1 would name the last row).
void VarODBC::AddAllRows(_VAR_* View) {
    const int32_t rows = Result().RowCount();
    if (!View || rows == 0) return;
    // For 3 rows the bounds are 0 and 2.
    VarPtr from(NewIntVar(0)), to(NewIntVar(rows - 1));
    // A view's slice gives the view itself.
    _VAR_* same = View->Slice(from.get(), to.get());
    // Any value the slice gives other than the view itself is released; the view is not.
    if (same && same != View) same->Release();
}

_VAR_* VarODBC::FirstRow() { return NewIntVar(0); }
// LastRow is the row count, one past the last zero-based row, while FirstRow is 0.
_VAR_* VarODBC::LastRow() { return NewIntVar(Result().RowCount()); }
_VAR_* VarODBC::FirstCol() { return NewStrVar(Result().ColumnName(0)); }
// With no columns this asks ColumnName for column -1.
_VAR_* VarODBC::LastCol() { return NewStrVar(Result().ColumnName(Result().ColumnCount() - 1)); }

int32_t VarODBC::ColumnNumber(const std::string& Name) { return Result().FindColumn(Name); }
std::string VarODBC::ColumnName(int32_t Number) { return Result().ColumnName(Number); }
int32_t VarODBC::ColumnCount() { return Result().ColumnCount(); }

platform::Variant VarODBC::ReadCell(const std::string& Column, int32_t Row, const std::string&) {
    TODBC_Array& r = Result();
    // Reading a cell moves the shared cursor to its row, so every copy and view over this result
    // sees the move.
    if (r.RowCursor != Row) r.RowCursor = Row;
    return r.GetValueByKey(platform::Variant::FromString(Column));
}

// Every write is ignored, so a view cannot change the shared rows.
void VarODBC::WriteCell(const std::string&, int32_t, const std::string&, const platform::Variant&) {}
