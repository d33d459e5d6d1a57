/*
 * Drives the spreadsheet program through automation. AppRef is the application, BookRef and
 * SheetRef narrow the target, and RangeRef holds the last range or collection fetched. A book or
 * sheet slot counts as chosen when it does not hold a String, and Reset puts the placeholder back.
 * Narrow takes keys one by one, choosing a book and then a sheet; a range or cell selection
 * afterwards sets ResetPending so the next Narrow starts again from the application. Guarded turns
 * any std::exception into Ok false and LastError, while several unguarded methods let errors pass
 * but still reset the selection on the way out.
 */
#include "libs/excel/excel_tools.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "libs/excel/excel_format.h"
#include "libs/excel/excel_values.h"
#include "platform/files/os_path.h"
#include "platform/workbook/dispatch.h"

using platform::CallKind;
using platform::Variant;
using platform::VarKind;

namespace {

constexpr std::string_view kPlaceholder = "str";

// Runs its action when the scope ends, however it ends.
template <class F>
class AtExit {
public:
    explicit AtExit(F f) : f_(std::move(f)) {}
    ~AtExit() { f_(); }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    F f_;
};

Variant Text(const std::string& s) { return Variant::FromString(s); }
Variant Int32(int32_t v) { return Variant::FromInt(v, VarKind::Int32); }
// An error Variant carrying kParamNotFound, used to leave an argument out.
Variant NotGiven() { return Variant::FromError(platform::kParamNotFound); }
// One argument, passed where it is.
std::span<const Variant> One(const Variant& v) { return {&v, 1}; }

const Variant& Placeholder() {
    static const Variant placeholder = Variant::FromString(std::string(kPlaceholder));
    return placeholder;
}

bool IsPlaceholder(const Variant& v) {
    // Compares the text too, unlike BookSelected, which tests only the kind.
    return v.Kind() == VarKind::String && std::string_view(v.StringValue()) == kPlaceholder;
}

}  // namespace

TExcelTools::TExcelTools()
    : TExcelTools([] { return platform::CreateAutomationObject("Excel.Application"); }) {}

TExcelTools::TExcelTools(Connector connect) : connect_(std::move(connect)) {
    // There is no application until Connect. A Null AppRef is not a String, so Target returns it
    // when no book is chosen.
    AppRef = Variant::Null();
    BookRef = Placeholder();
    SheetRef = Placeholder();
}

TExcelTools::~TExcelTools() = default;

TExcelTools& ExcelTools() {
    static TExcelTools tools;
    return tools;
}

template <class F>
bool TExcelTools::Guarded(F body) {
    // Ok and LastError are cleared on entry, so they always describe the latest guarded call. Only
    // std::exception is caught; anything else still propagates.
    Ok = true;
    LastError.clear();
    try {
        body();
    } catch (const std::exception& e) {
        Ok = false;
        LastError = e.what();
    }
    return Ok;
}

void TExcelTools::AlertsOff() { Put(AppRef, "DisplayAlerts", Variant::FromBool(false)); }
void TExcelTools::AlertsOn() { Put(AppRef, "DisplayAlerts", Variant::FromBool(true)); }

bool TExcelTools::BookSelected() const { return BookRef.Kind() != VarKind::String; }
bool TExcelTools::SheetSelected() const { return SheetRef.Kind() != VarKind::String; }

const Variant& TExcelTools::Target() const {
    // A sheet wins over a book, and the application is used only when neither is chosen.
    if (SheetSelected()) return SheetRef;
    if (!BookSelected()) return AppRef;
    return BookRef;
}

Variant TExcelTools::CallBook(std::string_view member, std::span<const Variant> args) const {
    if (BookSelected()) return Call(BookRef, member, args);
    // Without a chosen book, the call goes to the application's active workbook.
    return Call(Call(AppRef, "ActiveWorkbook"), member, args);
}

bool TExcelTools::Connect() {
    return Guarded([&] {
        auto app = connect_();
        // An empty result from the connector raises, so Guarded reports it as a failure.
        if (!app) throw platform::AutomationError("Excel.Application could not be created");
        AppRef = Variant::FromObject(std::move(app));
    });
}

