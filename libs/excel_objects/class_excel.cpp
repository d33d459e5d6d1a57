/*
 * Implements the script global that opens or creates workbooks and controls the shared
 * application, all through the single ExcelTools instance. A call connects on demand and opens the
 * workbook at the path, or creates and saves a new one. It then resets the shared selection and
 * narrows it to that book's active sheet to fill the record of the returned workbook value.
 * Indexing wraps an already open book, and Member reads or sets the application-level properties.
 * Startup registers the creator once, and Shutdown frees it and releases the application.
 */
#include "libs/excel_objects/class_excel.h"

#include <algorithm>
#include <memory>

#include "engine/builtins/hooks.h"
#include "engine/errors/script_error.h"
#include "engine/values/array_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "libs/excel/excel_tools.h"
#include "libs/excel_objects/var_excel.h"
#include "platform/locale/case_tables.h"

using platform::Variant;

namespace {

// Owns the creator registered in the System table; Shutdown frees it.
std::unique_ptr<ClassExcel> gCreator;

Variant Text(const std::string& s) { return Variant::FromString(s); }

// The application is reached on first use; false when it cannot be.
bool Connected() {
    TExcelTools& t = ExcelTools();
    // A Null AppRef means no application yet or one let go by Release; any other kind counts as
    // connected without a further check.
    if (t.AppRef.Kind() == platform::VarKind::Null) return t.Connect();
    return true;
}

bool EndsWithXls(const std::string& path) {
    // Compares the last four characters after lower-casing Latin letters, so "Book.XLS" matches
    // but "Book.xlsx" does not.
    return path.size() >= 4 && platform::LowerLatin(path.substr(path.size() - 4)) == ".xls";
}

// The notices go out in one call, as one line.
void Notify(const std::string& text) {
    // Without an output hook the notice is dropped; otherwise the text goes as the single element
    // keyed "0".
    if (!OutputHook) return;
    GrafVarArray args;
    args.Add("0", NewStrVar(text));
    OutputHook(&args);
}

// Opens or makes the workbook at PATH (backslashes) and fills R.
std::string OpenOrCreate(const std::string& path, Rec_Excel& r) {
    TExcelTools& t = ExcelTools();
    // The book name is filled before the open so the record has it on both the open and the create
    // path.
    r.BookName = BookNameOfPath(path);
    if (t.OpenBook(path)) return "Opening Excel: " + path;
    // A file that is there but cannot be opened (damaged, locked, of
    // another format) is the user's: nothing is saved over it.
    if (TExcelTools::FileExists(path))
        RaiseScriptError(t.LastError, "Excel: the workbook '" + path + "' cannot be opened; the file is left as it is");
    // Only .xlsx files are written: a new book under ".xls" would be a
    // file of the wrong format.
    if (EndsWithXls(path))
        RaiseScriptError("Excel: '" + path + "': .xls workbooks are not supported, save as .xlsx");
    if (!t.AddBook()) RaiseScriptError(t.LastError, "Error for Excel");
    if (!t.SaveBookAs(path)) {
        // LastError is copied first because the guarded CloseBook below overwrites it, leaving it
        // empty on success.
        const std::string why = t.LastError;
        // The book just added is the active one: it goes again.
        t.SelectActiveBook();
        t.CloseBook();
        RaiseScriptError(why, "Excel: the new workbook cannot be saved as '" + path + "'");
    }
    return "Creating Excel: " + path;
}

}  // namespace

std::string ClassExcel::GetTypeName() { return "Creator>Excel"; }

void ClassExcel::SetCallName() {
    CallObjectName = "Creator>Excel";
    CallMethodName.clear();
}

_VAR_* ClassExcel::Call(GrafVarArray* Args) {
    TExcelTools& t = ExcelTools();
    if (!Connected()) RaiseScriptError(t.LastError, "Not connected for Excel;");
    // With no argument array, a nil value is read as the path.
    VarPtr arg(Args ? Args->Get(int64_t{0}) : NewNilVar());
    std::string path = arg->AsStr();
    // Forward slashes become backslashes, so a/b/c.xlsx reaches OpenBook and FileExists as
    // a\b\c.xlsx.
    std::replace(path.begin(), path.end(), '/', '\\');
    VarPtr book(NewExcelVar());
    Rec_Excel& r = *OpenExcelRecord(book.get());
    const std::string notice = OpenOrCreate(path, r);
    // Reset drops any selection or pending reset left by an earlier chain before narrowing to the
    // new book by its name.
    t.Reset();
    t.Narrow(Text(r.BookName)).SelectActiveSheet();
    r.SheetName = t.GetName();
    // The notice goes out only after the open or create and the sheet lookup have run, so a raised
    // error sends none.
    Notify(notice);
    // Ownership of the new value passes to the caller.
    return book.release();
}

_VAR_* ClassExcel::Index(_VAR_* Key) {
    TExcelTools& t = ExcelTools();
    Connected();
    // A missing key is passed as Null; the value is made whether or not the selection succeeded,
    // with whatever name GetName returns.
    t.SelectBook(Key ? Key->AsVariant() : Variant::Null());
    VarPtr book(NewExcelVar());
    OpenExcelRecord(book.get())->BookName = t.GetName();
    return book.release();
}

_VAR_* ClassExcel::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    TExcelTools& t = ExcelTools();
    // Only reading these members, or reading or setting Visible, reaches for the application; any
    // other name goes to the base object without connecting.
    if (Name == "Visible" || (!IsSet && (Name == "Close" || Name == "CloseAll" || Name == "Book" ||
                                          Name == "List" || Name == "Sheild")))
        Connected();
    if (IsSet) {
        if (Name != "Visible") return _Object_::Member(Name, V, IsSet);
        // A missing value turns visibility off.
        t.SetVisible(V && V->AsBool());
        return NewNilVar();
    }
    if (Name == "Visible") return NewBoolVar(t.IsVisible);
    if (Name == "Close") return NewBoolVar(t.Quit());
    if (Name == "CloseAll") return NewBoolVar(t.CloseAll());
    if (Name == "Book") {
        t.SelectActiveBook();
        return NewStrVar(t.GetName());
    }
    if (Name == "List") {
        VarPtr list(NewArrayVar());
        GrafVarArray* items = ArrayItems(list.get());
        const int32_t count = t.BookCount();
        // Books are numbered from 1 and keyed "1", "2" and so on; a failed BookCount of -1 leaves
        // the list empty.
        for (int32_t i = 1; i <= count; ++i) items->Add(std::to_string(i), NewStrVar(t.BookNameByIndex(i)));
        return list.release();
    }
    if (Name == "Sheild") {
        // Reset drops an earlier chain's selection before the active sheet is taken.
        t.Reset();
        t.SelectActiveSheet();
        return NewStrVar(t.GetName());
    }
    return _Object_::Member(Name, V, IsSet);
}

bool ClassExcel::HasMember(const std::string& Name) {
    // Must name the same members that Member handles, or HasMember and Member disagree.
    static const char* const kNames[] = {"Visible", "Close", "CloseAll", "Book", "List", "Sheild"};
    for (const char* n : kNames)
        if (Name == n) return true;
    return _Object_::HasMember(Name);
}

void ClassExcelStartup() {
    // A second startup keeps the first creator and its System entry.
    if (gCreator) return;
    gCreator = std::make_unique<ClassExcel>();
    SystemTable->Add("Excel", new _VAR_(gCreator.get(), false));
}

void ClassExcelShutdown() {
    gCreator.reset();
    ExcelTools().Release();
}
