/*
 * Binds the global ODBC creator to the script engine. ClassODBCStartup makes one ClassODBC and
 * registers it in the System table. Its constructor sets up the TODBC context and one parameter
 * value whose storage points back at the creator. A call runs ODBCQuery on that context and wraps
 * the result in a query value. Param reaches the same context through varParam, which recovers the
 * creator from the current value's Data.
 */
#include "libs/odbc_objects/class_odbc.h"

#include "engine/values/array_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "libs/odbc_objects/var_odbc.h"

namespace {

// The one creator: made at most once by ClassODBCStartup and freed by ClassODBCShutdown.
std::unique_ptr<ClassODBC> gCreator;

// A missing key reads as the empty name.
std::string KeyText(_VAR_* Key) { return Key ? Key->AsStr() : std::string(); }

}  // namespace

// ---- the parameter object ----

std::string varParam::GetTypeName() { return "Creator>ODBC>Param"; }

void varParam::SetCallName() {
    CallObjectName = "Creator>ODBC>Param";
    CallMethodName.clear();
}

TODBC* varParam::Context() {
    // The parameter value's Data holds the creator stored as a _Type_*, so it is cast back through
    // _Type_* the same way.
    auto* creator = static_cast<ClassODBC*>(static_cast<_Type_*>(Current->Data));
    return creator ? &creator->Context : nullptr;
}

_VAR_* varParam::Index(_VAR_* Key) {
    TODBC* ctx = Context();
    return NewStrVar(ctx ? ODBCGetParam(*ctx, KeyText(Key)) : std::string());
}

void varParam::SetIndex(_VAR_* Key, _VAR_* V) {
    if (TODBC* ctx = Context()) ODBCSetParam(*ctx, KeyText(Key), V ? V->AsStr() : std::string());
}

_VAR_* varParam::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    _VAR_* x = Current;
    TODBC* ctx = Context();
    if (IsSet && Name == "Set") {
        // Each item in the Array's order, its key as the name; any other
        // value changes nothing.
        if (GrafVarArray* items = ctx ? ArrayItems(V) : nullptr) {
            TGraf* n = items->Head;
            for (int32_t i = 0; i < items->Count; ++i, n = n->Next) {
                auto* item = static_cast<_VAR_*>(n->Value);
                ODBCSetParam(*ctx, n->Name.str(), item ? item->AsStr() : std::string());
            }
        }
        return x;
    }
    // Clear is a read member: it empties the parameters and gives the parameter object itself
    // back.
    if (!IsSet && Name == "Clear") {
        if (ctx) ODBCClearParams(*ctx);
        return x;
    }
    return _Object_::Member(Name, V, IsSet);
}

bool varParam::HasMember(const std::string& Name) {
    return Name == "Set" || Name == "Clear" || _Object_::HasMember(Name);
}

// ---- the creator ----

ClassODBC::ClassODBC() {
    ODBCInit(Context);
    paramType_ = std::make_unique<varParam>();
    // Its storage is the creator itself, cast through _Type_* as varParam::Context casts it back.
    param_ = std::make_unique<_VAR_>(paramType_.get(), false);
    param_->Data = static_cast<_Type_*>(this);
}

// The value goes before its type.
ClassODBC::~ClassODBC() {
    param_.reset();
    paramType_.reset();
}

std::string ClassODBC::GetTypeName() { return "Creator>ODBC"; }

void ClassODBC::SetCallName() {
    CallObjectName = "Creator>ODBC";
    CallMethodName.clear();
}

// Every value of the creator shares the creator as storage, so FreeData only forgets the pointer
// and frees nothing.
void* ClassODBC::NewData() { return static_cast<_Type_*>(this); }

void ClassODBC::FreeData(void*& Data) { Data = nullptr; }

_VAR_* ClassODBC::Call(GrafVarArray* Args) {
    std::string sql;
    // Without arguments the query runs with an empty SQL text.
    if (Args && Args->Count > 0) {
        VarPtr text(Args->Get(int64_t{0}));
        sql = text->AsStr();
    }
    // A failing call leaves its code in Context.LastReturn, which the member Result reads.
    return NewODBCVar(ODBCResult(ODBCQuery(Context, sql)));
}

_VAR_* ClassODBC::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    if (!IsSet && Name == "Param") return param_.get();
    if (!IsSet && Name == "Result") return NewIntVar(Context.LastReturn);
    return _Object_::Member(Name, V, IsSet);
}

bool ClassODBC::HasMember(const std::string& Name) {
    return Name == "Param" || Name == "Result" || _Object_::HasMember(Name);
}

void ClassODBCStartup() {
    // A second call returns here, so "ODBC" is appended to the System table only once.
    if (gCreator) return;
    gCreator = std::make_unique<ClassODBC>();
    SystemTable->Add("ODBC", new _VAR_(gCreator.get(), false));
}

void ClassODBCShutdown() { gCreator.reset(); }
