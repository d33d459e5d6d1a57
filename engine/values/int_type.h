// 64-bit signed integer values. Arithmetic wraps on overflow; the right
// operand is taken through its AsInt (comparisons use a Float operand's
// number). Integers can be indexed and sliced by bit number, walked bit by
// bit with the shared bit cursor, and called to read one byte.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

#include "engine/values/var.h"

class _Int_ : public _Type_ {
public:
    _Int_();

    // The type object made by the engine start-up.
    static _Int_* Instance();

    // The bit cursor, shared by every integer value (0 at start).
    uint8_t Cursor = 0;

    const char* DumpTag() const override;

    _VAR_* Index(_VAR_* Key) override;
    _VAR_* Slice(_VAR_* From, _VAR_* To) override;
    void SetIndex(_VAR_* Key, _VAR_* V) override;
    void SetSlice(_VAR_* From, _VAR_* To, _VAR_* V) override;
    std::string AsStr() override;
    void SetStr(const std::string& Text) override;
    void* NewData() override;
    std::string GetTypeName() override;
    void FreeData(void*& Data) override;
    _VAR_* Call(GrafVarArray* Args) override;
    void SetCallName() override;
    bool IsNull() override;
    bool IsEmpty() override;
    void CopyData(void* Source, void*& Destination) override;
    void ConvertFrom(_Type_* OldType) override;
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override;
    bool HasMember(const std::string& Name) override;
    int32_t Size() override;
    bool AsBool() override;
    int64_t AsInt() override;
    double AsFloat() override;
    platform::Variant AsVariant() override;
    void SetBool(bool B) override;
    void SetInt(int64_t I) override;
    void SetFloat(double X) override;
    _VAR_* Inc() override;
    _VAR_* Dec() override;
    _VAR_* Neg() override;
    _VAR_* Not() override;
    _VAR_* BitNot() override;
    _VAR_* Add(_VAR_* Other) override;
    _VAR_* Sub(_VAR_* Other) override;
    _VAR_* Mul(_VAR_* Other) override;
    _VAR_* Divide(_VAR_* Other) override;
    _VAR_* IntDiv(_VAR_* Other) override;
    _VAR_* Mod(_VAR_* Other) override;
    _VAR_* Shl(_VAR_* Other) override;
    _VAR_* Shr(_VAR_* Other) override;
    _VAR_* BitAnd(_VAR_* Other) override;
    _VAR_* BitOr(_VAR_* Other) override;
    _VAR_* BitXor(_VAR_* Other) override;
    bool IsEqual(_VAR_* Other) override;
    bool IsNotEqual(_VAR_* Other) override;
    bool IsGreater(_VAR_* Other) override;
    bool IsGreaterEq(_VAR_* Other) override;
    bool IsLess(_VAR_* Other) override;
    bool IsLessEq(_VAR_* Other) override;
    _VAR_* Position() override;
    void SetPosition(_VAR_* V) override;
    _VAR_* Element() override;
    bool Eof() override;
    void First() override;
    void Next() override;
    void Prev() override;
    void Last() override;
};

// The spreadsheet column letters of N as a script result: a script error
// for a number outside the columns.
std::string ColumnLetters(int32_t N);

// The integer of V when V is a value of the engine's own integer type;
// none otherwise. Inline: the loops ask it at every step.
inline const int64_t* PlainInt(const _VAR_* v) {
    // The flag first: types of other storage are told apart without
    // comparing type names.
    if (!v || !v->ValueType || !v->ValueType->DataIsBits) return nullptr;
    if (typeid(*v->ValueType) != typeid(_Int_)) return nullptr;
    return &v->IntBits;
}
