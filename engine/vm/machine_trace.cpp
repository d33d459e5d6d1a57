// The trace entry: a dump of the register file before an instruction.
//
// An entry is written for every instruction, so it is put together from
// pieces made once: the fixed lines with their indentation (one set per
// trace depth) and the entry's end at each code position, kept with the
// flags it shows. The tables' and the registers' texts are kept while
// their values' texts do not change (dump_cache.h, register_texts.h).
// An entry of a known size up to kReservedLimit is written into room
// reserved for it; any other is handed to the trace piece by piece, so
// that no buffer holds a large entry whole.
#include <charconv>
#include <cstring>
#include <utility>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/values/array_type.h"
#include "engine/vm/machine_private.h"
#include "engine/vm/trace_log.h"
#include "engine/vm/trace_sink.h"

namespace vm {

using namespace std::string_view_literals;

// The fixed text between the variable parts of an entry at one depth;
// each piece ends where the next variable part begins.
struct EntryPieces {
    std::string indent;
    std::string head;      // "-------------------" line, "Local: {"
    std::string global;    // "}", "Global: {"
    // "}", "-> registres" line, "ResA: "; then line end, "ResZ: " ... "R4: "
    std::string reg[6];
    std::string par;       // line end, "Par: " line
    std::string parItem;   // indentation and two blanks
    std::string resP;      // "resP: "
    std::string strFlags;  // line end, "String Flags: "
    std::string opFlags;   // line end, "Operator Flags: "
    std::string regFlag;   // line end, "Register Flag: "
    std::string eip;       // line end, the empty line, "-> eip: "
    // The size of the tail's pieces (from par on), with the flag digits
    // and blanks.
    std::size_t fixed = 0;
    // The size of the pieces before the registers' lines.
    std::size_t labels = 0;

