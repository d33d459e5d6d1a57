// Boolean values. Every operator takes the right operand's truth (AsBool)
// and leaves a Boolean: "+" is or, "*" and, "-" exclusive or, and so on;
// false orders below true. Booleans have no bit access and no members of
// their own.
#pragma once

#include <cstdint>
#include <string>

#include "engine/values/var.h"

class _Bool_ : public _Type_ {
public:
    _Bool_();

    // The type object made by the engine start-up.
    static _Bool_* Instance();

    const char* DumpTag() const override;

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
    _VAR_* LogAnd(_VAR_* Other) override;
    _VAR_* LogOr(_VAR_* Other) override;
    _VAR_* LogXor(_VAR_* Other) override;
    _VAR_* BitAnd(_VAR_* Other) override;
    _VAR_* BitOr(_VAR_* Other) override;
    _VAR_* BitXor(_VAR_* Other) override;
    bool IsEqual(_VAR_* Other) override;
    bool IsNotEqual(_VAR_* Other) override;
    bool IsGreater(_VAR_* Other) override;
    bool IsGreaterEq(_VAR_* Other) override;
    bool IsLess(_VAR_* Other) override;
    bool IsLessEq(_VAR_* Other) override;
    _VAR_* Element() override;
};
