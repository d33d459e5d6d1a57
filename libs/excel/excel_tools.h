// The Excel automation layer: one process-wide object that holds the
// application reference and a small selection (book, sheet, range), and
// drives workbooks by late-bound calls by member name. Callers build each
// operation as a chain: Narrow to the book, Narrow to the sheet, then the
// operation, which ends by resetting the selection or by leaving the reset
// pending for the next chain.
//
// Guarded operations never raise: they report through Ok (and a count of
// -1, an empty name or no result); unguarded ones let the automation
// error's message pass to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation/automation_object.h"
#include "platform/workbook/dispatch.h"
#include "platform/variant/variant.h"

class TExcelFormat;

class TExcelTools {
public:
    using Connector = std::function<std::shared_ptr<platform::AutomationObject>()>;
    using MessageSink = std::function<void(const std::string&)>;

    // Not connected: AppRef Null, book and sheet the placeholder.
    TExcelTools();
    // Connect makes the application through CONNECT instead of creating
    // "Excel.Application".
    explicit TExcelTools(Connector connect);
    ~TExcelTools();
    TExcelTools(const TExcelTools&) = delete;
    TExcelTools& operator=(const TExcelTools&) = delete;

    platform::Variant AppRef;    // the application; Null until Connect succeeds
    platform::Variant BookRef;   // the selected book, or the placeholder
    platform::Variant SheetRef;  // the selected sheet, or the placeholder
    platform::Variant RangeRef;  // the last range, cells, sheets or sheet fetched
    bool Ok = false;             // status of the last guarded operation
    bool IsVisible = false;      // the visibility last set with success
    bool ResetPending = false;   // the next Narrow resets first

    // The message of the last guarded failure (empty after a success).
    std::string LastError;

    bool Connect();
    // Lets the application go and drops the selection, as the end of the
    // process does; the next Connect makes a new application.
    void Release();
    // Connect makes the application through CONNECT from now on.
    void SetConnector(Connector connect) { connect_ = std::move(connect); }
    void SetVisible(bool flag);

    void Reset();
    TExcelTools& Narrow(const platform::Variant& key);
    void SelectBook(const platform::Variant& key);
    void SelectSheet(const platform::Variant& key);
    void SelectActiveBook();
    void SelectActiveSheet();
    void SelectRange(const std::string& address);
    void SelectRange2(const std::string& from, const std::string& to);
    void SelectCell(int32_t row, int32_t column);

    std::string GetName();
    std::string BookFullName();
    int32_t BookCount();
    std::string BookNameByIndex(int32_t i);
    int32_t SheetCount();
    std::string SheetNameByIndex(int32_t i);
    int32_t LastRow();
    int32_t LastColumn();

    platform::Variant GetRangeValue(const std::string& address);
    void SetRangeValue(const std::string& address, const platform::Variant& value);
    platform::Variant GetCellValue(int32_t row, int32_t column);
    void SetCellValue(int32_t row, int32_t column, const platform::Variant& value);

    void ClearRange(const std::string& address);
    void ClearRange2(const std::string& from, const std::string& to);
    void CopyRange(const std::string& address);
    void CopyRange2(const std::string& from, const std::string& to);
    void CutRange(const std::string& address);
    void CutRange2(const std::string& from, const std::string& to);
    void PasteRange(const std::string& address);
    void PasteRange2(const std::string& from, const std::string& to);

    bool OpenBook(const std::string& path);
    bool AddBook();
    bool SaveBook();
    bool SaveBookAs(const std::string& path);
    bool CloseBook();
    bool CloseAll();
    bool Quit();
    bool AddSheet(const std::string& name);
    bool DeleteSheet(const platform::Variant& key);
    void SetName(const std::string& text);
    void ActivateBook();
    void ActivateSheet();

    // A format object for the range, or none when the range cannot be had.
    std::unique_ptr<TExcelFormat> GetFormat(const std::string& address);
    std::unique_ptr<TExcelFormat> GetFormat2(const std::string& from, const std::string& to);

    // Whether a file is there under a path as scripts write it: a creator
    // whose open failed must not save a new book over such a file.
    static bool FileExists(const std::string& path);

    // Where the layer's notices go (the interpreter's output, once it sets
    // one); without a sink they are dropped.
    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }
    void Report(const std::string& text) const;

    bool BookSelected() const;
    bool SheetSelected() const;

    // Late-bound calls as the layer makes them.
    static platform::Variant Call(const platform::Variant& target, std::string_view member,
                                  std::span<const platform::Variant> args = {}) {
        return platform::InvokeOn(target, member, platform::CallKind::Method, args);
    }
    static platform::Variant Get(const platform::Variant& target, std::string_view member,
                                 std::span<const platform::Variant> args) {
        return platform::InvokeOn(target, member, platform::CallKind::Get, args);
    }
    static void Put(const platform::Variant& target, std::string_view member, const platform::Variant& value) {
        platform::InvokeOn(target, member, platform::CallKind::Put, std::span<const platform::Variant>(&value, 1));
    }
    void AlertsOff();
    void AlertsOn();

private:
    template <class F>
    bool Guarded(F body);
    // The target of the range lookups: the sheet, else Excel's active sheet
    // (no book selected), else the book.
    const platform::Variant& Target() const;
    // Calls MEMBER on the selected book, else on the active one.
    platform::Variant CallBook(std::string_view member, std::span<const platform::Variant> args = {}) const;
    void ClipboardCall(const platform::Variant& range, const char* via, const char* member);
    std::unique_ptr<TExcelFormat> FormatOf(std::span<const platform::Variant> args);

    Connector connect_;
    MessageSink sink_;
};

// The process-wide instance.
TExcelTools& ExcelTools();
