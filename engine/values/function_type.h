// Function values: a method of a value fetched without calling it (x.Split)
// and the built-in functions. Calling one runs the method with its owner
// (the value the method was fetched from) made current of its type.
#pragma once

#include <string>

#include "engine/values/name_tables.h"
#include "engine/values/var.h"

class _Function_ : public _Type_ {
public:
    // Its values' names differ (NamePerValue).
    _Function_();

    // The type object made by the engine start-up.
    static _Function_* Instance();

    const char* DumpTag() const override;

    // The type name, built from the call names of the lookup that made
    // the value: "System.<m>" or "Object[o].<m>".
    std::string GetTypeName() override;
    std::string AsStr() override;
    void* NewData() override;
    void FreeData(void*& Data) override;
    // The copy calls the same method on the same owner; the owner is held
    // by all copies together.
    void CopyData(void* Source, void*& Destination) override;
    _VAR_* Call(GrafVarArray* Args) override;
    void SetCallName() override;
    bool IsNull() override;
    bool IsEmpty() override;

protected:
    FunctionData* Self();
};
