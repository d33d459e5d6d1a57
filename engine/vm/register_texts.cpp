#include "engine/vm/register_texts.h"

#include "engine/values/dump_cache.h"
#include "engine/values/var.h"

namespace vm {

bool AppendRegisterText(std::string& Out, _VAR_* V) {
    if (!V) {
        Out += " nil";
        return true;
    }
    bool kept = false;
    try {
        kept = AppendText(Out, V);
    } catch (...) {
        Out += "ERROR";
    }
    Out += V->IsTemp() ? " ;@del: TRUE" : " ;@del: FALSE";
    return kept;
}

const std::string& RegisterTexts::Make(std::size_t Index, _VAR_* V) {
    Held& s = held_[Index];
    const bool temp = V && V->IsTemp();
    if (s.Kept && s.Value == V && s.Temp == temp && TextStillHolds(V, s.Stamp)) return s.Text;
    s.Text.clear();
    const bool kept = AppendRegisterText(s.Text, V);
    s.Value = V;
    s.Temp = temp;
    s.Stamp = V ? V->Stamp() : 0;
    s.Kept = kept;
    s.Table = ArrayTable(V);
    return s.Text;
}

}  // namespace vm
