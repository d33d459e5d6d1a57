// Format values ("Excel>Format"): the formatting of one cell range of a
// sheet. Members read and change the value, font, fill, alignment, merging
// and underline of the range; calling the value with an edge word chooses
// the border that the border members address.
//
// Copies of a value share one handle to the format object. Close frees the
// object for every copy; after it each member and call of any copy fails
// with "Excel>Format: format closed" instead of touching the object.
#pragma once

#include <memory>
#include <string>

#include "engine/values/object_type.h"

class TExcelFormat;

class VarExcelFormat : public _Object_ {
public:
    // The type object; none before the data libraries start.
    static VarExcelFormat* Instance();

    std::string GetTypeName() override;
    void SetCallName() override;
    void* NewData() override;
    void FreeData(void*& Data) override;
    void CopyData(void* Source, void*& Destination) override;
    bool IsNull() override;
    std::string AsStr() override;

    _VAR_* Call(GrafVarArray* Args) override;
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override;
    bool HasMember(const std::string& Name) override;

private:
    // The current value's format object; raises when it was closed.
    TExcelFormat& Format();
    _VAR_* Read(const std::string& Name);
    bool Write(const std::string& Name, _VAR_* V);
};

// A new temporary format value holding FORMAT.
_VAR_* NewExcelFormatVar(std::unique_ptr<TExcelFormat> Format);

void VarExcelFormatStartup();
void VarExcelFormatShutdown();
