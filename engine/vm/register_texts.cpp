#include "engine/vm/register_texts.h"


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
    Out += V->IsTemp() ? " ;@del: TRUE" : " ;@del: FALSE";
    return source;
}

const std::string& RegisterTexts::Make(std::size_t Index, _VAR_* V, std::string_view Label) {
    Held& s = held_[Index];
    s.Text.assign(Label);
    s.Source = AppendRegisterText(s.Text, V);
    s.Temp = V && V->IsTemp();
    return s.Text;
}

}  // namespace vm
