#include "engine/vm/machine_registers.h"

#include "engine/vm/excel_sheet.h"

namespace vm {

namespace {

void ReleaseQuietly(_VAR_* v) {
    try {
        v->Release();
    } catch (...) {
        // errors while releasing a register are ignored
    }
}

}  // namespace

void TempList::ReleaseKept() {
    // A value released here may end others that are kept (they forget
    // their slots), so every slot is read again when it is reached.
    for (std::size_t i = count_; i-- > 0;) {
        _VAR_* v = At(i);
        if (!v) continue;
        v->Unkeep();
        ReleaseQuietly(v);
    }
    count_ = 0;
    more_.clear();
}

void Buf::TargetElement() {
    Target = StoreTarget::Element;
    resP.clear();
    ResA = R4 = nullptr;
    RememberExcelSheet(ResZ);
}

void Buf::ReleaseArguments() {
    for (_VAR_*& v : Par) {
        if (v) ReleaseQuietly(v);
        v = nullptr;
    }
    Par.clear();
}

void Buf::Clean() {
    ReleasePar();
    Temps.ReleaseAll();
    ResA = ResZ = R1 = R2 = R3 = R4 = nullptr;
    Variable = nullptr;
    VariableIsLocal = false;
    resP.clear();
    StrZ = Str1 = Str2 = false;
    Sel = 0;
    Target = StoreTarget::Variable;
}

}  // namespace vm
