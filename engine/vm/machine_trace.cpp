// The trace entry: a dump of the register file before an instruction.
#include <string>
#include <string_view>

#include "engine/vm/machine_private.h"
#include "engine/vm/trace_log.h"

namespace vm {

using namespace std::string_view_literals;

namespace {

// At least two upper-case hexadecimal digits.
void AppendHex2(std::string& out, unsigned v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char digits[8];
    int n = 0;
    do {
        digits[n++] = kDigits[v & 15];
        v >>= 4;
    } while (v != 0);
    if (n < 2) digits[n++] = '0';
    while (n > 0) out += digits[--n];
}

void RegisterLine(TraceLog& t, std::string_view label, _VAR_* v) {
    std::string& o = t.Buffer();
    t.Indent();
    o += label;
    if (!v) {
        o += " nil"sv;
    } else {
        o += SafeText(v);
        o += " ;@del: "sv;
        o += v->IsTemp() ? "TRUE"sv : "FALSE"sv;
    }
    t.EndLine();
}

}  // namespace

void Machine::TraceEntry(Buf& b) {
    TraceLog& t = Trace();
    if (!t.Enabled() || eip_ >= size_) return;
    t.BeginEntry();
    std::string& o = t.Buffer();
    auto line = [&](std::string_view a) {
        t.Indent();
        o += a;
        t.EndLine();
    };
    line("-------------------"sv);
    t.Indent();
    o += "Local: {"sv;
    o += locals_->Dump();
    o += "}"sv;
    t.EndLine();
    t.Indent();
    o += "Global: {"sv;
    if (GlobalTable) o += GlobalTable->Dump();
    o += "}"sv;
    t.EndLine();
    line("-> registres"sv);
    RegisterLine(t, "ResA: ", b.ResA);
    RegisterLine(t, "ResZ: ", b.ResZ);
    RegisterLine(t, "R1: ", b.R1);
    RegisterLine(t, "R2: ", b.R2);
    RegisterLine(t, "R3: ", b.R3);
    RegisterLine(t, "R4: ", b.R4);
    line("Par: "sv);
    for (std::size_t i = 0; i < b.Par.size(); ++i) {
        t.Indent();
        o += "  "sv;
        o += std::to_string(i);
        o += ": "sv;
        if (!b.Par[i]) {
            o += " nil"sv;
        } else {
            o += SafeText(b.Par[i]);
            o += " ;@del: "sv;
            o += b.Par[i]->IsTemp() ? "TRUE"sv : "FALSE"sv;
        }
        t.EndLine();
    }
    t.Indent();
    o += "resP: "sv;
    o += b.resP;
    t.EndLine();
    t.Indent();
    o += "String Flags: "sv;
    o += b.StrZ ? '1' : '0';
    o += b.Str1 ? '1' : '0';
    o += b.Str2 ? '1' : '0';
    t.EndLine();
    t.Indent();
    o += "Operator Flags: "sv;
    AppendHex2(o, b.AssignOp);
    o += ' ';
    AppendHex2(o, b.BinOp);
    t.EndLine();
    t.Indent();
    o += "Register Flag: "sv;
    o += std::to_string(b.Sel);
    t.EndLine();
    line(""sv);
    t.Indent();
    o += "-> eip: "sv;
    o += std::to_string(eip_);
    o += "; com: "sv;
    AppendHex2(o, code_[eip_].Opcode);
    o += "; textCom: [[ "sv;
    o += f_.ListingText(eip_);
    o += " ]]; str: "sv;
    o += OperandAt(eip_);
    t.EndLine();
    t.EndEntry();
}

}  // namespace vm
