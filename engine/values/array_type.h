// Array values: ordered lists of (key, value) pairs. Keys are texts; they
// may repeat and are never renumbered, so the positional key of a new
// element is the element count when it is added ("0" for the first). All
// operations that take a key look it up by its text. One cursor per array
// serves iteration; the list's wrap flag is the array's EOF. Unlike other
// object values an array owns its elements: a copy copies every element.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <typeinfo>

#include "engine/values/name_tables.h"
#include "engine/values/object_type.h"

class _Array_ : public _Object_ {
public:
    // Registers the script methods "Push", "UnShift", "IsName", "Join",
    // "SplitAll", "ReKeys", "ReVal".
    _Array_();

    // The type object made by the engine start-up.
    static _Array_* Instance();

    std::string GetTypeName() override;
    void SetCallName() override;
    void* NewData() override;
    void FreeData(void*& Data) override;
    void CopyData(void* Source, void*& Destination) override;
    // The dump text of the list.
    std::string AsStr() override;
    void SetStr(const std::string& Text) override;
    int32_t Size() override;
    bool IsEmpty() override;

    _VAR_* Index(_VAR_* Key) override;
    void SetIndex(_VAR_* Key, _VAR_* V) override;
    _VAR_* Slice(_VAR_* From, _VAR_* To) override;
    void SetSlice(_VAR_* From, _VAR_* To, _VAR_* V) override;
    _VAR_* Call(GrafVarArray* Args) override;

    _VAR_* Inc() override;
    _VAR_* Dec() override;
    _VAR_* Neg() override;
    _VAR_* Add(_VAR_* Other) override;
    _VAR_* Sub(_VAR_* Other) override;
    _VAR_* BitAnd(_VAR_* Other) override;
    _VAR_* BitOr(_VAR_* Other) override;
    _VAR_* BitXor(_VAR_* Other) override;
    bool IsEqual(_VAR_* Other) override;
    bool IsNotEqual(_VAR_* Other) override;

    _VAR_* Position() override;
    void SetPosition(_VAR_* V) override;
    _VAR_* Element() override;
    bool Eof() override;
    void First() override;
    void Next() override;
    void Prev() override;
    void Last() override;

    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override;
    bool HasMember(const std::string& Name) override;

    // Script methods.
    _VAR_* Push(GrafVarArray* Args);
    _VAR_* UnShift(GrafVarArray* Args);
    _VAR_* IsName(GrafVarArray* Args);
    _VAR_* Join(GrafVarArray* Args);
    _VAR_* SplitAll(GrafVarArray* Args);
    _VAR_* ReKeys(GrafVarArray* Args);
    _VAR_* ReVal(GrafVarArray* Args);

private:
    GrafVarArray& List();
    _VAR_* Rekeyed(GrafVarArray* Args, bool KeysFromText);
};

// A new empty temporary array.
_VAR_* NewArrayVar();
// True when V is an array (its type is _Array_ or derived from it).
bool IsArrayValue(const _VAR_* V);
// The element list of an array value; none for any other value.
GrafVarArray* ArrayItems(const _VAR_* V);
// What the EOF member of V reads, when V is of the array type itself (not
// a derived one) and has no element keyed EOF; none otherwise. Read
// without making V current, for the test that ends a for-in loop.
std::optional<bool> PlainArrayEof(const _VAR_* V);
// What the Size member of V reads, when V is of the array type itself and
// has no element keyed Size; none otherwise. Moves V's cursor as reading
// the member does (a name that is no key leaves the wrap flag set), without
// making a value of the count: for the test that ends an each loop.
std::optional<int64_t> PlainArraySize(_VAR_* V);
// What V[KEY] reads of V, an array of the array type itself (IsPlainArray):
// its element under KEY's text itself, none when there is none (the read
// then gives a new Nil value). Marks V changed as the read through V does,
// without making V current.
_VAR_* PlainArrayElement(_VAR_* V, _VAR_* Key);
// Whether V is of the array type itself (not a derived one).
inline bool IsPlainArray(const _VAR_* V) { return V && V->ValueType && typeid(*V->ValueType) == typeid(_Array_); }
