/*
 * Implements the script type DBF. Each value's Data is a heap shared_ptr to a DbfStore, so copies
 * made through CopyData share one table, its view position and its count of lost writes. Member
 * access tries GetMember or SetMember, then field names, then varBaseDB, and views reach the table
 * through ReadCell, WriteCell and FinishRow. Every store made is remembered weakly so that
 * DbfObjectsShutdown can close those still alive. A failure met in a destructor, where nothing may
 * be thrown, is kept until that shutdown raises it.
 */
#include "libs/dbf_objects/var_dbf.h"

#include <string_view>
#include <vector>

#include "engine/values/array_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "foundation/dbf/dbf_data.h"
#include "libs/dbf_objects/field_array.h"
#include "libs/views/base_db.h"

namespace {

std::unique_ptr<VarDBF> gType;

using StoreRef = std::shared_ptr<DbfStore>;

// The stores of every table value made, so that the end of a run closes
// what the scripts left open.
std::vector<std::weak_ptr<DbfStore>>& Made() {
    static std::vector<std::weak_ptr<DbfStore>> made;
    return made;
}

void NoteMade(const StoreRef& s) {
    auto& made = Made();
    // Expired entries are dropped each time a store is added, so the list grows only with stores
    // still alive.
    std::erase_if(made, [](const std::weak_ptr<DbfStore>& w) { return w.expired(); });
    made.push_back(s);
}

// The first header write that failed where no error can be raised: when a
// table's last value went away.
std::string& UnreportedFailure() {
    static std::string text;
    return text;
}

// A default-constructed table with no base name, not for writing: what a new value or a copy from
// nothing holds, so Table is never null.
StoreRef ClosedStore() { return std::make_shared<DbfStore>(std::make_unique<TDBF_Data>(), std::string(), false); }

StoreRef& RefOf(_VAR_* v) { return *static_cast<StoreRef*>(v->Data); }

platform::Variant Text(const std::string& s) { return platform::Variant::FromString(s); }

// A negative number, or one at or above MaxFields, gives an empty name instead of reaching
// FieldName through a wrapped uint8_t index.
std::string FieldNameOr(TDBF_Data& t, int64_t n) {
    return n >= 0 && n < MaxFields ? t.FieldName(static_cast<uint8_t>(n)) : std::string();
}

// HasMember checks this list first, so it must name exactly what GetMember and SetMember answer.
const char* const kMembers[] = {"Insert", "Clear",   "Cashe", "Cols", "Rows",    "Size",  "Close", "IsOpen",
                                "IsMemos", "Deleted", "Read",  "Write", "Fields", "StrType", "List"};

}  // namespace

// ---- the shared store ----

DbfStore::DbfStore(std::unique_ptr<TDBF_Data> T, std::string B, bool W)
    : Table(std::move(T)), Base(std::move(B)), ForWriting(W) {
    // Only a table asked for writing records why it is not open; LostText quotes this text.
    if (ForWriting && !Table->IsOpen()) NotOpen = Table->ErrorText();
}

DbfStore::~DbfStore() {
    try {
        // Runs when the last copy lets go. Only the first unreported failure is kept: a failed
        // header write, or else the text of records lost to a table that was not open.
        if (!Table->Close() && Table->LastWriteFailed() && UnreportedFailure().empty())
            UnreportedFailure() = Table->ErrorText();
        if (UnreportedFailure().empty()) UnreportedFailure() = LostText();
    } catch (...) {
        // releasing a value ends an error quietly
    }
}

void DbfStore::Close() {
    // The open table is swapped out for a closed one before anything can throw, so every copy
    // already sees a closed table and reset view state even if the close fails. A header write
    // failure is thrown before the lost-writes error.
    std::unique_ptr<TDBF_Data> open = std::move(Table);
    Table = std::make_unique<TDBF_Data>();
    ViewRecord = 0;
    ViewRow = 0;
    // The lost text is built before NotOpen is replaced, so it names the earlier reason the table
    // was not open.
    const std::string lost = LostText();
    LostWrites = 0;
    NotOpen = "Table file " + Base + ".dbf was closed";
    CloseOrRaise(*open);
    if (!lost.empty()) throw EInOutError(lost);
}

void DbfStore::WriteRecord() {
    // For example, three writes after Close through another copy are counted here, and the next
    // close raises "3 records written to a table that is not open were lost: Table file x.dbf was
    // closed".
    if (ForWriting && !Table->IsOpen())
        ++LostWrites;
    else
        WriteOrRaise(*Table, true);
}

std::string DbfStore::LostText() const {
    if (LostWrites == 0) return std::string();
    const bool one = LostWrites == 1;
    return std::to_string(LostWrites) + (one ? " record" : " records") + " written to a table that is not open " +
           (one ? "was" : "were") + " lost: " + NotOpen;
}

