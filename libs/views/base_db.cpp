/*
 * Implements the view type: each view's Rec_Base holds two key lists that pick cells out of its
 * source table. Every cell access goes through the source's varBaseDB type, with the source made
 * current by OnSource. Slicing only adds keys, through AddColumns and AddRows, which clamp bounds
 * per source kind, so keys build up until Filter drops rows. Block writes step the cursor cell by
 * cell through WriteCell, which appends row keys past the end, and call FinishRow at each row's
 * end so a changed dBase record goes back before another is touched.
 */
#include "libs/views/base_db.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/columns/excel_columns.h"
#include "engine/values/array_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "libs/excel_record/excel_record.h"
#include "libs/views/match_condition.h"
#include "libs/views/table_value.h"

// ---- key lists ----

void ViewKeys::Add(const std::string& Name, int32_t Number) {
    // Add skips a name already present, so repeating a slice adds no duplicate keys.
    if (!Has(Name)) Push(Name, Number);
}

void ViewKeys::Push(const std::string& Name, int32_t Number) {
    Items.emplace_back(Name, Number);
    // Names counts items per name rather than flagging them, so a name pushed twice stays in Has
    // until EraseAt has removed both items.
    ++Names[Name];
}

void ViewKeys::EraseAt(int32_t Position) {
    // The name's count drops first and the name leaves the map only at zero; Position must index
    // an existing item.
    auto it = Names.find(Items[static_cast<size_t>(Position)].first);
    if (it != Names.end() && --it->second == 0) Names.erase(it);
    Items.erase(Items.begin() + Position);
}