void TExcelTools::Release() {
    // Drops every reference and flag; RangeRef becomes an empty Variant.
    AppRef = Variant::Null();
    RangeRef = Variant();
    Reset();
    Ok = false;
    IsVisible = false;
    ResetPending = false;
    LastError.clear();
}

void TExcelTools::SetVisible(bool flag) {
    Guarded([&] {
        // IsVisible changes only when the property call succeeds.
        Put(AppRef, "visible", Variant::FromBool(flag));
        IsVisible = flag;
    });
}

void TExcelTools::Reset() {
    // A chain resets twice (the pending reset, then the book's selection):
    // a slot that holds the placeholder already is left as it is.
    if (!IsPlaceholder(BookRef)) BookRef = Placeholder();
    if (!IsPlaceholder(SheetRef)) SheetRef = Placeholder();
}

TExcelTools& TExcelTools::Narrow(const Variant& key) {
    // A reset left pending by a range selection happens before this key is used, so the key starts
    // a new book.
    if (ResetPending) {
        ResetPending = false;
        Reset();
    }
    // A third key, with both book and sheet chosen, is ignored.
    if (!BookSelected())
        SelectBook(key);
    else if (!SheetSelected())
        SelectSheet(key);
    return *this;
}

void TExcelTools::SelectBook(const Variant& key) {
    // Choosing a book clears any sheet left from the earlier chain.
    Reset();
    BookRef = Get(AppRef, "Workbooks", One(key));
}

void TExcelTools::SelectSheet(const Variant& key) {
    try {
        Variant sheets = CallBook("Sheets");
        SheetRef = Get(sheets, "Item", One(key));
    } catch (...) {
        Reset();  // a failed sheet leaves no book behind for the next operation
        throw;
    }
}

void TExcelTools::SelectActiveBook() {
    Reset();
    BookRef = Call(AppRef, "ActiveWorkbook");
}

void TExcelTools::SelectActiveSheet() {
    try {
        SheetRef = CallBook("ActiveSheet");
    } catch (...) {
        Reset();
        throw;
    }
}

void TExcelTools::SelectRange(const std::string& address) {
    // A failed selection keeps the previous RangeRef and sets Ok false. Either way, book and sheet
    // are cleared before the next Narrow.
    Guarded([&] { RangeRef = Get(Target(), "Range", std::array{Text(address)}); });
    ResetPending = true;
}

void TExcelTools::SelectRange2(const std::string& from, const std::string& to) {
    Guarded([&] { RangeRef = Get(Target(), "Range", std::array{Text(from), Text(to)}); });
    ResetPending = true;
}

void TExcelTools::SelectCell(int32_t row, int32_t column) {
    Guarded([&] { RangeRef = Get(Target(), "Cells", std::array{Int32(row), Int32(column)}); });
    ResetPending = true;
}

std::string TExcelTools::GetName() {
    // The guard resets the selection even when Call throws, so an error leaves no book or sheet
    // chosen.
    AtExit reset([&] { Reset(); });
    if (SheetSelected()) return VariantToText(Call(SheetRef, "Name"));
    // With no book or sheet chosen, the result is empty rather than the application's name.
    if (!BookSelected()) return std::string();
    return VariantToText(Call(BookRef, "Name"));
}

std::string TExcelTools::BookFullName() {
    AtExit reset([&] { Reset(); });
    if (!BookSelected()) return std::string();
    return VariantToText(Call(BookRef, "FullName"));
}

int32_t TExcelTools::BookCount() {
    int32_t count = -1;
    Guarded([&] { count = VariantToInt(Call(Call(AppRef, "Workbooks"), "Count")); });
    Reset();
    // A failure returns -1, however far the body got.
    return Ok ? count : -1;
}

std::string TExcelTools::BookNameByIndex(int32_t i) {
    std::string name;
    Guarded([&] { name = VariantToText(Call(Get(AppRef, "Workbooks", std::array{Int32(i)}), "Name")); });
    // Unlike BookCount, the reset is only marked pending, so the current selection lasts until the
    // next Narrow.
    ResetPending = true;
    return Ok ? name : std::string();
}

