#include "libs/dbf_objects/class_dbf.h"

#include <memory>

#include "engine/errors/script_error.h"
#include "engine/errors/stderr_line.h"
#include "engine/values/array_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "foundation/dbf/dbf_data.h"
#include "foundation/dbf/dbf_tables.h"
#include "libs/dbf_objects/field_array.h"
#include "libs/dbf_objects/var_dbf.h"
#include "libs/views/match_condition.h"
#include "platform/console/console.h"
#include "platform/files/file_ops.h"
#include "platform/locale/case_tables.h"
#include "platform/locale/trim_text.h"

namespace {

std::unique_ptr<ClassDBF> gCreator;

int32_t ArgCount(GrafVarArray* Args) { return Args ? Args->Count : 0; }

// Argument N itself, a Nil temporary when absent.
VarPtr Arg(GrafVarArray* Args, int32_t N) {
    return VarPtr(N < ArgCount(Args) ? Args->Get(int64_t{N}) : NewNilVar());
}

std::string ArgText(GrafVarArray* Args, int32_t N) { return Arg(Args, N)->AsStr(); }

platform::Variant ArgVariant(GrafVarArray* Args, int32_t N) { return Arg(Args, N)->AsVariant(); }

// The base name a script's path names: the path itself, or, when it ends in
// ".dbf" (any case) and no PATH.dbf exists, the table file it names.
std::string TableBase(const std::string& path) {
    constexpr size_t kExt = 4;
    if (path.size() > kExt && IsTableName(path) && platform::LowerLatin(path.substr(path.size() - kExt)) == ".dbf" &&
        !TFileHandle::FileExists(path + ".dbf"))
        return path.substr(0, path.size() - kExt);
    return path;
}

// Argument N as the path of a table of method METHOD; a path that can name
// no table is the script's error.
std::string PathArg(GrafVarArray* Args, int32_t N, const char* Method) {
    std::string path = TableBase(ArgText(Args, N));
    if (!IsTableName(path))
        RaiseScriptError(std::string("DBF.") + Method + ": the path " + ShownPath(path) +
                         " holds a NUL byte and names no table");
    return path;
}

// A table opened for the length of one creator method, waited for as
// DBF(path) waits.
std::unique_ptr<TDBF_Data> OpenFor(const std::string& base, const std::string& mode) {
    return TDBF_Data::CreateOpen(base, mode, okWait, true, true);
}

// Why a table file cannot be deleted or renamed away.
std::string WhyNot(const std::string& base) {
    const std::string file = base + ".dbf";
    if (!platform::IsRegularFile(file)) return "there is no table " + file;
    if (platform::IsHeld(file)) return "the table " + file + " is open";
    return "the table " + file + " cannot be changed";
}

// What the table layer tells a run goes to standard error at once.
void TellStderr(const std::string& text) { WriteStderrLine(text); }

}  // namespace

ClassDBF::ClassDBF() {
    AddMethod("PackRec", &MethodOf<ClassDBF, &ClassDBF::PackRec>);
    AddMethod("PackMemo", &MethodOf<ClassDBF, &ClassDBF::PackMemo>);
    AddMethod("Fields", &MethodOf<ClassDBF, &ClassDBF::Fields>);
    AddMethod("Create", &MethodOf<ClassDBF, &ClassDBF::Create>);
    AddMethod("ReFields", &MethodOf<ClassDBF, &ClassDBF::ReFields>);
    AddMethod("InsertRec", &MethodOf<ClassDBF, &ClassDBF::InsertRec>);
    AddMethod("Delete", &MethodOf<ClassDBF, &ClassDBF::Delete>);
    AddMethod("ReName", &MethodOf<ClassDBF, &ClassDBF::ReName>);
    AddMethod("AsArray", &MethodOf<ClassDBF, &ClassDBF::AsArray>);
    AddMethod("ReVal", &MethodOf<ClassDBF, &ClassDBF::ReVal>);
    AddMethod("CopyData", &MethodOf<ClassDBF, &ClassDBF::CopyData>);
}

std::string ClassDBF::GetTypeName() { return "Creator>DBF"; }

