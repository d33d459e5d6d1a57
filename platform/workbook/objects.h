// The object model of the spreadsheet stand-in: the application, its
// collection of books, each book with its sheets, and the ranges with
// their fonts, fills and borders. Every object answers late-bound calls
// by member name; all of them share the application's state, so a call
// after Quit, on a closed book or on a deleted sheet fails.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/automation_object.h"
#include "platform/workbook/sheet_ops.h"
#include "platform/xlsx/names.h"
#include "platform/xlsx/workbook_model.h"

namespace platform::xlsx {

struct AppState {
    bool quit = false;
    bool visible = false;
    bool alerts = true;
    std::vector<std::shared_ptr<BookModel>> books;
    std::shared_ptr<BookModel> active;
    int bookCounter = 0;  // numbers given to new books so far
    Clipboard clip;

    void Check() const;
    void Activate(const std::shared_ptr<BookModel>& book);
    void Close(const std::shared_ptr<BookModel>& book);
};
using State = std::shared_ptr<AppState>;

class WorkbookObject;
class SheetsObject;
class WorksheetObject;
class RangeObject;

// The book, sheets and sheet objects that an object handed out last, handed
// out again for the same book or sheet instead of new ones: a script names
// the same book and sheet in call after call, and these objects hold
// nothing but what they stand for. Keys are looked up at every call all
// the same, so a book closed or a sheet renamed in between is seen as it
// is now.
struct HandedOut {
    std::shared_ptr<WorkbookObject> book;
    std::shared_ptr<SheetsObject> sheets;
    std::shared_ptr<WorksheetObject> sheet;
    Utf8Memo key;  // the name that the last key gave

    Variant Book(const State& s, const std::shared_ptr<BookModel>& b);
    Variant Sheets(const State& s, const std::shared_ptr<BookModel>& b);
    Variant Sheet(const State& s, const std::shared_ptr<BookModel>& b, const std::shared_ptr<SheetModel>& sh);
};

class ApplicationObject : public AutomationObject {
public:
    explicit ApplicationObject(State s) : s_(std::move(s)) {}
    Variant Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) override;

private:
    State s_;
    HandedOut out_;
};

class WorkbooksObject : public AutomationObject {
public:
    explicit WorkbooksObject(State s) : s_(std::move(s)) {}
    Variant Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) override;

private:
    State s_;
    HandedOut out_;
};

class WorkbookObject : public AutomationObject {
public:
    WorkbookObject(State s, std::shared_ptr<BookModel> b) : s_(std::move(s)), b_(std::move(b)) {}
    Variant Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) override;
    const std::shared_ptr<BookModel>& Book() const { return b_; }

private:
    State s_;
    std::shared_ptr<BookModel> b_;
    HandedOut out_;
};

class SheetsObject : public AutomationObject {
public:
    SheetsObject(State s, std::shared_ptr<BookModel> b) : s_(std::move(s)), b_(std::move(b)) {}
    Variant Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) override;
    const std::shared_ptr<BookModel>& Book() const { return b_; }

private:
    State s_;
    std::shared_ptr<BookModel> b_;
    HandedOut out_;
};

class WorksheetObject : public AutomationObject {
public:
    WorksheetObject(State s, std::shared_ptr<BookModel> b, std::shared_ptr<SheetModel> sh)
        : s_(std::move(s)), b_(std::move(b)), sh_(std::move(sh)) {}
    Variant Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) override;
    const std::shared_ptr<SheetModel>& Sheet() const { return sh_; }

private:
    // A range object for RECT: one handed out before that no one else holds
    // any more, else a new one. A script that fills cells one by one asks
    // for a range per cell and lets the one before go.
    Variant RangeFor(const CellRect& rect);

    State s_;
    std::shared_ptr<BookModel> b_;
    std::shared_ptr<SheetModel> sh_;
    std::shared_ptr<RangeObject> ranges_[2];
    size_t nextRange_ = 0;  // the slot a new range object goes to
};

// A range of one sheet, as the range objects and the font, fill and border
// objects of a range hold it.
struct RangeTarget {
    State state;
    std::shared_ptr<BookModel> book;
    std::shared_ptr<SheetModel> sheet;
    CellRect rect;

    void Check() const;
};

class RangeObject : public AutomationObject {
public:
    explicit RangeObject(RangeTarget t) : t_(std::move(t)) {}
    Variant Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) override;
    const RangeTarget& Target() const { return t_; }

private:
    friend class WorksheetObject;  // moves a range object that only it holds to other cells
    RangeTarget t_;
};

class FontObject : public AutomationObject {
public:
    explicit FontObject(RangeTarget t) : t_(std::move(t)) {}
    Variant Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) override;

private:
    RangeTarget t_;
};

class InteriorObject : public AutomationObject {
public:
    explicit InteriorObject(RangeTarget t) : t_(std::move(t)) {}
    Variant Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) override;

private:
    RangeTarget t_;
};

class BorderObject : public AutomationObject {
public:
    BorderObject(RangeTarget t, int32_t index) : t_(std::move(t)), index_(index) {}
    Variant Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) override;

private:
    RangeTarget t_;
    int32_t index_;  // 5..12
};

// The cells that "Range" and "Cells" of a sheet name by ARGS (the
// application's go to its active sheet).
CellRect SheetRange(const std::shared_ptr<SheetModel>& sh, std::span<const Variant> args);
CellRect SheetCells(const SheetModel& sh, std::span<const Variant> args);

}  // namespace platform::xlsx
