// Tables of script values and of script methods, the call path by which a
// method becomes a callable value, and the engine's process-wide names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/values/dump_cache.h"
#include "engine/values/var.h"
#include "foundation/ring/graf_array.h"
#include "foundation/text/text_utils.h"

// A ring list whose items are _VAR_ values owned by the table: arrays,
// argument lists, scopes and attribute tables.
class GrafVarArray : public GrafArray {
public:
    GrafVarArray();

    // Takes Value over (TakeOver), then adds it.
    void Add(std::string_view Name, _VAR_* Value, bool AtFront = false);
    // Takes Value over, then appends it under its position's text.
    void AddPositional(_VAR_* Value);
    // A numeric key is a position, any other key a name. The stored value
    // itself, or a new Nil temporary when absent. The cursor is kept.
    _VAR_* Get(const platform::Variant& Key);
    _VAR_* Get(const std::string& Name) { return Get(platform::Variant::FromString(Name)); }
    _VAR_* Get(int64_t Position) { return Get(platform::Variant::FromInt(Position)); }
    // The value at the cursor, none without cursor.
    _VAR_* Current() const { return static_cast<_VAR_*>(CurrentValue()); }

    // Appends every item of Other with a copy of its value.
    void AppendCopies(GrafVarArray& Other);
    // The texts of all values, in order.
    Ars ToStrings();
    std::string JoinValues(const std::string& Sep);
    // "<cursor/count:True|False> " then "name => Tag:[ text ]; " per item.
    std::string Dump();
    // The same dump in two steps, kept by the table between dumps and made
    // again only where the table changed (dump_cache.h): PrepareDump
    // returns its size (DumpCache::kUnknown when it is made while it is
    // written), WriteDump writes it, the table unchanged in between, and
    // returns the bytes handed on.
    std::size_t PrepareDump() { return Cache().Prepare(*this); }
    std::size_t WriteDump(DumpSink& Out) { return Cache().Write(*this, Out); }
    // The kept dump, none before the first.
    const DumpCache* KeptDump() const { return dump_.get(); }
    // The number of the last dump made (DumpCache::Number), 0 before the first.
    uint64_t DumpNumber() const { return dump_ ? dump_->Number() : 0; }

    std::unique_ptr<GrafArray> Clone() override;
    // Clone with its own type: a table of copies of all values.
    std::unique_ptr<GrafVarArray> CloneVars();

    static void OnCreateVar(void*& slot);
    static void OnFreeVar(void*& slot);
    static bool OnCompareVar(void* a, void* b);
    static void* OnCopyVar(void*& slot);

private:
    DumpCache& Cache() {
        if (!dump_) dump_ = std::make_unique<DumpCache>();
        return *dump_;
    }
    std::unique_ptr<DumpCache> dump_;
};

// A ring list whose items are method references owned by the table.
class GrafFuncArray : public GrafArray {
public:
    GrafFuncArray();
    // The stored reference itself, none when absent.
    MethodRef* Get(const platform::Variant& Key);
    MethodRef* Get(const std::string& Name) { return Get(platform::Variant::FromString(Name)); }

    std::unique_ptr<GrafArray> Clone() override;
};

// Replaces the value under Key (position or name) or appends it, the cursor
// kept (on an empty table it ends on the new item). Value is taken over; a
// replaced value is freed.
void SetListItem(GrafVarArray* Table, const platform::Variant& Key, _VAR_* Value);

// "Str", "Flt", "Int", "Bit", "Fnc", "Obj" or "Nil", by the class of the
// value's type.
std::string VarTypeTag(const _VAR_* Value);

// ---- methods as values, calls ----

MethodRef* NewMethodRef(MethodCode Code, void* Data);

// Who a Function value calls its method on. Shared by all copies of the
// value. A temporary owner is taken over by the hold, so it lives while any
// copy lives and is freed with the last one; an owner that belongs to a
// table stays the table's and is only looked at.
struct FunctionOwner {
    _VAR_* Value = nullptr;
    std::weak_ptr<char> Life;  // expires when Value is destroyed
    bool Held = false;         // the hold owns Value
    bool Gone() const { return Life.expired(); }
    ~FunctionOwner();
};

// Storage of a Function value: the Function type's NewData makes an empty
// one, FreeData deletes it, CopyData copies it (sharing the owner hold).
struct FunctionData {
    MethodRef Method;
    std::shared_ptr<FunctionOwner> Owner;
    _VAR_* OwnerValue() const { return Owner && !Owner->Gone() ? Owner->Value : nullptr; }
};

// A new temporary Function value calling Ref's method on CallTarget (taken
// over when it is a temporary); its type name comes from the call names.
_VAR_* NewFunctionVar(const MethodRef* Ref);

// STORED, about to be kept inside CONTAINER (an attribute, an element):
// when it is a Function value whose hold owns CONTAINER, it only looks at
// its owner from now on, since the owner keeps it. Otherwise the two would
// keep each other alive and never be freed.
void LoosenOwnerHold(_VAR_* Stored, _VAR_* Container);

// The call record of Callee: {its type's Call slot, its type object}, with
// CallTarget := Callee and the call names set by the type (none for an
// absent callee). Calling the record's code makes Callee (CallTarget at that
// moment) current of its type for the call.
std::unique_ptr<MethodRef> GetCallTarget(_VAR_* Callee);

// A dynamic array of value references (the virtual machine's arguments).
using vv_ar = std::vector<_VAR_*>;

// The argument table of a call from Values[0..High]. Plain form: keys "0",
// "1", ...; each value is taken over (its slot in Values becomes none) or,
// with CloneValues, copied; an empty slot gives a new Nil value. Named
// form: slots in pairs, the text of the first (released) is the key, an
// empty key slot the positional key.
std::unique_ptr<GrafVarArray> VarsToArgList(vv_ar& Values, int32_t High, bool CloneValues,
                                            bool Named);

// ---- process-wide engine state ----

// The call names set while a method or call is looked up; a Function
// value's type name is built from them.
extern std::string CallObjectName;
extern std::string CallMethodName;
// The owner of the method last looked up, or the value about to be called.
extern _VAR_* CallTarget;

// Global variables ("$" names), constants, system objects. Made by the
// start-up (engine_startup.h), none before.
extern GrafVarArray* GlobalTable;
extern GrafVarArray* ConstsTable;
extern GrafVarArray* SystemTable;