int32_t TExcelTools::SheetCount() {
    int32_t count = -1;
    Guarded([&] {
        // RangeRef is reused to hold the Sheets collection and no longer holds a range afterwards.
        RangeRef = Call(BookSelected() ? BookRef : AppRef, "Sheets");
        count = VariantToInt(Call(RangeRef, "Count"));
    });
    Reset();
    return Ok ? count : -1;
}

std::string TExcelTools::SheetNameByIndex(int32_t i) {
    std::string name;
    Guarded([&] {
        RangeRef = CallBook("Sheets");
        name = VariantToText(Call(Get(RangeRef, "Item", std::array{Int32(i)}), "Name"));
    });
    ResetPending = true;
    return Ok ? name : std::string();
}

int32_t TExcelTools::LastRow() {
    AtExit reset([&] { Reset(); });
    RangeRef = Call(Target(), "Cells");
    // The first argument is a constant of the spreadsheet program, and NotGiven leaves the second
    // out.
    return VariantToInt(Call(Call(RangeRef, "SpecialCells", std::array{Int32(11), NotGiven()}), "Row"));
}

int32_t TExcelTools::LastColumn() {
    AtExit reset([&] { Reset(); });
    RangeRef = Call(Target(), "Cells");
    return VariantToInt(Call(Call(RangeRef, "SpecialCells", std::array{Int32(11), NotGiven()}), "Column"));
}

Variant TExcelTools::GetRangeValue(const std::string& address) {
    SelectRange(address);
    // A failed selection reads as an Int8 zero, as a format without a range does; a failing Value
    // call raises.
    if (!Ok) return Variant::FromInt(0, VarKind::Int8);
    return Call(RangeRef, "Value");
}

void TExcelTools::SetRangeValue(const std::string& address, const Variant& value) {
    SelectRange(address);
    if (Ok) Put(RangeRef, "Value", value);
}

Variant TExcelTools::GetCellValue(int32_t row, int32_t column) {
    SelectCell(row, column);
    if (!Ok) return Variant::FromInt(0, VarKind::Int8);
    return Call(RangeRef, "Value");
}

void TExcelTools::SetCellValue(int32_t row, int32_t column, const Variant& value) {
    SelectCell(row, column);
    if (Ok) Put(RangeRef, "Value", value);
}

void TExcelTools::ClipboardCall(const Variant& range, const char* via, const char* member) {
    // The range is selected first because the follow-up is asked of the application: Selection for
    // clear, copy and cut, ActiveSheet for paste.
    Call(range, "Select");
    Call(Call(AppRef, via), member);
}

void TExcelTools::ClearRange(const std::string& a) {
    SelectRange(a);
    if (Ok) ClipboardCall(RangeRef, "Selection", "ClearContents");
}
void TExcelTools::ClearRange2(const std::string& a, const std::string& b) {
    SelectRange2(a, b);
    if (Ok) ClipboardCall(RangeRef, "Selection", "ClearContents");
}
void TExcelTools::CopyRange(const std::string& a) {
    SelectRange(a);
    if (Ok) ClipboardCall(RangeRef, "Selection", "Copy");
}
void TExcelTools::CopyRange2(const std::string& a, const std::string& b) {
    SelectRange2(a, b);
    if (Ok) ClipboardCall(RangeRef, "Selection", "Copy");
}
void TExcelTools::CutRange(const std::string& a) {
    SelectRange(a);
    if (Ok) ClipboardCall(RangeRef, "Selection", "Cut");
}
void TExcelTools::CutRange2(const std::string& a, const std::string& b) {
    SelectRange2(a, b);
    if (Ok) ClipboardCall(RangeRef, "Selection", "Cut");
}
void TExcelTools::PasteRange(const std::string& a) {
    SelectRange(a);
    if (Ok) ClipboardCall(RangeRef, "ActiveSheet", "Paste");
}
void TExcelTools::PasteRange2(const std::string& a, const std::string& b) {
    SelectRange2(a, b);
    if (Ok) ClipboardCall(RangeRef, "ActiveSheet", "Paste");
}