void WriteOrRaise(TDBF_Data& T, bool Stay) {
    // Only a failure that LastWriteFailed confirms raises; a false return for any other reason
    // passes quietly.
    if (!T.WriteCurrent(Stay, false) && T.LastWriteFailed()) throw EInOutError(T.ErrorText());
}

void CloseOrRaise(TDBF_Data& T) {
    if (!T.Close() && T.LastWriteFailed()) throw EInOutError(T.ErrorText());
}

// ---- values ----

_VAR_* NewDbfVar(std::unique_ptr<TDBF_Data> T, std::string Base, bool ForWriting) {
    auto* v = new _VAR_(gType.get(), true);
    // The store is attached only when the type object exists and the value got Data. It is also
    // recorded for the shutdown sweep.
    if (gType && v->Data) {
        StoreRef s = std::make_shared<DbfStore>(std::move(T), std::move(Base), ForWriting);
        NoteMade(s);
        RefOf(v) = std::move(s);
    }
    return v;
}

// ---- the type ----

VarDBF::VarDBF() {
    AddMethod("By", &MethodOf<VarDBF, &VarDBF::By>);
    AddMethod("MemoRead", &MethodOf<VarDBF, &VarDBF::MemoRead>);
    AddMethod("MemoWrite", &MethodOf<VarDBF, &VarDBF::MemoWrite>);
    AddMethod("Set", &MethodOf<VarDBF, &VarDBF::Set>);
    AddMethod("Line", &MethodOf<VarDBF, &VarDBF::Line>);
}

VarDBF* VarDBF::Instance() { return gType.get(); }

std::string VarDBF::GetTypeName() { return "DBF"; }

void VarDBF::SetCallName() {
    CallObjectName = "DBF";
    CallMethodName.clear();
}

void* VarDBF::NewData() { return new StoreRef(ClosedStore()); }

void VarDBF::FreeData(void*& Data) {
    delete static_cast<StoreRef*>(Data);
    Data = nullptr;
}

void VarDBF::CopyData(void* Source, void*& Destination) {
    // The destination shares the source's store rather than getting a table of its own; a missing
    // source gives a closed store.
    if (!Destination) Destination = new StoreRef();
    *static_cast<StoreRef*>(Destination) = Source ? *static_cast<StoreRef*>(Source) : ClosedStore();
}

DbfStore& VarDBF::Store() { return *RefOf(Current); }

TDBF_Data& VarDBF::Table() { return *Store().Table; }

std::string VarDBF::AsStr() {
    TDBF_Data& t = Table();
    return GetTypeName() + "(" + std::to_string(t.RecNo()) + "/" + std::to_string(t.RecordCount()) + ")";
}

_VAR_* VarDBF::Index(_VAR_* Key) {
    const platform::Variant key = Key ? Key->AsVariant() : platform::Variant::Null();
    return NewVarFromVariant(Table().GetField(key));
}

void VarDBF::SetIndex(_VAR_* Key, _VAR_* V) {
    const platform::Variant key = Key ? Key->AsVariant() : platform::Variant::Null();
    Table().SetField(key, V ? V->AsVariant() : platform::Variant::Null());
}

// A view of every column and every record not marked deleted.
_VAR_* VarDBF::Call(GrafVarArray*) {
    // The table is rewound before the view is built and again after AddAllRows, which leaves it at
    // Eof.
    Table().First(true);
    VarPtr view(NewViewOf(Current));
    view->Slice(nullptr, nullptr);
    AddAllRows(view.get());
    Table().First(true);
    return view.release();
}

bool VarDBF::HasMember(const std::string& Name) {
    const std::string_view n(Name);
    for (const char* m : kMembers)
        if (n == m) return true;
    if (Table().FieldIndex(Name) != NoField) return true;
    return varBaseDB::HasMember(Name);
}

_VAR_* VarDBF::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    // A failed member access closes the table; the error goes on.
    StoreRef keep = RefOf(Current);
    try {
        if (IsSet) {
            if (SetMember(Name, V)) return NewNilVar();
        } else if (_VAR_* r = GetMember(Name)) {
            return r;
        }
        return varBaseDB::Member(Name, V, IsSet);
    } catch (...) {
        keep->Close();
        throw;
    }
}

