// The trace's lines of the registers ResA to R4 at one trace depth (each
// depth has its own registers), each kept while its register holds a value
// of the same text (dump_cache.h tells when a text still holds), so that an
// entry copies them instead of making them again. The line of an array
// holds no copy of its dump: it points to the table, which writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/values/dump_cache.h"
#include "engine/values/var.h"

class GrafVarArray;

namespace vm {

// One register's line: TEXT, then, when the register holds an array, the
// dump of TABLE and TempMark(TEMP).
struct RegisterLine {
    std::string Text;  // the whole line, or the text before the dump
    GrafVarArray* Table = nullptr;
    bool Temp = false;
};

// " ;@del: TRUE" for a temporary, " ;@del: FALSE" for an owned value.
inline std::string_view TempMark(bool Temp) { return Temp ? " ;@del: TRUE" : " ;@del: FALSE"; }

class RegisterTexts {
public:
    static constexpr std::size_t kSlots = 6;

    // The line of register INDEX (ResA, ResZ, R1 ... R4) holding V: LABEL,
    // the text before the register's (always the same at one depth), then
    // " nil" for none, otherwise the value's text (or "ERROR" when making it
    // fails) and " ;@del: TRUE" for a temporary, " ;@del: FALSE" for an
    // owned one.
    const RegisterLine& Of(std::size_t Index, _VAR_* V, const std::string& Label) {
        const Held& s = held_[Index];
        if (s.Source.Holds(V) && (!V || V->IsTemp() == s.Line.Temp)) return s.Line;
        return Make(Index, V, Label);
    }

private:
    struct Held {
        TextSource Source;
        RegisterLine Line;
    };
    const RegisterLine& Make(std::size_t Index, _VAR_* V, const std::string& Label);
    Held held_[kSlots];
};

// The same text made afresh, appended to OUT, and the source it was made
// from (not kept when the value's text failed and "ERROR" stands for it).
TextSource AppendRegisterText(std::string& Out, _VAR_* V);

}  // namespace vm