    explicit EntryPieces(uint16_t depth) : indent(3 * static_cast<std::size_t>(depth), ' ') {
        const std::string next = "\r\n" + indent;
        head = indent + "-------------------" + next + "Local: {";
        global = "}" + next + "Global: {";
        reg[0] = "}" + next + "-> registres" + next + "ResA: ";
        const char* names[5] = {"ResZ: ", "R1: ", "R2: ", "R3: ", "R4: "};
        for (int i = 0; i < 5; ++i) reg[i + 1] = next + names[i];
        par = next + "Par: \r\n";
        parItem = indent + "  ";
        resP = indent + "resP: ";
        strFlags = next + "String Flags: ";
        opFlags = next + "Operator Flags: ";
        regFlag = next + "Register Flag: ";
        eip = next + next + "-> eip: ";
        fixed = par.size() + resP.size() + strFlags.size() + 3 + opFlags.size() + 1 + regFlag.size() + eip.size();
        labels = head.size() + global.size();
    }
};

namespace {

// N bytes from FROM to TO.
template <std::size_t N>
[[gnu::always_inline]] inline void CopyWord(const char* from, char* to) {
    char word[N];  // read whole before it is written
    std::memcpy(word, from, N);
    std::memcpy(to, word, N);
}

// Copies S to TO and returns the end of the copy. Most pieces are short:
// those up to 32 bytes are copied as two words or two pairs of words that
// overlap, without a call (so it is inlined wherever it is called).
[[gnu::always_inline]] inline char* CopyPiece(char* to, std::string_view s) {
    const char* from = s.data();
    const std::size_t n = s.size();
    if (n > 32) {
        std::memcpy(to, from, n);
    } else if (n >= 16) {
        CopyWord<16>(from, to);
        CopyWord<16>(from + n - 16, to + n - 16);
    } else if (n >= 8) {
        CopyWord<8>(from, to);
        CopyWord<8>(from + n - 8, to + n - 8);
    } else if (n >= 4) {
        CopyWord<4>(from, to);
        CopyWord<4>(from + n - 4, to + n - 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
    return to + n;
}

// Writes into a part of a buffer sized beforehand for what is put there,
// never past its end: what would not fit is dropped and the writer marked
// as overrun.
class Writer {
public:
    // The most a number puts: 20 decimal digits, 16 hexadecimal ones.
    static constexpr std::size_t kNumber = 20;

    Writer(char* at, std::size_t room) : at_(at), end_(at + room) {}
    [[gnu::always_inline]] void Put(std::string_view s) {
        if (s.size() > static_cast<std::size_t>(end_ - at_)) {
            overrun_ = true;
            return;
        }
        at_ = CopyPiece(at_, s);
    }
    void Put(char c) {
        if (at_ == end_) {
            overrun_ = true;
            return;
        }
        *at_++ = c;
    }
    // At least two upper-case hexadecimal digits.
    void Hex2(uint64_t v) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        char digits[kNumber];
        int n = 0;
        do {
            digits[n++] = kDigits[v & 15];
            v >>= 4;
        } while (v != 0);
        if (n < 2) digits[n++] = '0';
        while (n > 0) Put(digits[--n]);
    }
    void Decimal(uint64_t v) {
        char digits[kNumber];
        Put(std::string_view(digits, static_cast<std::size_t>(std::to_chars(digits, digits + kNumber, v).ptr - digits)));
    }
    char* End() const { return at_; }
    // Whether something did not fit.
    bool Overrun() const { return overrun_; }

private:
    char* at_;
    char* end_;
    bool overrun_ = false;
};

void AppendDecimal(std::string& out, std::size_t v) {
    char digits[Writer::kNumber];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

void AppendHex2(std::string& out, uint64_t v) {
    char digits[Writer::kNumber];
    Writer w(digits, sizeof digits);
    w.Hex2(v);
    out.append(digits, w.End());
}

const EntryPieces& PiecesFor(uint16_t depth) {
    static std::vector<std::unique_ptr<EntryPieces>> made;
    if (depth >= made.size()) made.resize(static_cast<std::size_t>(depth) + 1);
    if (!made[depth]) made[depth] = std::make_unique<EntryPieces>(depth);
    return *made[depth];
}

}  // namespace

const std::string& Machine::InstructionLine(std::size_t pos) {
    std::string& line = tails_[pos].Line;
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

namespace {

uint8_t StrFlagsOf(const Buf& b) {
    return static_cast<uint8_t>((b.StrZ ? 1 : 0) | (b.Str1 ? 2 : 0) | (b.Str2 ? 4 : 0));
}

}  // namespace

bool EntryTail::Holds(const Buf& b, uint16_t depth) const {
    return Made && Depth == depth && StrFlags == StrFlagsOf(b) && AssignOp == b.AssignOp && BinOp == b.BinOp &&
           Sel == b.Sel && ResP == b.resP;
}

void EntryTail::Make(const Buf& b, const EntryPieces& p, uint16_t depth, const std::string& line) {
    Text.resize(p.fixed + 3 * Writer::kNumber + b.resP.size() + line.size());
    Writer w(Text.data(), Text.size());
    w.Put(p.par);
    w.Put(p.resP);
    w.Put(b.resP);
    w.Put(p.strFlags);
    w.Put(b.StrZ ? '1' : '0');
    w.Put(b.Str1 ? '1' : '0');
    w.Put(b.Str2 ? '1' : '0');
    w.Put(p.opFlags);
    w.Hex2(b.AssignOp);
    w.Put(' ');
    w.Hex2(b.BinOp);
    w.Put(p.regFlag);
    w.Decimal(b.Sel);
    w.Put(p.eip);
    w.Put(line);
    if (w.Overrun()) throw std::logic_error("the trace entry's end is larger than the room made for it");
    Text.resize(static_cast<std::size_t>(w.End() - Text.data()));
    ResP = b.resP;
    Depth = depth;
    StrFlags = StrFlagsOf(b);
    AssignOp = b.AssignOp;
    BinOp = b.BinOp;
    Sel = b.Sel;
    Made = true;
}

namespace {

// Entries up to this size are written into room reserved for them.
constexpr std::size_t kReservedLimit = 64 * 1024;

// An entry's size: its texts' sizes, summed as they are found, and its
// tables' dumps, prepared and measured here; and whether each dump is one
// text (kept whole).
struct EntrySize {
    std::size_t Bytes = 0;
    bool Known = true;  // every part's size is known
    bool Whole = true;  // every dump is one text
    [[gnu::always_inline]] void Table(GrafVarArray* table) {
        const std::size_t n = table->PrepareDump();
        if (n == DumpCache::kUnknown) {
            Known = Whole = false;
            return;
        }
        Bytes += n;
        Whole = Whole && table->KeptDump()->WholeText();
    }
};

// An entry of whole texts (every dump kept as one), copied into room of
// the size they measured.
struct IntoWholeRoom {
    char* At;
    [[gnu::always_inline]] void Text(std::string_view text) { At = CopyPiece(At, text); }
    [[gnu::always_inline]] void Table(GrafVarArray* table) { At = CopyPiece(At, table->KeptDump()->Text()); }
};

struct IntoRoom {
    Writer& W;
    PutSink<Writer> Sink{W};  // the dumps go into the entry's reserved room
    [[gnu::always_inline]] void Text(std::string_view text) { W.Put(text); }
    void Table(GrafVarArray* table) {
        // Most dumps are one text, prepared when the entry was measured.
        if (const std::string* whole = table->KeptDump()->WholeText())
            W.Put(*whole);
        else
            table->WriteDump(Sink);
    }
};

struct IntoTrace {
    TraceLog& T;
    TraceSink Sink{T};
    std::size_t Measured = 0;  // the bytes the parts measured as they were made
    void Text(std::string_view text) {
        Measured += text.size();
        T.Put(text);
    }
    void Table(GrafVarArray* table) { Measured += table->WriteDump(Sink); }
};

}  // namespace

void Machine::WriteTraceEntry(Buf& b) {
    TraceLog& t = trace_;
    if (!t.Enabled() || eip_ >= size_) return;
    t.BeginEntry();
    const EntryPieces& p = PiecesFor(t.Depth);

    // Every text of the entry is made (or found kept) and measured first,
    // then its tables' dumps; then its parts are walked in order to be
    // written.
    if (t.Depth >= registerTexts_.size()) registerTexts_.resize(static_cast<std::size_t>(t.Depth) + 1);
    RegisterTexts& held = registerTexts_[t.Depth];
    _VAR_* const regs[RegisterTexts::kSlots] = {b.ResA, b.ResZ, b.R1, b.R2, b.R3, b.R4};
    const RegisterLine* lines[RegisterTexts::kSlots];
    std::size_t texts = p.labels;
    bool registerTables = false;
    for (std::size_t i = 0; i < RegisterTexts::kSlots; ++i) {
        const RegisterLine& line = held.Of(i, regs[i], p.reg[i]);
        lines[i] = &line;
        texts += line.Text.size();
        if (line.Table) {
            texts += TempMark(line.Temp).size();
            registerTables = true;
        }
    }
    // The "Par" lines, an array's dump written from its table.
    parLines_.clear();
    parTables_.clear();
    for (std::size_t i = 0; i < b.Par.size(); ++i) {
        parLines_ += p.parItem;
        AppendDecimal(parLines_, i);
        parLines_ += ": "sv;
        if (GrafVarArray* table = DumpedTable(b.Par[i])) {
            parTables_.emplace_back(parLines_.size(), table);
            parLines_ += TempMark(b.Par[i]->IsTemp());
        } else {
            AppendRegisterText(parLines_, b.Par[i]);
        }
        parLines_ += "\r\n"sv;
    }
    if (tails_.empty()) tails_.resize(size_);
    EntryTail& tail = tails_[eip_];
    if (!tail.Holds(b, t.Depth)) tail.Make(b, p, t.Depth, InstructionLine(eip_));
    const std::string_view tailText = tail.Text;

    // The parts in order, to PARTS' Text for a text and Table for a dump.
    auto forEach = [&](auto& parts) __attribute__((always_inline)) {
        parts.Text(p.head);
        parts.Table(locals_);
        parts.Text(p.global);
        if (GlobalTable) parts.Table(GlobalTable);
        for (const RegisterLine* line : lines) {
            parts.Text(line->Text);
            if (line->Table) {
                parts.Table(line->Table);
                parts.Text(TempMark(line->Temp));
            }
        }
        // The "Par" lines go after the tail's first line.
        if (parLines_.empty()) return parts.Text(tailText);
        parts.Text(tailText.substr(0, p.par.size()));
        const std::string_view parText = parLines_;
        std::size_t at = 0;
        for (const auto& [end, parTable] : parTables_) {
            parts.Text(parText.substr(at, end - at));
            parts.Table(parTable);
            at = end;
        }
        parts.Text(parText.substr(at));
        parts.Text(tailText.substr(p.par.size()));
    };

    // The entry's size, while every part's is known: the texts' that
    // forEach hands on (the "Par" lines and the tail's as one) and the
    // dumps'. The texts are all made by now; the check after the copy
    // reports a sum that is not what was written.
    EntrySize size{texts + tailText.size() + parLines_.size()};
    size.Table(locals_);
    if (GlobalTable) size.Table(GlobalTable);
    if (registerTables)
        for (const RegisterLine* line : lines)
            if (line->Table) size.Table(line->Table);
    for (const auto& [end, parTable] : parTables_) size.Table(parTable);
    if (size.Known && size.Bytes <= kReservedLimit) {
        char* const room = t.Reserve(size.Bytes);
        char* end = room;
        if (size.Whole) {
            IntoWholeRoom into{room};
            forEach(into);
            end = into.At;
        } else {
            // A dump that refers to others is written from its tables.
            Writer w(room, size.Bytes);
            IntoRoom into{w};
            forEach(into);
            if (w.Overrun()) throw std::logic_error("the trace entry is larger than the room reserved for it");
            end = w.End();
        }
        // The room taken is the room used, or the entry is not written at all.
        if (static_cast<std::size_t>(end - room) != size.Bytes)
            throw std::logic_error("the trace entry did not fill the room reserved for it");
        t.Commit(end);
    } else {
        // The bytes the parts measured as they were made, against those
        // the trace took.
        const std::size_t before = t.FileBytes();
        IntoTrace into{t};
        forEach(into);
        if (t.FileBytes() - before != into.Measured)
            throw std::logic_error("the trace entry written is not the size its parts measured");
    }
    t.EndEntry();
}

}  // namespace vm