namespace {

// The single type object; IsView compares a value's type against it and NewViewOf builds views
// from it.
std::unique_ptr<BaseDB> gType;

enum class Kind { None, Dbf, Excel, Query };

// Workbook columns a view can name: "A" to "ZZ".
constexpr int32_t kFirstExcelColumn = 1;
// 26 one-letter columns plus 26 × 26 two-letter columns give 702, the number of "ZZ".
constexpr int32_t kLastExcelColumn = 702;

Rec_Base& Rec(_VAR_* v) { return *static_cast<Rec_Base*>(v->Data); }

// None for a missing value or one whose type is no table type; KindOf checks this before trusting
// the type name.
varBaseDB* TableType(const _VAR_* v) {
    return v ? dynamic_cast<varBaseDB*>(v->ValueType) : nullptr;
}

Kind KindOf(const Rec_Base& r) {
    if (!TableType(r.Source)) return Kind::None;
    const std::string& name = r.Source->TypeName;
    if (name == "DBF") return Kind::Dbf;
    if (name == "Excel") return Kind::Excel;
    if (name == "ODBC") return Kind::Query;
    return Kind::None;
}

// Runs F on the source's type with the source current.
template <class F>
decltype(auto) OnSource(Rec_Base& r, F f) {
    // Called only once KindOf is not None, so TableType yields a type; the guard keeps the source
    // current just while F runs.
    CurrentGuard g(r.Source);
    return f(*TableType(r.Source));
}

// A missing bound and a script Null both mean no bound to SliceView.
bool IsNullBound(const _VAR_* v) { return !v || v->TypeName == "Null"; }
bool IsText(const _VAR_* v) { return v && v->TypeName == "String"; }

// The integer value is narrowed to int32_t.
int32_t Low32(_VAR_* v) { return static_cast<int32_t>(v->AsInt()); }

// Takes ownership of a value a source call has just made and frees it after reading its number.
int32_t TakeInt(_VAR_* made) {
    VarPtr v(made);
    return Low32(v.get());
}

// A copy of a table value for a view to keep: it shares what the value
// wraps, without the value's attributes.
_VAR_* KeepCopy(_VAR_* v) {
    if (!v) return nullptr;
    VarPtr c(v->Clone());
    c->DropAttributes();
    c->TakeOver();
    return c.release();
}

void DropCopy(_VAR_*& v) {
    if (!v) return;
    // The pointer is cleared, so a second DropCopy on the same field stops at the first check.
    v->FreeOwned();
    v = nullptr;
}

// ---- positions ----

bool ColumnPastEnd(const Rec_Base& r) { return r.ColPos < 0 || r.ColPos >= r.ColKeys.Count(); }
// Only rows count here; a view without row keys is at its end at once.
bool AtEnd(const Rec_Base& r) { return r.RowPos < 0 || r.RowPos >= r.RowKeys.Count(); }

void GoFirst(Rec_Base& r) { r.ColPos = r.RowPos = 0; }

// With two columns the cursor goes (col 0, row 0) → (1, 0) → (2, 0), past the end, → (0, 1); the
// past-end step is where block writers call FinishRow.
void GoNext(Rec_Base& r) {
    if (ColumnPastEnd(r)) {
        ++r.RowPos;
        r.ColPos = 0;
    } else {
        ++r.ColPos;
    }
}

// A column of -1 also counts as past the end, so Prev from column 0 first steps to -1 and the next
// Prev lands on the previous row's last column.
void GoPrev(Rec_Base& r) {
    if (ColumnPastEnd(r)) {
        --r.RowPos;
        r.ColPos = r.ColKeys.Count() - 1;
    } else {
        --r.ColPos;
    }
}

// With no keys both positions become -1.
void GoLast(Rec_Base& r) {
    r.ColPos = r.ColKeys.Count() - 1;
    r.RowPos = r.RowKeys.Count() - 1;
}

// ---- keys ----

// The number of a column bound: an Int its value, a text the column it
// names for the source kind.
int32_t ColumnOf(Rec_Base& r, Kind k, _VAR_* bound) {
    // A non-text bound is read as an integer and a missing one is column 0; text is looked up by
    // name among dBase fields and query columns, or read as letters for a workbook.
    if (!IsText(bound)) return bound ? Low32(bound) : 0;
    const std::string name = bound->AsStr();
    switch (k) {
        case Kind::Dbf:
        case Kind::Query: return OnSource(r, [&](varBaseDB& t) { return t.ColumnNumber(name); });
        case Kind::Excel: return ExcelColNumber(name);
        case Kind::None: break;
    }
    return 0;
}

// Columns FROM to TO. dBase columns stay within the fields and workbook
// columns within "A".."ZZ"; query columns outside the result all carry the
// result's error name, so one step past each end says all they can.
void AddColumns(Rec_Base& r, Kind k, int64_t from, int64_t to) {
    // For dBase with 5 fields, 2..9 becomes 2..4; for a query the top is capped at max(count,
    // from), so with 3 columns 0..10 adds 0..3, one past the last.
    if (k == Kind::None || to < from) return;
    const int64_t count = OnSource(r, [](varBaseDB& t) { return t.ColumnCount(); });
    if (k == Kind::Dbf) {
        from = std::max<int64_t>(from, 0);
        to = std::min<int64_t>(to, count - 1);
    } else if (k == Kind::Excel) {
        from = std::max<int64_t>(from, kFirstExcelColumn);
        to = std::min<int64_t>(to, kLastExcelColumn);
    } else {
        to = std::min<int64_t>(to, std::max<int64_t>(count, from));
    }
    for (int64_t n = from; n <= to; ++n) {
        const auto number = static_cast<int32_t>(n);
        r.ColKeys.Add(OnSource(r, [&](varBaseDB& t) { return t.ColumnName(number); }), number);
        // From -5 this adds column -5 and then jumps on to 0, since -4 to -1 would carry the same
        // name and Add would skip them.
        if (k == Kind::Query && n < -1) n = -1;  // every name below 0 is the same
    }
}

// Rows FROM to TO; rows before the source's first possible row (dBase
// record 1, sheet row 1, query row 0) are left out.
void AddRows(Rec_Base& r, Kind k, int64_t from, int64_t to) {
    if (k == Kind::None) return;
    // Row names are decimal text, so Add drops a row the view has already; 0 to 3 on a sheet adds
    // rows 1, 2 and 3.
    from = std::max<int64_t>(from, k == Kind::Query ? 0 : 1);
    for (int64_t n = from; n <= to; ++n) r.RowKeys.Add(std::to_string(n), static_cast<int32_t>(n));
}

// A workbook bound: the row it names; REF keeps its column letters.
int32_t SplitCellRef(std::string& ref) {
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    auto letter = [](char c) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return u >= 'A' && u <= 'Z';
    };
    int32_t row = 0;
    // "B12" gives row 12 and leaves "B"; "ab7" gives 7 and "ab"; "ABC5" fails to parse "C5", so it
    // gives row 0 and "AB"; a bare "C" gives 0 and "C".
    if (!ref.empty() && digit(ref.back())) {
        size_t letters = 2;
        if (digit(ref[0]))
            letters = 0;
        else if (ref.size() == 1 || digit(ref[1]))
            letters = 1;
        const char* b = ref.data() + letters;
        const char* e = ref.data() + ref.size();
        int32_t n = 0;
        auto [p, ec] = std::from_chars(b, e, n);
        // The row counts only when the whole rest after the letters parses as a number.
        if (ec == std::errc() && p == e && b != e) row = n;
    }
    // At most two leading letters stay as the column part.
    if (!ref.empty() && letter(ref[0])) ref.resize(ref.size() > 1 && letter(ref[1]) ? 2 : 1);
    return row;
}