// The members read; none for a name this type does not answer itself.
// Every field read passes the names before it, compared as views (the
// length first, the bytes only when it matches).
_VAR_* VarDBF::GetMember(const std::string& Name) {
    const std::string_view n(Name);
    _VAR_* x = Current;
    TDBF_Data& t = Table();
    if (n == "Insert") {
        t.Append(true);
        return x;
    }
    if (n == "Clear") {
        t.ClearBuffer(false);
        return x;
    }
    if (n == "Cashe") return NewIntVar(t.CacheSize);
    if (n == "Cols") return NewIntVar(t.FieldCount());
    if (n == "Rows") return NewIntVar(t.RecordCount());
    if (n == "Size") return NewIntVar(t.RecordLength());
    if (n == "Close") {
        // The store is closed for every copy first. Then only this value is converted to _Type_,
        // so other copies keep the now closed store.
        Store().Close();
        x->ConvertTo(_Type_::Instance());
        return x;
    }
    if (n == "IsOpen") return NewBoolVar(t.IsOpen());
    if (n == "IsMemos") return NewBoolVar(t.HasMemoFile());
    if (n == "Deleted") return NewBoolVar(t.IsDeleted());
    if (n == "Read") {
        t.ReadCurrent(true, false);
        return x;
    }
    if (n == "Write") {
        Store().WriteRecord();
        return x;
    }
    if (n == "Fields") return FieldsToArray(t.GetFields());
    if (n == "StrType") return NewIntVar(t.StrType);
    if (n == "List") {
        VarPtr list(NewArrayVar());
        GrafVarArray* items = ArrayItems(list.get());
        // Keys are field numbers as text from "0": fields ID and NAME give {"0": "ID", "1":
        // "NAME"}.
        for (uint8_t i = 0; i < t.FieldCount(); ++i) items->Add(std::to_string(i), NewStrVar(t.FieldName(i)));
        return list.release();
    }
    // Fields come after every fixed member, so a field named Rows or Close cannot be read this
    // way.
    if (t.FieldIndex(Name) != NoField) return NewVarFromVariant(t.GetFieldByName(Name));
    return nullptr;
}

// The members written; false for a name this type does not answer itself.
bool VarDBF::SetMember(const std::string& Name, _VAR_* V) {
    const std::string_view n(Name);
    TDBF_Data& t = Table();
    VarPtr nil;
    if (!V) {
        nil.reset(NewNilVar());
        V = nil.get();
    }
    if (n == "Cashe") {
        // Values are cut to the field width: 70000 assigned to Cashe stores 4464.
        t.CacheSize = static_cast<uint16_t>(V->AsInt());
        return true;
    }
    if (n == "Deleted") {
        t.SetDeleted(V->AsBool());
        return true;
    }
    if (n == "StrType") {
        t.StrType = static_cast<uint8_t>(V->AsInt());
        return true;
    }
    if (t.FieldIndex(Name) != NoField) {
        t.SetField(Text(Name), V->AsVariant());
        return true;
    }
    return false;
}

int32_t VarDBF::Size() { return static_cast<int32_t>(Table().RecordCount()); }

_VAR_* VarDBF::Position() { return NewIntVar(Table().RecNo()); }

void VarDBF::SetPosition(_VAR_* V) {
    if (V) Table().GoTo(static_cast<uint32_t>(V->AsInt()));
}

bool VarDBF::Eof() { return Table().Eof(); }
void VarDBF::First() { Table().First(true); }
void VarDBF::Next() { Table().Next(true); }
void VarDBF::Prev() { Table().Prior(true); }
void VarDBF::Last() { Table().Last(true); }

// ---- what views reach ----

void VarDBF::AddAllRows(_VAR_* View) {
    TDBF_Data& t = Table();
    // Adds each record not marked deleted as a one-row slice by record number; the cursor ends at
    // Eof.
    for (t.First(true); !t.Eof(); t.Next(true)) {
        if (t.IsDeleted()) continue;
        VarPtr n(NewIntVar(t.RecNo()));
        View->Slice(n.get(), n.get());
    }
}

_VAR_* VarDBF::FirstRow() { return NewIntVar(Table().RecordCount() > 0 ? 1 : 0); }
_VAR_* VarDBF::LastRow() { return NewIntVar(Table().RecordCount()); }
_VAR_* VarDBF::FirstCol() { return NewStrVar(FieldNameOr(Table(), 0)); }
// The count is widened before subtracting, so an empty table gives -1, which FieldNameOr turns
// into an empty name rather than field 255.
_VAR_* VarDBF::LastCol() { return NewStrVar(FieldNameOr(Table(), int64_t{Table().FieldCount()} - 1)); }
int32_t VarDBF::ColumnNumber(const std::string& Name) { return Table().FieldIndex(Name); }
std::string VarDBF::ColumnName(int32_t Number) { return FieldNameOr(Table(), Number); }
int32_t VarDBF::ColumnCount() { return Table().FieldCount(); }

platform::Variant VarDBF::ReadCell(const std::string& Column, int32_t Row, const std::string&) {
    TDBF_Data& t = Table();
    // A closed table's cells are Nil, as for a view without source.
    if (!t.IsOpen()) return platform::Variant::Null();
    if (static_cast<uint32_t>(Row) != t.RecNo()) t.GoTo(static_cast<uint32_t>(Row));
    return t.GetFieldByName(Column);
}

