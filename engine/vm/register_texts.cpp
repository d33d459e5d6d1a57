#include "engine/vm/register_texts.h"

#include "engine/values/array_type.h"
#include "engine/values/name_tables.h"

namespace vm {

TextSource AppendRegisterText(std::string& Out, _VAR_* V) {
    if (!V) {
        Out += " nil";
        return TextSource::OfNoValue();
    }
    TextSource source;
    try {
        source = AppendText(Out, V);
    } catch (...) {
        Out += "ERROR";
    }
    Out += TempMark(V->IsTemp());
    return source;
}

const RegisterLine& RegisterTexts::Make(std::size_t Index, _VAR_* V, const std::string& Label) {
    Held& s = held_[Index];
    RegisterLine& line = s.Line;
    line.Table = nullptr;
    line.Temp = V && V->IsTemp();
    // A large text is not worth keeping room for once the register holds
    // a short one.
    if (line.Text.capacity() > 4096) std::string().swap(line.Text);
    line.Text.assign(Label);
    if (GrafVarArray* table = DumpedTable(V)) {
        s.Source = TextSource::OfTable(V);
        line.Table = table;
        return line;
    }
    s.Source = AppendRegisterText(line.Text, V);
    return line;
}

}  // namespace vm