void ClassDBF::SetCallName() {
    CallObjectName = "Creator.DBF";
    CallMethodName.clear();
}

// DBF(path [, mode]): a table value whether or not the table opened. A
// table that another process holds is waited for.
_VAR_* ClassDBF::Call(GrafVarArray* Args) {
    const std::string base = TableBase(ArgText(Args, 0));
    std::string mode = "rw";
    if (ArgCount(Args) > 1) {
        const std::string m = ArgText(Args, 1);
        if (m != "Null") mode = m;
    }
    std::unique_ptr<TDBF_Data> table = TDBF_Data::CreateOpen(base, mode, okWait, true, true);
    // The value of a refused table reads as empty; the reason goes to the
    // user once, here.
    if (table->HeaderRefused()) WriteStderrLine(table->ErrorText());
    return NewDbfVar(std::move(table), base, ModeWrites(mode));
}

_VAR_* ClassDBF::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    if (Name == "Logs") {
        if (!IsSet) return NewBoolVar(DBFLogFlag);
        DBFLogFlag = V && V->AsBool();
        return NewNilVar();
    }
    return _Object_::Member(Name, V, IsSet);
}

bool ClassDBF::HasMember(const std::string& Name) { return Name == "Logs" || _Object_::HasMember(Name); }

_VAR_* ClassDBF::PackRec(GrafVarArray* Args) { return NewIntVar(RecPack(PathArg(Args, 0, "PackRec"))); }

_VAR_* ClassDBF::PackMemo(GrafVarArray* Args) { return NewIntVar(MemoPack(PathArg(Args, 0, "PackMemo"))); }

_VAR_* ClassDBF::Fields(GrafVarArray* Args) { return FieldsToArray(ReadFieldDefs(PathArg(Args, 0, "Fields"))); }

_VAR_* ClassDBF::Create(GrafVarArray* Args) {
    _VAR_* x = Current;
    VarPtr fields = Arg(Args, 1);
    CreateBase(PathArg(Args, 0, "Create"), ArrayToFields(fields.get()), false);
    return x;
}

_VAR_* ClassDBF::ReFields(GrafVarArray* Args) {
    VarPtr fields = Arg(Args, 1);
    ReField(PathArg(Args, 0, "ReFields"), ArrayToFields(fields.get()));
    return NewNilVar();
}

_VAR_* ClassDBF::InsertRec(GrafVarArray* Args) {
    CopyRecords(PathArg(Args, 0, "InsertRec"), PathArg(Args, 1, "InsertRec"));
    return NewNilVar();
}

_VAR_* ClassDBF::Delete(GrafVarArray* Args) {
    _VAR_* x = Current;
    const std::string base = PathArg(Args, 0, "Delete");
    const std::string why = WhyNot(base);
    if (!DeleteBase(base)) RaiseScriptError("DBF.Delete: " + why);
    return x;
}

_VAR_* ClassDBF::ReName(GrafVarArray* Args) {
    _VAR_* x = Current;
    const std::string from = PathArg(Args, 0, "ReName");
    const std::string to = PathArg(Args, 1, "ReName");
    std::string why = WhyNot(from);
    if (platform::IsRegularFile(from + ".dbf") && platform::IsRegularFile(to + ".dbf"))
        why = "there is a table " + to + ".dbf already";
    if (!RenameBase(from, to)) RaiseScriptError("DBF.ReName: " + why);
    return x;
}

// AsArray(path, key field, value field, more value fields...): one item per
// record, deleted ones included; the key the key field's text, the value
// the value fields' texts joined.
_VAR_* ClassDBF::AsArray(GrafVarArray* Args) {
    VarPtr result(NewArrayVar());
    GrafVarArray* items = ArrayItems(result.get());
    std::unique_ptr<TDBF_Data> t = OpenFor(PathArg(Args, 0, "AsArray"), "r");
    const platform::Variant key = ArgVariant(Args, 1);
    std::vector<platform::Variant> values;
    for (int32_t i = 2; i < ArgCount(Args); ++i) values.push_back(ArgVariant(Args, i));
    if (t->IsOpen())
        for (t->First(true); !t->Eof(); t->Next(true)) {
            std::string text;
            for (const platform::Variant& v : values) text += t->GetField(v).ToText();
            items->Add(t->GetField(key).ToText(), NewStrVar(text));
        }
    t->Close();
    return result.release();
}

