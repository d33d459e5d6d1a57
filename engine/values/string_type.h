// Text values: 8-bit code page 1251 strings. An Int right operand mostly
// stands for a position or a count, any other right operand for a piece of
// text (its AsStr); several operators retype their result to Int or
// Boolean. Calling a text formats it ("%" directives filled from the
// arguments).
#pragma once

#include <cstdint>
#include <string>

#include "engine/values/literals.h"
#include "engine/values/var.h"

class _String_ : public _Type_ {
public:
    // Registers the script method "Split".
    _String_();

    // The type object made by the engine start-up.
    static _String_* Instance();

    // The string cursor, shared by every text value (0 at start).
    int32_t Cursor = 0;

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

    // Script method: the text cut at every occurrence of the first
    // argument's text, as a new Array of Strings under "0", "1", ...
    _VAR_* Split(GrafVarArray* Args);

    // The format hook of a Format call: the argument named by Directive from
    // the format argument table, as text, fixed-point number or boolean
    // word, padded with blanks to the width.
    static std::string FormatArgument(const FormatDirective& Directive);
};

// The case swap of "!" and "~": A-Z, a-z, and the bytes 192-255 (192-223
// gain 32, 224-255 lose 32); other bytes unchanged.
std::string SwapCase1251(std::string S);