void SliceView(_VAR_* view, _VAR_* from, _VAR_* to) {
    Rec_Base& r = Rec(view);
    const Kind k = KindOf(r);
    if (k == Kind::None) return;
    bool haveLast = false;
    int64_t last = 0;
    // Negative bounds count back from the source's last row, fetched at most once per slice; for a
    // sheet whose LastRow is 100, -1 gives 100 and -2 gives 99.
    auto resolve = [&](int64_t b) {
        if (b >= 0) return b;
        if (!haveLast) {
            last = OnSource(r, [](varBaseDB& t) { return TakeInt(t.LastRow()); });
            haveLast = true;
        }
        // -1 names the last row: a query's rows count from 0, so its last
        // row is one below its row count.
        return k == Kind::Query ? last + b : last + b + 1;
    };
    auto columnOfName = [&](_VAR_* made) {
        VarPtr name(made);
        return ColumnOf(r, k, name.get());
    };

    // With both bounds absent, every column is added, and for a workbook every row from FirstRow
    // to LastRow; a workbook view keeps columns or rows it already has, and dBase and query views
    // get no rows here.
    if (IsNullBound(from) && IsNullBound(to)) {
        if (k != Kind::Excel || r.ColKeys.Count() == 0) {
            const int32_t lo = columnOfName(OnSource(r, [](varBaseDB& t) { return t.FirstCol(); }));
            const int32_t hi = columnOfName(OnSource(r, [](varBaseDB& t) { return t.LastCol(); }));
            AddColumns(r, k, lo, hi);
        }
        if (k == Kind::Excel && r.RowKeys.Count() == 0) {
            const int32_t lo = OnSource(r, [](varBaseDB& t) { return TakeInt(t.FirstRow()); });
            const int32_t hi = OnSource(r, [](varBaseDB& t) { return TakeInt(t.LastRow()); });
            AddRows(r, k, resolve(lo), resolve(hi));
        }
        return;
    }
    // A text first bound on dBase or a query names columns; a negative integer second bound counts
    // from the column count, so -1 with 5 columns gives 4.
    if (IsText(from) && k != Kind::Excel) {
        const int32_t lo = ColumnOf(r, k, from);
        int64_t hi = 0;
        if (IsText(to)) {
            hi = ColumnOf(r, k, to);
        } else {
            hi = to ? Low32(to) : 0;
            if (hi < 0) hi += OnSource(r, [](varBaseDB& t) { return t.ColumnCount(); });
        }
        AddColumns(r, k, lo, hi);
        return;
    }
    // For a workbook, "B2" to "D5" adds columns B..D and rows 2..5; an integer after letters is a
    // column number, so "B" to 4 adds columns B through 4 and no rows; "B3" to -1 adds columns B
    // through "IV" and rows 3 to the last.
    if (IsText(from)) {
        std::string l1 = from->AsStr();
        int64_t r1 = SplitCellRef(l1);
        std::string l2;
        int64_t r2 = 0;
        if (IsText(to)) {
            l2 = to->AsStr();
            r2 = SplitCellRef(l2);
        } else {
            const int32_t b = to ? Low32(to) : 0;
            if (b < 0) {
                r2 = b;
                l2 = "IV";
            } else if (!l1.empty()) {
                if (b >= kFirstExcelColumn) l2 = ExcelColName(std::min(b, kLastExcelColumn));
            } else {
                r2 = b;
            }
        }
        if (l1.empty()) l1 = 'A';
        if (l2.empty()) l2 = l1;
        AddColumns(r, k, ExcelColNumber(l1), ExcelColNumber(l2));
        // Rows are added only when some bound gave one; a missing first row is 1 and a missing
        // second row repeats the first, so "B3" alone adds row 3.
        if (r1 != 0 || r2 != 0) {
            if (r1 == 0) r1 = 1;
            if (r2 == 0) r2 = r1;
            AddRows(r, k, resolve(r1), resolve(r2));
        }
        return;
    }
    // Otherwise both bounds are row numbers, e.g. 2 to -1 takes row 2 through the last.
    const int64_t r1 = from ? Low32(from) : 0;
    const int64_t r2 = to ? Low32(to) : 0;
    AddRows(r, k, resolve(r1), resolve(r2));
}

