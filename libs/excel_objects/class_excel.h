// The creator of workbook values, the global "Excel" (type name
// "Creator>Excel"). Called with a path it opens the workbook there, or
// makes a new one and saves it under the path at once; indexed with a key
// it gives a value for a workbook already open; its members control the
// application: Visible, Close (quits), CloseAll, Book, List and Sheild.
//
// The notices of a call ("Opening Excel: ", "Creating Excel: ") go to the
// interpreter's output in one call, as one line. The call never saves over
// a file it could not open, and fails instead of going on when the
// application cannot be reached or the new workbook cannot be made.
#pragma once

#include <string>

#include "engine/values/object_type.h"

class ClassExcel : public _Object_ {
public:
    std::string GetTypeName() override;
    void SetCallName() override;
    _VAR_* Index(_VAR_* Key) override;
    _VAR_* Call(GrafVarArray* Args) override;
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override;
    bool HasMember(const std::string& Name) override;
};

// Makes the creator and adds "Excel" to the System table; a second call
// does nothing.
void ClassExcelStartup();
// Frees the creator (its System entry went with the engine's tables) and
// lets the application go, as the end of the process does: a later start
// begins with no workbooks open.
void ClassExcelShutdown();
