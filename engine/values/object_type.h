// Object values: values held by reference. Copies wrap the same thing (a
// table, a tree node, a workbook); what a value wraps is never released
// with the value, only by an explicit operation of a descendant type.
#pragma once

#include <string>

#include "engine/values/var.h"

class _Object_ : public _Type_ {
public:
    const char* DumpTag() const override;

    std::string GetTypeName() override;
    std::string AsStr() override;
    void SetCallName() override;
    bool IsNull() override;
    bool IsEmpty() override;
    void CopyData(void* Source, void*& Destination) override;
};