// Every column when the view has none; the source's current row when it
// has no rows.
void EnsureKeys(_VAR_* view) {
    // A view without row keys gets the row its source stands on, so a dBase view sliced with
    // nothing works on the current record.
    Rec_Base& r = Rec(view);
    const Kind k = KindOf(r);
    if (k == Kind::None) return;
    if (r.ColKeys.Count() == 0) {
        VarPtr lo(OnSource(r, [](varBaseDB& t) { return t.FirstCol(); }));
        VarPtr hi(OnSource(r, [](varBaseDB& t) { return t.LastCol(); }));
        SliceView(view, lo.get(), hi.get());
    }
    if (r.RowKeys.Count() == 0) {
        VarPtr pos(r.Source->Position());
        const int32_t n = Low32(pos.get());
        r.RowKeys.Add(std::to_string(n), n);
    }
}

// ---- cells ----

_VAR_* ReadCell(Rec_Base& r) {
    const Kind k = KindOf(r);
    // Cells outside the keys also read as Nil.
    if (k == Kind::None || AtEnd(r) || ColumnPastEnd(r)) return NewNilVar();
    const int32_t row = r.RowKeys.Items[static_cast<size_t>(r.RowPos)].second;
    const std::string& column = r.ColKeys.Items[static_cast<size_t>(r.ColPos)].first;
    // The workbook record is moved to the row before the read.
    if (k == Kind::Excel)
        if (Rec_Excel* rec = ExcelRecordOf(r.Source)) rec->Row = row;
    const std::string sheet = k == Kind::Excel ? r.SheetName : std::string();
    return NewVarFromVariant(OnSource(r, [&](varBaseDB& t) { return t.ReadCell(column, row, sheet); }));
}