bool TExcelTools::OpenBook(const std::string& path) {
    // Reset runs after the guarded body, so the selection is cleared whether or not opening
    // worked.
    Guarded([&] { Call(Call(AppRef, "WorkBooks"), "Open", std::array{Text(path)}); });
    Reset();
    return Ok;
}

bool TExcelTools::AddBook() {
    Guarded([&] { Call(Call(AppRef, "WorkBooks"), "Add"); });
    Reset();
    return Ok;
}

bool TExcelTools::SaveBook() {
    Guarded([&] {
        AlertsOff();
        CallBook("Save");
        AlertsOn();
    });
    Reset();
    return Ok;
}

bool TExcelTools::SaveBookAs(const std::string& path) {
    Guarded([&] {
        AlertsOff();
        CallBook("SaveAs", std::array{Text(path)});
        AlertsOn();
    });
    Reset();
    return Ok;
}

bool TExcelTools::CloseBook() {
    Guarded([&] {
        AlertsOff();
        CallBook("Close");
        AlertsOn();
    });
    Reset();
    return Ok;
}

bool TExcelTools::CloseAll() {
    Guarded([&] {
        AlertsOff();
        Call(Call(AppRef, "WorkBooks"), "Close");
        AlertsOn();
    });
    Reset();
    return Ok;
}

bool TExcelTools::Quit() {
    return Guarded([&] {
        AlertsOff();
        // Leaves alerts off and resets nothing; Release clears the references.
        Call(AppRef, "Quit");
    });
}

bool TExcelTools::AddSheet(const std::string& name) {
    Guarded([&] {
        // The new sheet goes to the chosen book, or else it is asked of the application.
        RangeRef = Call(Call(BookSelected() ? BookRef : AppRef, "Sheets"), "Add");
        Put(RangeRef, "Name", Text(name));
    });
    Reset();
    return Ok;
}

bool TExcelTools::DeleteSheet(const Variant& key) {
    Guarded([&] {
        AlertsOff();
        // Uses the chosen book or the application, ignoring any chosen sheet.
        RangeRef = Get(BookSelected() ? BookRef : AppRef, "Sheets", One(key));
        Call(RangeRef, "Delete");
        AlertsOn();
    });
    Reset();
    return Ok;
}

void TExcelTools::SetName(const std::string& text) {
    AtExit reset([&] { Reset(); });
    // Renames the chosen sheet, or else the chosen book; with neither, nothing is sent.
    if (SheetSelected())
        Put(SheetRef, "Name", Text(text));
    else if (BookSelected())
        Put(BookRef, "Name", Text(text));
}

void TExcelTools::ActivateBook() {
    AtExit reset([&] { Reset(); });
    if (BookSelected()) Call(BookRef, "Activate");
}

void TExcelTools::ActivateSheet() {
    AtExit reset([&] { Reset(); });
    if (SheetSelected()) Call(SheetRef, "Select");
}

std::unique_ptr<TExcelFormat> TExcelTools::FormatOf(std::span<const Variant> args) {
    std::unique_ptr<TExcelFormat> format;
    Guarded([&] {
        // The format gets the range this call chose; if anything throws, it is discarded and null
        // is returned.
        RangeRef = Get(Target(), "Range", args);
        format = std::make_unique<TExcelFormat>(this);
        format->RangeRef = RangeRef;
    });
    ResetPending = true;
    if (!Ok) format.reset();
    return format;
}

std::unique_ptr<TExcelFormat> TExcelTools::GetFormat(const std::string& address) {
    return FormatOf(std::array{Text(address)});
}

std::unique_ptr<TExcelFormat> TExcelTools::GetFormat2(const std::string& from, const std::string& to) {
    return FormatOf(std::array{Text(from), Text(to)});
}

bool TExcelTools::FileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload does not throw: a path that cannot be checked reads as absent.
    return std::filesystem::exists(platform::OsPath(path), ec);
}

void TExcelTools::Report(const std::string& text) const {
    // Without a sink, the text is dropped.
    if (sink_) sink_(text);
}
