/*
 * Implements the script type of workbook values on top of the automation layer ExcelTools. Each
 * value's Data is a heap-allocated shared_ptr to a BookHandle, and each copy gets its own pointer
 * to the same handle. A Close through any copy clears Open, after which OpenExcelRecord returns
 * null for all of them. Each cell, sheet and range operation first gets the record through Rec or
 * Filled. It then resets the layer and narrows it to the book and sheet named in the record before
 * acting. The current row lives in the record and completes any address that gives only a column.
 */
#include "libs/excel_objects/var_excel.h"

#include "engine/columns/excel_columns.h"
#include "engine/errors/script_error.h"
#include "engine/values/array_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "libs/excel/excel_format.h"
#include "libs/excel/excel_tools.h"
#include "libs/excel_objects/var_excel_format.h"

using platform::Variant;

namespace {

// Shared by the copies of one value; Close ends it for all of them.
struct BookHandle {
    // The book, sheet and current row; the same object is seen by every copy of the value.
    Rec_Excel Rec;
    // Cleared only by the Close member; once false, OpenExcelRecord and everything built on it
    // treat the value as closed, while the handle itself lives until its last copy goes.
    bool Open = true;
};
using BookRef = std::shared_ptr<BookHandle>;

// A workbook value's Data is a heap-allocated BookRef, not a BookHandle; each copy owns its own
// BookRef.
BookRef* RefOf(void* data) { return static_cast<BookRef*>(data); }

// The one type object, made by VarExcelStartup and destroyed by VarExcelShutdown; Instance returns
// null outside that span.
std::unique_ptr<VarExcel> gType;

Variant Text(const std::string& s) { return Variant::FromString(s); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLatin(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool EndsWithDigit(const std::string& s) { return !s.empty() && IsDigit(s.back()); }
bool StartsWithLetter(const std::string& s) { return !s.empty() && IsLatin(s.front()); }

// A key that ends with a digit is an address; any other is a column of ROW.
std::string AddressOf(const std::string& key, int32_t row) {
    // With row 7, key "B" gives "B7" and key "B12" stays "B12"; a key without a trailing digit,
    // such as "AB", always takes the row.
    return EndsWithDigit(key) ? key : key + std::to_string(row);
}

std::string ArgText(GrafVarArray* args, int64_t position) {
    // With no argument list the text is that of a nil value.
    VarPtr v(args ? args->Get(position) : NewNilVar());
    return v->AsStr();
}

int32_t ArgCount(GrafVarArray* args) { return args ? args->Count : 0; }

// A refused operation of the layer becomes a script error with its reason.
void Check(bool ok, const std::string& what) {
    // Passes the layer's LastError along with the message, so the script sees both the operation
    // and the layer's reason; on success nothing happens.
    if (!ok) RaiseScriptError(ExcelTools().LastError, "Excel: " + what);
}

}  // namespace

VarExcel::VarExcel() {
    AddMethod("SaveAs", &MethodOf<VarExcel, &VarExcel::SaveAs>);
    AddMethod("AddList", &MethodOf<VarExcel, &VarExcel::AddList>);
    AddMethod("Format", &MethodOf<VarExcel, &VarExcel::FormatOf>);
    AddMethod("Cut", &MethodOf<VarExcel, &VarExcel::Cut>);
    AddMethod("Copy", &MethodOf<VarExcel, &VarExcel::Copy>);
    AddMethod("Paste", &MethodOf<VarExcel, &VarExcel::Paste>);
    AddMethod("Clean", &MethodOf<VarExcel, &VarExcel::Clean>);
}

VarExcel* VarExcel::Instance() { return gType.get(); }

std::string VarExcel::GetTypeName() { return "Excel"; }

void VarExcel::SetCallName() {
    CallObjectName = "Excel";
    CallMethodName.clear();
}

// New values have no storage: the creator gives them their record.
void* VarExcel::NewData() { return nullptr; }

// Deletes only this copy's BookRef; the shared handle, and with it the record, goes with the last
// copy.
void VarExcel::FreeData(void*& Data) {
    delete RefOf(Data);
    Data = nullptr;
}

void VarExcel::CopyData(void* Source, void*& Destination) {
    // A copy gets a new BookRef to the same handle, so sheet changes, row moves and Close made
    // through either copy show in both; a value without storage copies as one without storage.
    Destination = Source ? new BookRef(*RefOf(Source)) : nullptr;
}

// True for a value without storage, for a value whose type is not VarExcel or derived from it, and
// after Close.
bool VarExcel::IsNull() { return OpenExcelRecord(Current) == nullptr; }

Rec_Excel* VarExcel::ExcelRecord(_VAR_* Value) { return OpenExcelRecord(Value); }

Rec_Excel& VarExcel::Rec() {
    Rec_Excel* r = OpenExcelRecord(Current);
    if (!r) RaiseScriptError("Excel: workbook closed");
    return *r;
}

Rec_Excel& VarExcel::Filled() {
    Rec_Excel& r = Rec();
    // Only the first use asks the layer: the book's active sheet at that moment becomes the
    // value's sheet and stays so until Call, a sheet member or ShName changes it.
    if (r.SheetName.empty()) {
        TExcelTools& t = ExcelTools();
        t.Reset();
        t.Narrow(Text(r.BookName)).SelectActiveSheet();
        r.SheetName = t.GetName();
    }
    return r;
}

TExcelTools& VarExcel::AtSheet(const Rec_Excel& r, const std::string& sheet) {
    TExcelTools& t = ExcelTools();
    // Reset clears any narrowing left by an earlier operation, so the book and sheet are always
    // named afresh from the record.
    t.Reset();
    return t.Narrow(Text(r.BookName)).Narrow(Text(sheet));
}

bool VarExcel::SelectSheetByName(Rec_Excel& r, const std::string& name) {
    TExcelTools& t = ExcelTools();
    bool found = false;
    // Any exception from the layer, such as for a missing sheet or book, counts as not found.
    try {
        t.Reset();
        t.Narrow(Text(r.BookName)).SelectSheet(Text(name));
        found = true;
    } catch (...) {
        // no such sheet (or no such book): the value keeps its sheet
    }
    // Reset after both outcomes, so the layer is left unnarrowed for the next operation.
    t.Reset();
    // Only a sheet that was found becomes the value's sheet; a failed name leaves SheetName as it
    // was.
    if (found) r.SheetName = name;
    return found;
}

int32_t VarExcel::LastUsedRow() {
    Rec_Excel& r = Filled();
    // The last used row of the value's current sheet; it is also Size and the bound that Eof
    // checks.
    return AtSheet(r, r.SheetName).LastRow();
}

// ---- cells ----

_VAR_* VarExcel::Index(_VAR_* Key) {
    Rec_Excel& r = Filled();
    TExcelTools& t = AtSheet(r, r.SheetName);
    // An Int key is a column number read at the current row: key 3 at row 5 reads column 3 of row
    // 5. Any other key goes through its text.
    if (Key && Key->TypeName == "Int")
        return NewVarFromVariant(t.GetCellValue(r.Row, static_cast<int32_t>(Key->AsInt())));
    // A missing key becomes the text "Null" and goes through AddressOf like any other column text.
    const std::string key = Key ? Key->AsStr() : std::string("Null");
    return NewVarFromVariant(t.GetRangeValue(AddressOf(key, r.Row)));
}

void VarExcel::SetIndex(_VAR_* Key, _VAR_* V) {
    Rec_Excel& r = Filled();
    // A missing value writes Null.
    const Variant value = V ? V->AsVariant() : Variant::Null();
    TExcelTools& t = AtSheet(r, r.SheetName);
    if (Key && Key->TypeName == "Int") {
        t.SetCellValue(r.Row, static_cast<int32_t>(Key->AsInt()), value);
        return;
    }
    const std::string key = Key ? Key->AsStr() : std::string("Null");
    t.SetRangeValue(AddressOf(key, r.Row), value);
}

// ---- the value ----

std::string VarExcel::AsStr() {
    const Rec_Excel* r = OpenExcelRecord(Current);
    // A closed value still prints with its type name instead of raising.
    if (!r) return Current->TypeName + "(closed)";
    // Row 5 in book report.xlsx on Sheet1 prints as Excel(5; report.xlsx:>Sheet1).
    return Current->TypeName + "(" + std::to_string(r->Row) + "; " + r->BookName + ":>" + r->SheetName + ")";
}

_VAR_* VarExcel::Call(GrafVarArray* Args) {
    _VAR_* x = Current;
    Rec_Excel& r = Rec();
    VarPtr arg(Args ? Args->Get(int64_t{0}) : NewNilVar());
    // An Int argument picks the sheet by its position in the book, counted from 1 as in the List
    // member, and its name becomes the value's sheet.
    if (arg->TypeName == "Int") {
        TExcelTools& t = ExcelTools();
        t.Reset();
        r.SheetName = t.Narrow(Text(r.BookName)).SheetNameByIndex(static_cast<int32_t>(arg->AsInt()));
    } else {
        // Any other argument is a sheet name; an unknown name leaves the current sheet.
        SelectSheetByName(r, arg->AsStr());
    }
    // Fills the sheet from the book's active one when the step above left SheetName empty.
    Filled();
    return x;
}

int32_t VarExcel::Size() { return LastUsedRow(); }

_VAR_* VarExcel::Position() { return NewIntVar(Rec().Row); }

// A missing value sets row 0, which Eof treats as outside the data.
void VarExcel::SetPosition(_VAR_* V) { Rec().Row = static_cast<int32_t>(V ? V->AsInt() : 0); }

bool VarExcel::Eof() {
    const int32_t row = Filled().Row;
    // A new value's row 0 counts as the end until First or a position is set; with a last used row
    // of 3, rows 1 to 3 are inside and row 4 is the end.
    return row < 1 || row > LastUsedRow();
}

// Uses Filled rather than Rec, so the sheet is fixed before walking starts.
void VarExcel::First() { Filled().Row = 1; }

// Next and Prev move the row without asking the layer; Eof tells when they leave the used rows.
void VarExcel::Next() { ++Rec().Row; }

void VarExcel::Prev() { --Rec().Row; }

void VarExcel::Last() {
    const int32_t last = LastUsedRow();
    Rec().Row = last;
}

// ---- members ----

_VAR_* VarExcel::ReadMember(const std::string& n) {
    _VAR_* x = Current;
    // Filled runs before any name is checked, so reading any member of a closed value raises, and
    // a value without a sheet gets the active one first.
    Rec_Excel& r = Filled();
    TExcelTools& t = ExcelTools();
    if (n == "Name") return NewStrVar(r.BookName);
    if (n == "FullName") {
        t.Reset();
        return NewStrVar(t.Narrow(Text(r.BookName)).BookFullName());
    }
    if (n == "ShName") return NewStrVar(r.SheetName);
    if (n == "Save") {
        Check(AtSheet(r, r.SheetName).SaveBook(), "cannot save '" + r.BookName + "'");
        return x;
    }
    if (n == "Activate") {
        t.Reset();
        t.Narrow(Text(r.BookName)).ActivateBook();
        return x;
    }
    if (n == "Select") {
        AtSheet(r, r.SheetName).ActivateSheet();
        return x;
    }
    if (n == "Delete") {
        t.Reset();
        Check(t.Narrow(Text(r.BookName)).DeleteSheet(Text(r.SheetName)),
              "cannot delete the sheet '" + r.SheetName + "' of '" + r.BookName + "'");
        return x;
    }
    if (n == "Rows") return LastRow();
    if (n == "Cols") return LastCol();
    if (n == "Close") {
        t.Reset();
        Check(t.Narrow(Text(r.BookName)).CloseBook(), "cannot close '" + r.BookName + "'");
        (*RefOf(x->Data))->Open = false;
        // The result is nil, not the value, since the value can no longer be used.
        return NewNilVar();
    }
    if (n == "List") {
        VarPtr list(NewArrayVar());
        GrafVarArray* items = ArrayItems(list.get());
        t.Reset();
        const int32_t count = t.Narrow(Text(r.BookName)).SheetCount();
        for (int32_t i = 1; i <= count; ++i) {
            t.Reset();
            const std::string name = t.Narrow(Text(r.BookName)).SheetNameByIndex(i);
            // Keys are "0", "1", … taken from the array's current count, while the layer numbers
            // sheets from 1.
            items->Add(std::to_string(items->Count), NewStrVar(name));
        }
        return list.release();
    }
    // Any other name that is a sheet of the book makes that sheet current and returns the value;
    // nullptr tells Member to look further.
    if (SelectSheetByName(r, n)) return x;
    return nullptr;
}

_VAR_* VarExcel::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    Rec_Excel& r = Filled();
    if (!IsSet) {
        // Reads go to the fixed names and sheet names first, then to the base members, and only
        // then to a cell; a sheet or base member of the same name hides the cell.
        if (_VAR_* m = ReadMember(Name)) return m;
        VarPtr d(varBaseDB::Member(Name, V, false));
        // A non-nil base result wins; a nil one is still returned when the name does not start
        // with a letter and so cannot be a cell.
        if (!IsNilValue(d.get())) return d.release();
        if (!StartsWithLetter(Name)) return d.release();
        // Read at the current row unless the name ends with a digit: with row 4, member C reads
        // C4.
        return NewVarFromVariant(AtSheet(r, r.SheetName).GetRangeValue(AddressOf(Name, r.Row)));
    }
    if (Name == "ShName") {
        // Assigning Null leaves the sheet's name unchanged but still returns nil.
        if (V && V->TypeName != "Null") {
            const std::string name = V->AsStr();
            AtSheet(r, r.SheetName).SetName(name);
            r.SheetName = name;
        }
        return NewNilVar();
    }
    // A member named like a cell is the cell, read and written every time;
    // nothing of it is kept on the value.
    if (Name != "Position" && StartsWithLetter(Name)) {
        const Variant value = V ? V->AsVariant() : Variant::Null();
        AtSheet(r, r.SheetName).SetRangeValue(AddressOf(Name, r.Row), value);
        return NewNilVar();
    }
    return varBaseDB::Member(Name, V, IsSet);
}

bool VarExcel::HasMember(const std::string& Name) {
    static const char* const kNames[] = {"Name", "FullName", "ShName", "Save", "Activate", "Select",
                                         "Delete", "Rows", "Cols", "Close", "List"};
    for (const char* n : kNames)
        if (Name == n) return true;
    // A closed value answers only the fixed names above.
    Rec_Excel* r = OpenExcelRecord(Current);
    if (!r) return false;
    // Asking about a sheet name also makes that sheet the value's current one.
    if (SelectSheetByName(*r, Name)) return true;
    if (varBaseDB::HasMember(Name)) return true;
    // Any name ending with a digit or starting with a letter counts as a member, since it can be
    // read as a cell.
    return EndsWithDigit(Name) || StartsWithLetter(Name);
}

// ---- methods ----

_VAR_* VarExcel::SaveAs(GrafVarArray* Args) {
    _VAR_* x = Current;
    Rec_Excel& r = Rec();
    const std::string path = ArgText(Args, 0);
    TExcelTools& t = ExcelTools();
    t.Reset();
    // A refused save raises before the record changes; after saving to /data/out/report.xlsx the
    // book is known as report.xlsx.
    Check(t.Narrow(Text(r.BookName)).SaveBookAs(path), "cannot save '" + r.BookName + "' as '" + path + "'");
    // The book now goes by the name of its new file.
    r.BookName = BookNameOfPath(path);
    return x;
}

_VAR_* VarExcel::AddList(GrafVarArray* Args) {
    _VAR_* x = Current;
    Rec_Excel& r = Rec();
    const std::string name = ArgText(Args, 0);
    TExcelTools& t = ExcelTools();
    t.Reset();
    // The new sheet does not become the value's sheet; the record is left unchanged.
    Check(t.Narrow(Text(r.BookName)).AddSheet(name), "cannot add the sheet '" + name + "' to '" + r.BookName + "'");
    return x;
}

_VAR_* VarExcel::FormatOf(GrafVarArray* Args) {
    Rec_Excel& r = Filled();
    const std::string from = ArgText(Args, 0);
    TExcelTools& t = AtSheet(r, r.SheetName);
    std::unique_ptr<TExcelFormat> f;
    std::string range = from;
    // One argument is a single address or range; two are its corners, shown as "A1:C3" in the
    // error message.
    if (ArgCount(Args) < 2) {
        f = t.GetFormat(from);
    } else {
        const std::string to = ArgText(Args, 1);
        range += ":" + to;
        f = t.GetFormat2(from, to);
    }
    // A null format from the layer means the range was not found; the error names the current
    // sheet.
    Check(f != nullptr, "no range '" + range + "' on the sheet '" + r.SheetName + "'");
    // The format value owns the layer's format object from here on.
    return NewExcelFormatVar(std::move(f));
}

_VAR_* VarExcel::RangeMethod(GrafVarArray* Args, RangeOp One, RangeOp2 Two) {
    _VAR_* x = Current;
    Rec_Excel& r = Filled();
    const int32_t count = ArgCount(Args);
    // With no arguments the four range methods do nothing and return the value.
    if (count == 0) return x;
    const std::string from = ArgText(Args, 0);
    TExcelTools& t = AtSheet(r, r.SheetName);
    // One argument goes to the one-address operation, two to the corner one; any more are ignored.
    if (count == 1)
        (t.*One)(from);
    else
        (t.*Two)(from, ArgText(Args, 1));
    return x;
}

_VAR_* VarExcel::Cut(GrafVarArray* Args) {
    return RangeMethod(Args, &TExcelTools::CutRange, &TExcelTools::CutRange2);
}
_VAR_* VarExcel::Copy(GrafVarArray* Args) {
    return RangeMethod(Args, &TExcelTools::CopyRange, &TExcelTools::CopyRange2);
}
_VAR_* VarExcel::Paste(GrafVarArray* Args) {
    return RangeMethod(Args, &TExcelTools::PasteRange, &TExcelTools::PasteRange2);
}
_VAR_* VarExcel::Clean(GrafVarArray* Args) {
    return RangeMethod(Args, &TExcelTools::ClearRange, &TExcelTools::ClearRange2);
}

// ---- table value ----

void VarExcel::AddAllRows(_VAR_* View) {
    VarPtr from(FirstRow());
    VarPtr to(LastRow());
    _VAR_* result = View->Slice(from.get(), to.get());
    // Slice may return the view itself or a new value; a new one is not kept and is released at
    // once.
    if (result != View) VarPtr drop(result);
}

_VAR_* VarExcel::FirstRow() { return NewIntVar(1); }

_VAR_* VarExcel::LastRow() { return NewIntVar(LastUsedRow()); }

_VAR_* VarExcel::FirstCol() { return NewStrVar("A"); }

_VAR_* VarExcel::LastCol() { return NewStrVar(ExcelColName(ColumnCount())); }

int32_t VarExcel::ColumnNumber(const std::string& Name) { return ExcelColNumber(Name); }

std::string VarExcel::ColumnName(int32_t Number) { return ExcelColName(Number); }

int32_t VarExcel::ColumnCount() {
    Rec_Excel& r = Filled();
    return AtSheet(r, r.SheetName).LastColumn();
}

Variant VarExcel::ReadCell(const std::string& Column, int32_t Row, const std::string& Sheet) {
    Rec_Excel& r = Rec();
    // Reading a cell for a view also moves the value's row to that row.
    r.Row = Row;
    // Uses the given sheet, not the value's sheet: column C and row 7 read C7 of SHEET.
    return AtSheet(r, Sheet).GetRangeValue(Column + std::to_string(Row));
}

void VarExcel::WriteCell(const std::string& Column, int32_t Row, const std::string& Sheet, const Variant& V) {
    Rec_Excel& r = Rec();
    r.Row = Row;
    AtSheet(r, Sheet).SetRangeValue(Column + std::to_string(Row), V);
}

// ---- free functions ----

_VAR_* NewExcelVar() {
    auto* v = new _VAR_(VarExcel::Instance(), true);
    // The handle starts open with empty names and row 0; the sheet is filled on first use.
    v->Data = new BookRef(std::make_shared<BookHandle>());
    return v;
}

Rec_Excel* OpenExcelRecord(_VAR_* V) {
    // dynamic_cast accepts VarExcel and any type derived from it.
    if (!V || !V->Data || !dynamic_cast<VarExcel*>(V->ValueType)) return nullptr;
    BookRef* ref = RefOf(V->Data);
    // An empty shared pointer and a closed handle both give no record.
    if (!*ref || !(*ref)->Open) return nullptr;
    return &(*ref)->Rec;
}

std::string BookNameOfPath(const std::string& Path) {
    // Both separators count: C:\dir\a.xlsx and /dir/a.xlsx both give a.xlsx, and a path with
    // neither is returned whole.
    const size_t cut = Path.find_last_of("\\/");
    return cut == std::string::npos ? Path : Path.substr(cut + 1);
}

void VarExcelStartup() {
    // Repeated start-ups keep the existing type object.
    if (!gType) gType = std::make_unique<VarExcel>();
}

void VarExcelShutdown() { gType.reset(); }