void WriteCell(Rec_Base& r, _VAR_* value) {
    const Kind k = KindOf(r);
    if (k != Kind::Dbf && k != Kind::Excel) return;
    if (r.RowPos < 0 || ColumnPastEnd(r)) return;
    if (r.RowPos >= r.RowKeys.Count()) {
        // Writing past the last row key appends a key numbered one past the last key's number, or
        // 1 for an empty list, through Push, which skips the name check; with keys 1..3 and RowPos
        // 3 this adds row 4. Positions further past still write to that new last row through the
        // min below.
        const int32_t n = r.RowKeys.Count() == 0 ? 1 : r.RowKeys.Items.back().second + 1;
        r.RowKeys.Push(std::to_string(n), n);
    }
    const int32_t row = r.RowKeys.Items[static_cast<size_t>(std::min(r.RowPos, r.RowKeys.Count() - 1))].second;
    const std::string column = r.ColKeys.Items[static_cast<size_t>(r.ColPos)].first;
    const platform::Variant v = value ? value->AsVariant() : platform::Variant::Null();
    if (k == Kind::Dbf) {
        // Only a record this view changed goes back to the file.
        if (r.RowWritten && r.WrittenRow != row) {
            OnSource(r, [](varBaseDB& t) { t.FinishRow(); });
            r.RowWritten = false;
        }
        OnSource(r, [&](varBaseDB& t) { t.WriteCell(column, row, std::string(), v); });
        r.RowWritten = true;
        r.WrittenRow = row;
        return;
    }
    Rec_Excel* rec = ExcelRecordOf(r.Source);
    if (rec) rec->Row = row;
    // A view without a sheet name writes to LastExcelSheet.
    const std::string sheet = r.SheetName.empty() ? LastExcelSheet() : r.SheetName;
    OnSource(r, [&](varBaseDB& t) { t.WriteCell(column, row, sheet, v); });
}

// Writes back a pending dBase record, then steps the cursor; block writers call it when the column
// stands past the end, so the step reaches the next row.
void FinishRow(Rec_Base& r) {
    if (r.RowWritten) {
        r.RowWritten = false;
        if (KindOf(r) == Kind::Dbf) OnSource(r, [](varBaseDB& t) { t.FinishRow(); });
    }
    GoNext(r);
}

void FillValue(Rec_Base& r, _VAR_* value) {
    // The last row is flushed too: the step past its last column runs FinishRow before AtEnd ends
    // the loop.
    GoFirst(r);
    while (!AtEnd(r)) {
        WriteCell(r, value);
        GoNext(r);
        if (ColumnPastEnd(r)) FinishRow(r);
    }
}

// The source is read in its own order, with its past-end column skipped, and poured in that order
// into the target, so shapes need not agree: a 3-row, 2-column source fills two rows of a 3-column
// target, and WriteCell appends target rows as needed.
void CopyView(Rec_Base& target, _VAR_* from) {
    EnsureKeys(from);
    Rec_Base& s = Rec(from);
    GoFirst(target);
    GoFirst(s);
    while (!AtEnd(s)) {
        VarPtr cell(ReadCell(s));
        GoNext(s);
        if (ColumnPastEnd(s)) GoNext(s);
        WriteCell(target, cell.get());
        GoNext(target);
        if (ColumnPastEnd(target)) FinishRow(target);
    }
}

// Items fill cells in reading order; a shorter list leaves the remaining cells as they were, and a
// longer one appends target rows.
void CopyArray(Rec_Base& target, GrafVarArray& items) {
    GoFirst(target);
    TGraf* node = items.Head;
    for (int32_t i = 0; i < items.Count && node; ++i, node = node->Next) {
        WriteCell(target, static_cast<_VAR_*>(node->Value));
        GoNext(target);
        if (ColumnPastEnd(target)) FinishRow(target);
    }
}

// Linear search; -1 means the view has no such column, which Filter skips.
int32_t ColumnPosition(const Rec_Base& r, const std::string& name) {
    for (int32_t i = 0; i < r.ColKeys.Count(); ++i)
        if (r.ColKeys.Items[static_cast<size_t>(i)].first == name) return i;
    return -1;
}

bool IsView(const _VAR_* v) { return v && gType && v->ValueType == gType.get() && v->Data; }

}  // namespace

// ---- the type ----

BaseDB::BaseDB() { AddMethod("Filter", &MethodOf<BaseDB, &BaseDB::Filter>); }

BaseDB* BaseDB::Instance() { return gType.get(); }

std::string BaseDB::GetTypeName() { return "BaseDB"; }

void BaseDB::SetCallName() {
    CallObjectName = "BaseDB";
    CallMethodName.clear();
}

