// Variant values: automation variants that the engine has no type of its
// own for (date-time values, error codes, object references). Scripts see
// their content through the text form or by converting them.
#pragma once

#include <string>

#include "engine/values/var.h"
#include "platform/variant/variant.h"

class _Variant_ : public _Type_ {
public:
    // The type object made by the engine start-up.
    static _Variant_* Instance();

    std::string GetTypeName() override;
    void SetCallName() override;
    void* NewData() override;
    void FreeData(void*& Data) override;
    void CopyData(void* Source, void*& Destination) override;
    void ConvertFrom(_Type_* OldType) override;
    // The platform's variant text; never raises (empty on any failure).
    std::string AsStr() override;
    platform::Variant AsVariant() override;
    void SetStr(const std::string& Text) override;
    void SetInt(int64_t I) override;
    void SetFloat(double X) override;
    void SetBool(bool B) override;
    void SetVariant(const platform::Variant& V) override;

private:
    platform::Variant& Self();
};
