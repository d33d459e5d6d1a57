// The creator of table values, the global "DBF": called as a function it
// opens a table (DBF(path [, mode])); its methods run whole-table
// operations on tables named by path (without extension); its member Logs
// is the table journal flag.
#pragma once

#include <string>

#include "engine/values/object_type.h"

class ClassDBF : public _Object_ {
public:
    // Registers the script methods "PackRec", "PackMemo", "Fields",
    // "Create", "ReFields", "InsertRec", "Delete", "ReName", "AsArray",
    // "ReVal" and "CopyData".
    ClassDBF();

    std::string GetTypeName() override;
    void SetCallName() override;
    _VAR_* Call(GrafVarArray* Args) override;
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override;
    bool HasMember(const std::string& Name) override;

    // The value-type copy keeps its name beside the script method of the
    // same name.
    using _Object_::CopyData;

    // Script methods.
    _VAR_* PackRec(GrafVarArray* Args);
    _VAR_* PackMemo(GrafVarArray* Args);
    _VAR_* Fields(GrafVarArray* Args);
    _VAR_* Create(GrafVarArray* Args);
    _VAR_* ReFields(GrafVarArray* Args);
    _VAR_* InsertRec(GrafVarArray* Args);
    _VAR_* Delete(GrafVarArray* Args);
    _VAR_* ReName(GrafVarArray* Args);
    _VAR_* AsArray(GrafVarArray* Args);
    _VAR_* ReVal(GrafVarArray* Args);
    _VAR_* CopyData(GrafVarArray* Args);
};

// Makes the creator type and adds "DBF" to the System table; a second call
// does nothing. The System table must exist.
void DbfCreatorStartup();
// Destroys the creator type; runs after the System table is released.
void DbfCreatorShutdown();