void* BaseDB::NewData() { return new Rec_Base(); }

void BaseDB::FreeData(void*& Data) {
    auto* r = static_cast<Rec_Base*>(Data);
    // Rec_Base does not free its Source, so the copy is dropped here first.
    if (r) DropCopy(r->Source);
    delete r;
    Data = nullptr;
}

void BaseDB::CopyData(void* Source, void*& Destination) {
    if (!Destination) Destination = new Rec_Base();
    auto* d = static_cast<Rec_Base*>(Destination);
    // The destination's old copy goes first, also when SOURCE is empty.
    DropCopy(d->Source);
    if (!Source) {
        *d = Rec_Base();
        return;
    }
    const auto* s = static_cast<const Rec_Base*>(Source);
    *d = *s;
    // The assignment above copied the source pointer; a fresh KeepCopy gives each view its own
    // copy, so freeing one view leaves the other's source alone.
    d->Source = KeepCopy(s->Source);
}

std::string BaseDB::AsStr() {
    Rec_Base& r = Rec(Current);
    const std::string source = r.Source ? r.Source->AsStr() : std::string();
    // Positions show 1-based, so a fresh view with the cursor at -1 shows "BaseDB(0/0,0/0 ...".
    return GetTypeName() + "(" + std::to_string(r.ColPos + 1) + "/" + std::to_string(r.ColKeys.Count()) + "," +
           std::to_string(r.RowPos + 1) + "/" + std::to_string(r.RowKeys.Count()) + " " + r.SheetName + ": " +
           source + ")";
}

_VAR_* BaseDB::Index(_VAR_* Key) {
    Rec_Base& r = Rec(Current);
    const Kind k = KindOf(r);
    if (k == Kind::None) return NewNilVar();
    // The workbook record keeps the view's sheet afterwards; the key goes straight to the source's
    // Index, ignoring the view's keys.
    if (k == Kind::Excel)
        if (Rec_Excel* rec = ExcelRecordOf(r.Source)) rec->SheetName = r.SheetName;
    return r.Source->Index(Key);
}

_VAR_* BaseDB::Slice(_VAR_* From, _VAR_* To) {
    _VAR_* x = Current;
    // The view itself changes and is returned, so keys from successive slices add up.
    SliceView(x, From, To);
    return x;
}

void BaseDB::SetIndex(_VAR_* Key, _VAR_* V) {
    Rec_Base& r = Rec(Current);
    const Kind k = KindOf(r);
    if (k == Kind::Dbf) {
        r.Source->SetIndex(Key, V);
    } else if (k == Kind::Excel) {
        // The write goes to the view's sheet; the value keeps its own.
        Rec_Excel* rec = ExcelRecordOf(r.Source);
        if (!rec) {
            r.Source->SetIndex(Key, V);
            return;
        }
        // Restore puts the record's own sheet back when the scope ends, also when SetIndex throws;
        // query and other kinds ignore SetIndex.
        struct Restore {
            Rec_Excel* rec;
            std::string sheet;
            ~Restore() { rec->SheetName = sheet; }
        } restore{rec, rec->SheetName};
        rec->SheetName = r.SheetName.empty() ? LastExcelSheet() : r.SheetName;
        r.Source->SetIndex(Key, V);
    }
}

void BaseDB::SetSlice(_VAR_* From, _VAR_* To, _VAR_* V) {
    _VAR_* x = Current;
    SliceView(x, From, To);
    EnsureKeys(x);
    Rec_Base& r = Rec(x);
    if (IsView(V)) {
        CopyView(r, V);
    } else if (GrafVarArray* items = ArrayItems(V)) {
        CopyArray(r, *items);
    } else {
        // FillValue flushes its own last row, hence the early return.
        FillValue(r, V);
        return;
    }
    // A copy that ends inside a row leaves that row pending; FinishRow writes it back.
    if (!ColumnPastEnd(r) && !AtEnd(r)) FinishRow(r);
}

