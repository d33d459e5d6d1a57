// The trace's texts of the registers ResA to R4, each kept while its
// register holds the same value unchanged (dump_cache.h tells when a text
// still holds), so that an entry copies them instead of making them again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/values/var.h"

class GrafVarArray;

namespace vm {

class RegisterTexts {
public:
    static constexpr std::size_t kSlots = 6;

    // The text after the label of register INDEX (ResA, ResZ, R1 ... R4) holding V: " nil" for
    // none, otherwise the value's text (or "ERROR" when making it fails)
    // and " ;@del: TRUE" for a temporary, " ;@del: FALSE" for an owned one.
    const std::string& Of(std::size_t Index, _VAR_* V) {
        const Held& s = held_[Index];
        // The quick test of a scalar or none; arrays take the whole one.
        if (s.Kept && s.Value == V && (!V || (!s.Table && V->Stamp() == s.Stamp && V->IsTemp() == s.Temp)))
            return s.Text;
        return Make(Index, V);
    }

private:
    struct Held {
        const _VAR_* Value = nullptr;
        uint64_t Stamp = 0;
        bool Temp = false;
        bool Kept = false;  // the text may be used again
        const GrafVarArray* Table = nullptr;  // the value's, for an array
        std::string Text;
    };
    const std::string& Make(std::size_t Index, _VAR_* V);
    Held held_[kSlots];
};

// The same text made afresh, appended to OUT; true when it may be kept
// (TextMayBeKept), false also when the value's text failed and "ERROR"
// stands for it.
bool AppendRegisterText(std::string& Out, _VAR_* V);

}  // namespace vm