// ReVal(path, field, value [, condition]) rewrites the field where it is
// blank, or where it matches the condition. ReVal(path, field, map
// [, target [, condition]]) writes the map's value for the field's trimmed
// text into the target (the field itself without one). The count of
// records changed.
_VAR_* ClassDBF::ReVal(GrafVarArray* Args) {
    const int32_t count = ArgCount(Args);
    const platform::Variant field = ArgVariant(Args, 1);
    VarPtr third = Arg(Args, 2);
    GrafVarArray* map = ArrayItems(third.get());
    platform::Variant value = platform::Variant::Null();
    platform::Variant target = platform::Variant::Null();
    std::string condition;
    if (map) {
        if (count >= 4) target = ArgVariant(Args, 3);
        if (count >= 5) condition = ArgText(Args, 4);
    } else {
        value = third->AsVariant();
        if (count >= 4) condition = ArgText(Args, 3);
    }
    const bool hasTarget = !target.IsNull() && !target.IsEmpty();
    int64_t changed = 0;
    std::unique_ptr<TDBF_Data> t = OpenFor(PathArg(Args, 0, "ReVal"), "rw");
    if (t->IsOpen())
        for (t->First(true); !t->Eof(); t->Next(true)) {
            const std::string text = t->GetField(field).ToText();
            const std::string current = platform::Trim(text);
            platform::Variant write = field;
            platform::Variant next = value;
            bool rewrite = false;
            if (!map) {
                rewrite = condition.empty() ? current.empty() : MatchCondition(text, condition);
            } else if (map->Locate(current)) {
                next = static_cast<_VAR_*>(map->CurrentValue())->AsVariant();
                if (hasTarget) write = target;
                rewrite = condition.empty() || MatchCondition(t->GetField(write).ToText(), condition);
            }
            if (!rewrite) continue;
            t->SetField(write, next);
            WriteOrRaise(*t, true);
            ++changed;
        }
    CloseOrRaise(*t);
    return NewIntVar(changed);
}

// CopyData(source, target, map): appends one target record per source
// record that has a mapped field, the map naming for each source field the
// target field it goes to.
_VAR_* ClassDBF::CopyData(GrafVarArray* Args) {
    _VAR_* x = Current;
    if (ArgCount(Args) < 3) return x;
    VarPtr third = Arg(Args, 2);
    GrafVarArray* map = ArrayItems(third.get());
    if (!map) return x;
    std::unique_ptr<TDBF_Data> src = OpenFor(PathArg(Args, 0, "CopyData"), "r");
    std::unique_ptr<TDBF_Data> dst = OpenFor(PathArg(Args, 1, "CopyData"), "rw");
    // Records to append to a table that did not open would be lost.
    if (src->RecordCount() > 0 && !dst->IsOpen())
        RaiseScriptError("DBF.CopyData: the records of " + ShownPath(ArgText(Args, 0)) + " are not copied: " +
                         dst->ErrorText());
    if (src->IsOpen() && dst->IsOpen()) {
        PrepareCopy(*src, *dst);
        dst->Append(true);
        for (src->First(true); !src->Eof(); src->Next(true)) {
            bool set = false;
            for (uint8_t i = 0; i < src->FieldCount(); ++i) {
                if (!map->Locate(src->FieldName(i))) continue;
                const std::string to = static_cast<_VAR_*>(map->CurrentValue())->AsStr();
                dst->CopyFieldFrom(*src, i, to);
                set = true;
            }
            if (set) WriteOrRaise(*dst, false);
        }
    }
    src->Close();
    CloseOrRaise(*dst);
    return x;
}

// ---- start-up ----

void DbfCreatorStartup() {
    if (gCreator) return;
    gCreator = std::make_unique<ClassDBF>();
    TableNotice = &TellStderr;
    SystemTable->Add("DBF", new _VAR_(gCreator.get(), false));
}

void DbfCreatorShutdown() {
    gCreator.reset();
    TableNotice = nullptr;
}
