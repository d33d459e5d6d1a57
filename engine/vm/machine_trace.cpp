// The trace entry: a dump of the register file before an instruction.
//
// An entry is written for every instruction, so it is put together from
// pieces made once: the fixed lines with their indentation (one set per
// trace depth) and the instruction line of each code position (which
// depends on the position only); only the tables, the registers and the
// flags are formatted each time, straight into the trace buffer.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

void AppendDecimal(std::string& out, std::size_t v) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) out += digits[--n];
}

// The fixed text between the variable parts of an entry at one depth;
// each piece ends where the next variable part begins.
struct EntryPieces {
    std::string indent;
    std::string head;      // "-------------------" line, "Local: {"
    std::string global;    // "}", "Global: {"
    std::string resA;      // "}", "-> registres" line, "ResA: "
    std::string reg[5];    // line end, "ResZ: " ... "R4: "
    std::string par;       // line end, "Par: " line
    std::string parItem;   // indentation and two blanks
    std::string resP;      // "resP: "
    std::string strFlags;  // line end, "String Flags: "
    std::string opFlags;   // line end, "Operator Flags: "
    std::string regFlag;   // line end, "Register Flag: "
    std::string eip;       // line end, the empty line, "-> eip: "

    explicit EntryPieces(uint16_t depth) : indent(3 * static_cast<std::size_t>(depth), ' ') {
        const std::string next = "\r\n" + indent;
        head = indent + "-------------------" + next + "Local: {";
        global = "}" + next + "Global: {";
        resA = "}" + next + "-> registres" + next + "ResA: ";
        const char* labels[5] = {"ResZ: ", "R1: ", "R2: ", "R3: ", "R4: "};
        for (int i = 0; i < 5; ++i) reg[i] = next + labels[i];
        par = next + "Par: \r\n";
        parItem = indent + "  ";
        resP = indent + "resP: ";
        strFlags = next + "String Flags: ";
        opFlags = next + "Operator Flags: ";
        regFlag = next + "Register Flag: ";
        eip = next + next + "-> eip: ";
    }
};

const EntryPieces& PiecesFor(uint16_t depth) {
    static std::vector<std::unique_ptr<EntryPieces>> made;
    if (depth >= made.size()) made.resize(static_cast<std::size_t>(depth) + 1);
    if (!made[depth]) made[depth] = std::make_unique<EntryPieces>(depth);
    return *made[depth];
}

// A register's text after its label: " nil" for an empty one.
void AppendRegister(std::string& o, _VAR_* v) {
    if (!v) {
        o += " nil"sv;
        return;
    }
    o += SafeText(v);
    o += v->IsTemp() ? " ;@del: TRUE"sv : " ;@del: FALSE"sv;
}

}  // namespace

const std::string& Machine::InstructionLine(std::size_t pos) {
    if (instructionLines_.empty()) instructionLines_.resize(size_);
    std::string& line = instructionLines_[pos];
    if (line.empty()) {
        AppendDecimal(line, pos);
        line += "; com: "sv;
        AppendHex2(line, code_[pos].Opcode);
        line += "; textCom: [[ "sv;
        line += f_.ListingText(pos);
        line += " ]]; str: "sv;
        line += OperandAt(pos);
        line += "\r\n"sv;
    }
    return line;
}

void Machine::WriteTraceEntry(Buf& b) {
    TraceLog& t = trace_;
    if (!t.Enabled() || eip_ >= size_) return;
    t.BeginEntry();
    const EntryPieces& p = PiecesFor(t.Depth);
    std::string& o = t.Buffer();
    o += p.head;
    locals_->DumpTo(o);
    o += p.global;
    if (GlobalTable) GlobalTable->DumpTo(o);
    o += p.resA;
    AppendRegister(o, b.ResA);
    _VAR_* regs[5] = {b.ResZ, b.R1, b.R2, b.R3, b.R4};
    for (int i = 0; i < 5; ++i) {
        o += p.reg[i];
        AppendRegister(o, regs[i]);
    }
    o += p.par;
    for (std::size_t i = 0; i < b.Par.size(); ++i) {
        o += p.parItem;
        AppendDecimal(o, i);
        o += ": "sv;
        AppendRegister(o, b.Par[i]);
        o += "\r\n"sv;
    }
    o += p.resP;
    o += b.resP;
    o += p.strFlags;
    o += b.StrZ ? '1' : '0';
    o += b.Str1 ? '1' : '0';
    o += b.Str2 ? '1' : '0';
    o += p.opFlags;
    AppendHex2(o, b.AssignOp);
    o += ' ';
    AppendHex2(o, b.BinOp);
    o += p.regFlag;
    AppendDecimal(o, b.Sel);
    o += p.eip;
    o += InstructionLine(eip_);
    t.EndEntry();
}

}  // namespace vm
