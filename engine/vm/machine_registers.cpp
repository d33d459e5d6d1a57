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

void Buf::TargetElement() {
    Target = 2;
    resP.clear();
    ResA = R4 = nullptr;
    RememberExcelSheet(ResZ);
}

void Buf::ReleasePar() {
    for (_VAR_*& v : Par) {
        if (v) ReleaseQuietly(v);
        v = nullptr;
    }
    Par.clear();
}

void Buf::Clean() {
    ReleasePar();
    for (std::size_t i = Temps.size(); i-- > 0;) {
        bool seen = false;
        for (std::size_t j = Temps.size(); j-- > i + 1 && !seen;) seen = Temps[j] == Temps[i];
        if (!seen) ReleaseQuietly(Temps[i]);
    }
    Temps.clear();
    ResA = ResZ = R1 = R2 = R3 = R4 = nullptr;
    resP.clear();
    StrZ = Str1 = Str2 = false;
    Sel = 0;
    Target = 0;
}

}  // namespace vm