_VAR_* BaseDB::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    _VAR_* x = Current;
    Rec_Base& r = Rec(x);
    // Cells are added in cursor order from the first; Add may return the sum itself or a new
    // value, which then replaces it. The cursor ends past the last row, and an empty view gives
    // Nil.
    if (!IsSet && Name == "Sum") {
        GoFirst(r);
        if (AtEnd(r)) return NewNilVar();
        VarPtr sum(ReadCell(r));
        for (;;) {
            GoNext(r);
            if (ColumnPastEnd(r)) GoNext(r);
            if (AtEnd(r)) break;
            VarPtr cell(ReadCell(r));
            _VAR_* result = sum->Add(cell.get());
            if (result != sum.get()) sum.reset(result);
        }
        return sum.release();
    }
    if (!IsSet && Name == "AllRow") {
        // The source adds its rows to this view, which is returned.
        if (KindOf(r) != Kind::None) OnSource(r, [&](varBaseDB& t) { t.AddAllRows(x); });
        return x;
    }
    return _Object_::Member(Name, V, IsSet);
}

bool BaseDB::HasMember(const std::string& Name) {
    return Name == "Sum" || Name == "AllRow" || _Object_::HasMember(Name);
}

_VAR_* BaseDB::Position() {
    Rec_Base& r = Rec(Current);
    return r.Source ? r.Source->Position() : NewNilVar();
}

void BaseDB::SetPosition(_VAR_* V) {
    Rec_Base& r = Rec(Current);
    if (r.Source) r.Source->SetPosition(V);
}

_VAR_* BaseDB::Element() { return Current; }
bool BaseDB::Eof() { return AtEnd(Rec(Current)); }
void BaseDB::First() { GoFirst(Rec(Current)); }
void BaseDB::Next() { GoNext(Rec(Current)); }
void BaseDB::Prev() { GoPrev(Rec(Current)); }
void BaseDB::Last() { GoLast(Rec(Current)); }

_VAR_* BaseDB::Filter(GrafVarArray* Args) {
    _VAR_* x = Current;
    EnsureKeys(x);
    Rec_Base& r = Rec(x);
    const int32_t count = Args ? Args->Count : 0;
    bool invert = false;
    if (count >= 2) {
        VarPtr arg(Args->Get(int64_t{1}));
        invert = arg->AsBool();
    }
    if (count == 0) return x;
    VarPtr conditions(Args->Get(int64_t{0}));
    GrafVarArray* items = ArrayItems(conditions.get());
    if (!items) return x;
    GoLast(r);
    // Rows go from last to first so that EraseAt, which shifts later rows down, never moves a row
    // still to be checked.
    for (int32_t row = r.RowKeys.Count() - 1; row >= 0; --row) {
        r.RowPos = row;
        TGraf* node = items->Head;
        for (int32_t i = 0; i < items->Count && node; ++i, node = node->Next) {
            const int32_t col = ColumnPosition(r, node->Name.str());
            if (col < 0) continue;
            r.ColPos = col;
            VarPtr cell(ReadCell(r));
            // Each item's name is a column key and its value a pattern; a row is dropped at the
            // first condition whose result equals INVERT, so without it a row stays only when
            // every condition matches, with it only when none does.
            const bool match = MatchCondition(cell->AsStr(), static_cast<_VAR_*>(node->Value)->AsStr());
            if (match == invert) {
                r.RowKeys.EraseAt(row);
                break;
            }
        }
    }
    return x;
}

// ---- views ----

_VAR_* NewViewOf(_VAR_* Table) {
    auto* v = new _VAR_(gType.get(), true);
    // Without a type object or storage, the bare value comes back without a source.
    if (!IsView(v)) return v;
    Rec_Base& r = Rec(v);
    r.Source = KeepCopy(Table);
    if (Rec_Excel* rec = ExcelRecordOf(Table)) r.SheetName = rec->SheetName;
    return v;
}

void ViewsStartup() {
    if (!gType) gType = std::make_unique<BaseDB>();
}

void ViewsShutdown() { gType.reset(); }