void VarDBF::WriteCell(const std::string& Column, int32_t Row, const std::string&, const platform::Variant& V) {
    DbfStore& s = Store();
    TDBF_Data& t = *s.Table;
    const uint32_t count = t.RecordCount();
    // A row within the records goes to that record. A row beyond them appends a blank record,
    // unless it is the row the last append was made for and the cursor still sits on that appended
    // record. Writing three cells of view row 11 into a 10-record table therefore appends one
    // record and fills it.
    if (Row >= 1 && static_cast<uint32_t>(Row) <= count) {
        if (t.RecNo() != static_cast<uint32_t>(Row)) t.GoTo(static_cast<uint32_t>(Row));
    } else if (!(s.ViewRow == Row && s.ViewRecord == t.RecNo() && s.ViewRecord > count)) {
        // A row past the records gets a blank record appended for it.
        t.Append(true);
        s.ViewRow = Row;
        s.ViewRecord = t.RecNo();
    }
    t.SetFieldByName(Column, V);
}

// Ends a view row through WriteRecord, so on a closed table asked for writing the row counts as
// lost.
void VarDBF::FinishRow() { Store().WriteRecord(); }

// ---- script methods ----

_VAR_* VarDBF::By(GrafVarArray* Args) {
    VarPtr arg(Args && Args->Count > 0 ? Args->Get(int64_t{0}) : NewNilVar());
    TDBF_Data& t = Table();
    // A String gives that field's number; anything else is read as a number and gives a name:
    // By(0) gives the first field's name, and By(-1) gives an empty text.
    if (arg->TypeName == "String") return NewIntVar(t.FieldIndex(arg->AsStr()));
    return NewStrVar(FieldNameOr(t, arg->AsInt()));
}

_VAR_* VarDBF::MemoRead(GrafVarArray* Args) {
    VarPtr block(Args && Args->Count > 0 ? Args->Get(int64_t{0}) : NewNilVar());
    return NewStrVar(Table().ReadMemo(static_cast<uint32_t>(block->AsInt())));
}

_VAR_* VarDBF::MemoWrite(GrafVarArray* Args) {
    const int32_t count = Args ? Args->Count : 0;
    VarPtr block(count > 0 ? Args->Get(int64_t{0}) : NewNilVar());
    VarPtr text(count > 1 ? Args->Get(int64_t{1}) : NewNilVar());
    return NewIntVar(Table().WriteMemo(static_cast<uint32_t>(block->AsInt()), text->AsStr()));
}

_VAR_* VarDBF::Set(GrafVarArray* Args) {
    _VAR_* x = Current;
    VarPtr arg(Args && Args->Count > 0 ? Args->Get(int64_t{0}) : NewNilVar());
    // A non-Array argument writes nothing. Otherwise every key is taken as a field name, and one
    // record write follows all of them.
    GrafVarArray* items = ArrayItems(arg.get());
    if (!items) return x;
    TDBF_Data& t = Table();
    TGraf* node = items->Head;
    for (int32_t i = 0; i < items->Count && node; ++i, node = node->Next)
        t.SetField(Text(node->Name.str()), static_cast<_VAR_*>(node->Value)->AsVariant());
    Store().WriteRecord();
    return x;
}

_VAR_* VarDBF::Line(GrafVarArray* Args) {
    _VAR_* x = Current;
    TDBF_Data& t = Table();
    const int32_t count = Args ? Args->Count : 0;
    // Arguments fill fields by position from field 0. A Null argument leaves its field as it is,
    // and arguments past MaxFields are ignored.
    for (int32_t i = 0; i < count && i < MaxFields; ++i) {
        VarPtr v(Args->Get(int64_t{i}));
        if (v->TypeName == "Null") continue;
        t.SetFieldByIndex(static_cast<uint8_t>(i), v->AsVariant());
    }
    Store().WriteRecord();
    return x;
}

// ---- start-up ----

void DbfObjectsStartup() {
    if (!gType) gType = std::make_unique<VarDBF>();
}

void DbfObjectsShutdown() {
    // A failure kept by a store's destructor is raised ahead of any close failure found here.
    std::string failure = UnreportedFailure();
    UnreportedFailure().clear();
    for (const std::weak_ptr<DbfStore>& w : Made())
        if (StoreRef s = w.lock()) {
            try {
                s->Close();
            } catch (const std::exception& e) {
                // the end of a run goes on; the first failure is raised last
                if (failure.empty()) failure = e.what();
            }
        }
    Made().clear();
    gType.reset();
    if (!failure.empty()) throw EInOutError(failure);
}
