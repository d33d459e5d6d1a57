// Double-precision floating-point values. Their text is the general format
// with 15 significant digits and "," as decimal separator; a text is read
// with its first "." taken for ",". Integer-like operators work on the
// rounded number (halves to even). The 64 bits of the IEEE pattern can be
// indexed and sliced like an integer's.
#pragma once

#include <cstdint>
#include <string>

#include "engine/values/var.h"

class _Float_ : public _Type_ {
public:
    _Float_();

    // The type object made by the engine start-up.
    static _Float_* Instance();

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
};
