// The application, its books and their sheets.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/files/os_path.h"
#include "platform/workbook/object_support.h"
#include "platform/workbook/objects.h"
#include "platform/xlsx/xlsx_reader.h"
#include "platform/xlsx/xlsx_writer.h"

namespace platform::xlsx {
namespace {

namespace fs = std::filesystem;

Variant Obj(std::shared_ptr<AutomationObject> o) { return Variant::FromObject(std::move(o)); }

void CheckBook(const AppState& s, const BookModel& b) {
    // The application is checked first, so after Quit every call reports disconnection, even on a
    // book that Quit closed.
    s.Check();
    if (b.closed) Fail("The workbook has been closed");
}

// A key is a 1-based index or a name.
bool IsIndexKey(const Variant& key) { return key.IsNumeric(); }

// The UTF-8 name that a key that is no index gives.
const std::string& KeyName(const Variant& key, Utf8Memo& memo) {
    // A string key is taken as it is. Any other kind, such as a Bool or a Date, goes through
    // ToText first, which fails with Type mismatch for Null, Error and Object keys.
    if (key.Kind() == VarKind::String) return memo.Of(key.StringValue());
    return memo.Of(ToText(key));
}

Variant BookItem(const State& s, HandedOut& out, const Variant& key) {
    if (IsIndexKey(key)) {
        // Numeric keys are 1-based and rounded by ToInteger: 1 and 1.4 give the first book, while
        // 0 or the count plus one fails with Invalid index.
        int64_t i = ToInteger(key);
        if (i < 1 || i > static_cast<int64_t>(s->books.size())) Fail(kBadIndex);
        return out.Book(s, s->books[static_cast<size_t>(i - 1)]);
    }
    const std::string& name = KeyName(key, out.key);
    // The first book whose name matches under SameName is taken; a name that matches none falls
    // through to Invalid index.
    for (const auto& b : s->books)
        if (SameName(b->name, name)) return out.Book(s, b);
    Fail(kBadIndex);
}

Variant SheetItem(const State& s, HandedOut& out, const std::shared_ptr<BookModel>& b, const Variant& key) {
    if (IsIndexKey(key)) {
        int64_t i = ToInteger(key);
        if (i < 1 || i > static_cast<int64_t>(b->sheets.size())) Fail(kBadIndex);
        return out.Sheet(s, b, b->sheets[static_cast<size_t>(i - 1)]);
    }
    const std::string& name = KeyName(key, out.key);
    for (const auto& sh : b->sheets)
        if (SameName(sh->name, name)) return out.Sheet(s, b, sh);
    Fail(kBadIndex);
}

std::string FileName(const std::string& osPath) { return fs::path(osPath).filename().string(); }

// The path with its links resolved, so that two names of one file compare
// equal; as it stands when it cannot be resolved.
std::string CanonicalPath(const std::string& osPath) {
    std::error_code ec;
    // weakly_canonical also accepts a path whose tail does not exist yet, such as a file SaveAs is
    // about to create. On any error the path comes back unchanged, so the comparison falls back to
    // plain text.
    fs::path p = fs::weakly_canonical(fs::path(osPath), ec);
    return ec ? osPath : p.string();
}

std::string AbsolutePath(const std::string& path1251) {
    std::string os = OsPath(path1251);
    std::error_code ec;
    // Relative paths are taken from the current directory, and lexically_normal drops '.' and '..'
    // parts. For example, 'd/./a.xlsx' and 'd/x/../a.xlsx' give one string, which OpenBook and
    // SaveTo compare as text.
    fs::path abs = fs::absolute(fs::path(os), ec);
    if (ec) Fail("The path '" + path1251 + "' cannot be used");
    return abs.lexically_normal().string();
}

Variant OpenBook(const State& s, const std::string& path1251) {
    std::string path = AbsolutePath(path1251);
    // A path that is already open is not read again: that book becomes active and a new object for
    // it is returned.
    for (const auto& b : s->books)
        if (b->path == path) {
            s->Activate(b);
            return Obj(std::make_shared<WorkbookObject>(s, b));
        }
    // Held before it is read, so that what is read is what the hold keeps;
    // a file held elsewhere is opened all the same, to be read.
    FileHold file;
    // errno is read right after Take fails, before reading the file can change it. Only
    // EWOULDBLOCK counts as held elsewhere; any other failure of Take does not mark the book.
    const bool heldElsewhere = !file.Take(path) && errno == EWOULDBLOCK;
    std::shared_ptr<BookModel> book = ReadWorkbookFile(path, path1251);
    book->file = std::move(file);
    // The canonical path is kept so that SaveTo can refuse to write over this file even when it is
    // named through a link.
    if (heldElsewhere) book->readWhileHeld = CanonicalPath(path);
    book->path = path;
    book->name = FileName(path);
    // The name check runs after reading and looks at the file name alone. 'a/Book.xlsx' cannot be
    // opened while 'b/Book.xlsx' is, since books are also looked up by name, and a book that fails
    // here is not added.
    for (const auto& b : s->books)
        if (SameName(b->name, book->name))
            Fail("A workbook named '" + To1251(book->name) + "' is already open");
    s->books.push_back(book);
    s->Activate(book);
    return Obj(std::make_shared<WorkbookObject>(s, book));
}

void SaveTo(const State& s, const std::shared_ptr<BookModel>& book, const std::string& path,
            const std::string& shown1251) {
    std::string name = FileName(path);
    // The file name is empty for a path that ends in a separator, such as '/data/'.
    if (name.empty()) Fail("'" + shown1251 + "' is not a file name");
    // Only workbook packages are written: bytes of one under the name of
    // the old binary format would be a file that no program reads as such.
    if (SameMember(fs::path(path).extension().string(), ".xls"))
        Fail("'" + shown1251 + "': .xls workbooks are not supported, save as .xlsx");
    // The book being saved is skipped, so saving it to its own path passes; only another open
    // book's path or name blocks.
    for (const auto& b : s->books)
        if (b != book && (b->path == path || SameName(b->name, name)))
            Fail("A book cannot be saved under the name of another open book: '" + shown1251 + "'");
    // Whoever held the file may have saved it since it was read: writing
    // over it would silently undo that save.
    if (!book->readWhileHeld.empty() && CanonicalPath(path) == book->readWhileHeld)
        Fail("'" + shown1251 + "' could not be written: the file was in use when the book was opened; " +
             "to keep this work, save it with SaveAs under another name");
    // Path and name change only after the write returns, so a write that throws leaves the book
    // under its old name.
    WriteWorkbookFile(*book, path, shown1251);
    book->path = path;
    book->name = name;
}

std::shared_ptr<BookModel> AddBook(const State& s) {
    std::string name;
    bool taken;
    do {
        // The counter is never reset, so a number is not reused after its book closes. A number
        // whose default name an open book already has is skipped, and the next one is tried.
        name = DefaultBookName(++s->bookCounter);
        taken = std::any_of(s->books.begin(), s->books.end(),
                            [&](const auto& b) { return SameName(b->name, name); });
    } while (taken);
    auto book = NewBook(name);
    s->books.push_back(book);
    s->Activate(book);
    return book;
}

std::shared_ptr<SheetModel> ActiveSheetOf(const AppState& s) {
    if (!s.active || s.active->sheets.empty()) return nullptr;
    return s.active->sheets[std::min(s.active->active, s.active->sheets.size() - 1)];
}

}  // namespace

Variant HandedOut::Book(const State& s, const std::shared_ptr<BookModel>& b) {
    // A new object is made only when none was handed out or the last one stands for another book.
    // The comparison is by model identity, so a book reopened after Close is a new model and gets
    // a new object.
    if (!book || book->Book() != b) book = std::make_shared<WorkbookObject>(s, b);
    return Obj(book);
}

Variant HandedOut::Sheets(const State& s, const std::shared_ptr<BookModel>& b) {
    if (!sheets || sheets->Book() != b) sheets = std::make_shared<SheetsObject>(s, b);
    return Obj(sheets);
}

Variant HandedOut::Sheet(const State& s, const std::shared_ptr<BookModel>& b, const std::shared_ptr<SheetModel>& sh) {
    if (!sheet || sheet->Sheet() != sh) sheet = std::make_shared<WorksheetObject>(s, b, sh);
    return Obj(sheet);
}

void AppState::Check() const {
    if (quit) Fail(kDisconnected);
}

void AppState::Activate(const std::shared_ptr<BookModel>& book) { active = book; }

void AppState::Close(const std::shared_ptr<BookModel>& book) {
    // The book is marked closed first, so objects that scripts still hold for it fail in CheckBook
    // from then on.
    book->closed = true;
    book->file.Release();
    std::erase(books, book);
    // When the active book closes, the last book in the list becomes active, or none if the list
    // is empty.
    if (active == book) active = books.empty() ? nullptr : books.back();
    // A clipboard copied from this book is emptied, so Paste cannot reach a closed book.
    if (clip.book == book) clip = Clipboard();
}

Variant ApplicationObject::Dispatch(std::string_view m, CallKind kind, std::span<const Variant> args) {
    s_->Check();
    // Visible and DisplayAlerts are the only members that accept Put; each reads or writes one
    // flag of the shared state.
    if (SameMember(m, "Visible") || SameMember(m, "DisplayAlerts")) {
        bool& flag = SameMember(m, "Visible") ? s_->visible : s_->alerts;
        if (kind == CallKind::Put) {
            ArgCount(args, 1, 1);
            flag = ToBool(args[0]);
            return Variant();
        }
        ArgCount(args, 0, 0);
        return Variant::FromBool(flag);
    }
    // A Put on any other member fails as read-only here, before its name is matched, so even an
    // unknown name reports "cannot be set".
    if (kind == CallKind::Put) ReadOnly(m);
    if (SameMember(m, "Workbooks")) {
        ArgCount(args, 0, 1);
        // Without an argument a new collection object is made each time; with one, this acts as
        // Workbooks.Item.
        if (args.empty()) return Obj(std::make_shared<WorkbooksObject>(s_));
        return BookItem(s_, out_, args[0]);
    }
    if (SameMember(m, "ActiveWorkbook")) {
        ArgCount(args, 0, 0);
        // ActiveWorkbook, ActiveSheet and Selection give an empty object rather than a failure
        // when nothing is active, and each call makes a new object.
        return s_->active ? Obj(std::make_shared<WorkbookObject>(s_, s_->active)) : Obj(nullptr);
    }
    if (SameMember(m, "ActiveSheet")) {
        ArgCount(args, 0, 0);
        auto sh = ActiveSheetOf(*s_);
        return sh ? Obj(std::make_shared<WorksheetObject>(s_, s_->active, sh)) : Obj(nullptr);
    }
    if (SameMember(m, "Selection")) {
        ArgCount(args, 0, 0);
        auto sh = ActiveSheetOf(*s_);
        if (!sh || sh->kind != SheetKind::Worksheet) return Obj(nullptr);
        return Obj(std::make_shared<RangeObject>(RangeTarget{s_, s_->active, sh, sh->selection}));
    }
    if (SameMember(m, "Range") || SameMember(m, "Cells")) {
        auto sh = ActiveSheetOf(*s_);
        if (!sh) Fail("There is no active sheet");
        CellRect rect = SameMember(m, "Range") ? SheetRange(sh, args) : SheetCells(*sh, args);
        // The range is tied to the sheet that is active now; a later change of active sheet does
        // not move it.
        return Obj(std::make_shared<RangeObject>(RangeTarget{s_, s_->active, sh, rect}));
    }
    if (SameMember(m, "Sheets")) {
        ArgCount(args, 0, 1);
        if (!s_->active) Fail("There is no active workbook");
        if (args.empty()) return out_.Sheets(s_, s_->active);
        return SheetItem(s_, out_, s_->active, args[0]);
    }
    if (SameMember(m, "Quit")) {
        ArgCount(args, 0, 0);
        while (!s_->books.empty()) s_->Close(s_->books.back());
        s_->quit = true;
        return Variant();
    }
    UnknownMember(m);
}

Variant WorkbooksObject::Dispatch(std::string_view m, CallKind kind, std::span<const Variant> args) {
    s_->Check();
    if (kind == CallKind::Put) ReadOnly(m);
    if (SameMember(m, "Count")) {
        ArgCount(args, 0, 0);
        return Int(static_cast<int32_t>(s_->books.size()));
    }
    if (SameMember(m, "Item")) {
        ArgCount(args, 1, 1);
        return BookItem(s_, out_, args[0]);
    }
    if (SameMember(m, "Open")) {
        ArgCount(args, 1, 1);
        return OpenBook(s_, ToText(args[0]));
    }
    if (SameMember(m, "Add")) {
        ArgCount(args, 0, 0);
        return Obj(std::make_shared<WorkbookObject>(s_, AddBook(s_)));
    }
    if (SameMember(m, "Close")) {
        ArgCount(args, 0, 0);
        while (!s_->books.empty()) s_->Close(s_->books.back());
        return Variant();
    }
    UnknownMember(m);
}

Variant WorkbookObject::Dispatch(std::string_view m, CallKind kind, std::span<const Variant> args) {
    CheckBook(*s_, *b_);
    if (kind == CallKind::Put) ReadOnly(m);
    if (SameMember(m, "Name")) {
        ArgCount(args, 0, 0);
        return Variant::FromString(To1251(b_->name));
    }
    if (SameMember(m, "FullName")) {
        ArgCount(args, 0, 0);
        return Variant::FromString(To1251(b_->path.empty() ? b_->name : b_->path));
    }
    if (SameMember(m, "Sheets")) {
        ArgCount(args, 0, 1);
        if (args.empty()) return out_.Sheets(s_, b_);
        return SheetItem(s_, out_, b_, args[0]);
    }
    if (SameMember(m, "ActiveSheet")) {
        ArgCount(args, 0, 0);
        return Obj(std::make_shared<WorksheetObject>(s_, b_, b_->sheets[std::min(b_->active, b_->sheets.size() - 1)]));
    }
    if (SameMember(m, "Save")) {
        ArgCount(args, 0, 0);
        // Books made by Add have no path until SaveAs gives them one.
        if (b_->path.empty())
            Fail("The workbook '" + To1251(b_->name) + "' has no file yet: save it with SaveAs first");
        SaveTo(s_, b_, b_->path, To1251(b_->path));
        return Variant();
    }
    if (SameMember(m, "SaveAs")) {
        ArgCount(args, 1, 1);
        std::string shown = ToText(args[0]);
        // Error messages show the path as the script wrote it, while the absolute path is the one
        // that is checked and written.
        SaveTo(s_, b_, AbsolutePath(shown), shown);
        return Variant();
    }
    if (SameMember(m, "Close")) {
        ArgCount(args, 0, 0);
        s_->Close(b_);
        return Variant();
    }
    if (SameMember(m, "Activate")) {
        ArgCount(args, 0, 0);
        s_->Activate(b_);
        return Variant();
    }
    UnknownMember(m);
}

Variant SheetsObject::Dispatch(std::string_view m, CallKind kind, std::span<const Variant> args) {
    CheckBook(*s_, *b_);
    if (kind == CallKind::Put) ReadOnly(m);
    if (SameMember(m, "Count")) {
        ArgCount(args, 0, 0);
        return Int(static_cast<int32_t>(b_->sheets.size()));
    }
    if (SameMember(m, "Item")) {
        ArgCount(args, 1, 1);
        return SheetItem(s_, out_, b_, args[0]);
    }
    if (SameMember(m, "Add")) {
        ArgCount(args, 0, 0);
        auto sheet = NewSheet(*b_);
        // The new sheet goes just before the active sheet and becomes active. With sheets A and B
        // and B active (index 1), it lands at index 1, giving A, new, B. The min keeps an active
        // index past the end from inserting out of range.
        size_t at = std::min(b_->active, b_->sheets.size());
        b_->sheets.insert(b_->sheets.begin() + static_cast<std::ptrdiff_t>(at), sheet);
        b_->active = at;
        return Obj(std::make_shared<WorksheetObject>(s_, b_, sheet));
    }
    UnknownMember(m);
}

Variant WorksheetObject::RangeFor(const CellRect& rect) {
    // The objects share one thread: a count of one is this sheet object's
    // own reference alone, and nothing can take another meanwhile.
    for (auto& r : ranges_)
        if (r && r.use_count() == 1) {
            r->t_.rect = rect;
            return Obj(r);
        }
    // Both cached objects are still held by scripts, so the new one takes the older slot in turn.
    // With slots 0 and 1 held, a third range replaces slot 0 and a fourth replaces slot 1, and the
    // replaced objects live on only through the scripts' references.
    auto fresh = std::make_shared<RangeObject>(RangeTarget{s_, b_, sh_, rect});
    ranges_[nextRange_] = fresh;
    nextRange_ = (nextRange_ + 1) % std::size(ranges_);
    return Obj(fresh);
}

Variant WorksheetObject::Dispatch(std::string_view m, CallKind kind, std::span<const Variant> args) {
    CheckBook(*s_, *b_);
    // A deleted sheet stays marked, so objects still held for it fail before any member is
    // matched.
    if (sh_->deleted) Fail("The sheet has been deleted");
    if (SameMember(m, "Name")) {
        if (kind == CallKind::Put) {
            ArgCount(args, 1, 1);
            // The text is converted to UTF-8 before it is checked; a nonempty reason from
            // CheckSheetName fails the call and leaves the old name in place.
            std::string name = ToUtf8(ToText(args[0]));
            std::string why = CheckSheetName(*b_, name, sh_.get());
            if (!why.empty()) Fail(why);
            sh_->name = name;
            return Variant();
        }
        ArgCount(args, 0, 0);
        return Variant::FromString(To1251(sh_->name));
    }
    if (kind == CallKind::Put) ReadOnly(m);
    if (SameMember(m, "Range")) return RangeFor(SheetRange(sh_, args));
    if (SameMember(m, "Cells")) return RangeFor(SheetCells(*sh_, args));
    if (SameMember(m, "Select")) {
        ArgCount(args, 0, 0);
        auto it = std::find(b_->sheets.begin(), b_->sheets.end(), sh_);
        // Selecting makes this sheet the book's active sheet and makes its book the active book.
        b_->active = static_cast<size_t>(it - b_->sheets.begin());
        s_->Activate(b_);
        return Variant();
    }
    if (SameMember(m, "Delete")) {
        ArgCount(args, 0, 0);
        if (b_->sheets.size() == 1) Fail("A workbook must keep at least one sheet");
        auto it = std::find(b_->sheets.begin(), b_->sheets.end(), sh_);
        size_t at = static_cast<size_t>(it - b_->sheets.begin());
        b_->sheets.erase(it);
        sh_->deleted = true;
        // Example with sheets A, B, C and C active (2). Deleting A (at 0, below 2) gives active 1,
        // which is still C. Deleting C leaves active 2 past the two remaining sheets, so it
        // becomes 1, B. Deleting B when B is active (1) keeps index 1, which is now C.
        if (at < b_->active || b_->active >= b_->sheets.size()) b_->active = b_->active ? b_->active - 1 : 0;
        if (s_->clip.sheet == sh_) s_->clip = Clipboard();
        return Variant();
    }
    if (SameMember(m, "Paste")) {
        ArgCount(args, 0, 0);
        if (sh_->kind != SheetKind::Worksheet) Fail("This sheet has no cells");
        // The clipboard is pasted with the top-left cell of the selection as its first cell.
        PasteCells(s_->clip, *b_, *sh_, sh_->selection.r1, sh_->selection.c1);
        return Variant();
    }
    UnknownMember(m);
}

}  // namespace platform::xlsx
