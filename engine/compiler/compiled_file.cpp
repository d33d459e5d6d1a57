// The compiled file form of a script and its listing.
//
// File layout, integers little-endian: "sBD", version 2, code count,
// label count and pool count (4 bytes each); the pool entries (a length
// byte and the bytes); the labels (pool index of the name, 2 bytes, and
// the position, 3 bytes); the instructions (the opcode byte, followed by a
// 2-byte pool index for the opcodes that carry an operand); and a 4-byte
// trailer holding the number of bytes before it.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <unordered_map>

#include "engine/compiler/func_var.h"
#include "engine/errors/script_error.h"
#include "platform/files/os_path.h"

namespace {

// The first three bytes of every file; the array's terminating zero is never written or compared.
const char kMagic[] = "sBD";
// Byte 3 of the file; LoadFromBytes refuses any other value before reading further.
constexpr unsigned char kVersion = 2;
// Magic (3) + version (1) + three 4-byte counts = 16.
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kTrailerSize = 4;
// Label positions are stored in 3 bytes, so 16777215 is the largest SaveToBytes accepts.
constexpr uint32_t kMaxPosition = 0xFFFFFF;

const char kSizeMismatch[] = "Size file not corected save";

// Every structural check after the header raises through here; CreateFromFile later puts the path
// in front.
[[noreturn]] void Damaged(const std::string& what) {
    RaiseScriptError("Compiled file is damaged: " + what);
}

[[noreturn]] void CannotSave(const std::string& what) {
    RaiseScriptError("Compiled script cannot be saved: " + what);
}

// Little-endian: 0x1234 appends 0x34 then 0x12. Put24 and Put32 build on it, so Put32(0x01020304)
// gives 04 03 02 01.
void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put24(std::string& out, uint32_t v) {
    Put16(out, v);
    out += static_cast<char>((v >> 16) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

// Reads fields from the file body; every read is checked against the end.
class Reader {
public:
    // BEGIN and END bound the body after the header and before the trailer; the reference to BYTES
    // must outlive the reader.
    Reader(const std::string& bytes, std::size_t begin, std::size_t end)
        : b_(bytes), at_(begin), end_(end) {}

    std::size_t Left() const { return end_ - at_; }
    std::size_t At() const { return at_; }

    // An unsigned little-endian value of WIDTH bytes (1 to 4). It raises Damaged naming WHAT
    // instead of reading past END, so a truncated count or entry is reported rather than taken
    // from the trailer.
    uint32_t Get(std::size_t width, const char* what) {
        if (Left() < width) Damaged(std::string("the file ends inside ") + what);
        uint32_t v = 0;
        for (std::size_t k = 0; k < width; ++k)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(b_[at_ + k])) << (8 * k);
        at_ += width;
        return v;
    }

    std::string Bytes(std::size_t n, const char* what) {
        if (Left() < n) Damaged(std::string("the file ends inside ") + what);
        std::string s = b_.substr(at_, n);
        at_ += n;
        return s;
    }

private:
    const std::string& b_;
    std::size_t at_;
    std::size_t end_;
};

// Reads four little-endian bytes with no bound check; LoadFromBytes calls it only after confirming
// that the file holds the header and the trailer.
uint32_t Read32(const std::string& bytes, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
    return v;
}

// A block end position as the compiler writes it: decimal digits only.
bool ParsePosition(const std::string& text, uint64_t& value) {
    // At most 10 digits keeps the value below 10^10, so the 64-bit accumulator cannot overflow; an
    // empty text, a sign, a blank or any other character fails.
    if (text.empty() || text.size() > 10) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// Binary mode keeps bytes such as CR LF as they are; a failure to open or a stream error while
// reading raises a ScriptError naming the path.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(platform::OsPath(path), std::ios::binary);
    if (!in) RaiseScriptError("Cannot open file \"" + path + "\"");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) RaiseScriptError("Cannot read file \"" + path + "\"");
    return bytes;
}

// Truncates an existing file; the state is checked after close, so an error while flushing the
// buffered bytes is also reported.
void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(platform::OsPath(path), std::ios::binary | std::ios::trunc);
    if (!out) RaiseScriptError("Cannot create file \"" + path + "\"");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) RaiseScriptError("Cannot write file \"" + path + "\"");
}

}  // namespace

// A one-byte entry that every compiled pool holds at index 0; instructions without an operand
// carry index 0 and so point at it.
const std::string kAbsentOperand("\x01", 1);

CFuncVar::CFuncVar(std::string name) : Name(std::move(name)) {}

// ---- writing ---------------------------------------------------------------

std::string CFuncVar::SaveToBytes() const {
    // A label that no goto names has no pool entry; the written pool gets one.
    std::vector<std::string> pool = Pool;
    // Maps each text to its first index in the pool; a label whose name is already there reuses
    // that index.
    std::unordered_map<std::string, uint32_t> index;
    for (std::size_t k = 0; k < pool.size(); ++k) index.emplace(pool[k], static_cast<uint32_t>(k));
    std::vector<uint32_t> labelNames;
    labelNames.reserve(Labels.size());
    for (const CodeLabel& label : Labels) {
        auto found = index.find(label.Name);
        if (found == index.end()) {
            // A new name gets the next index and is appended, so existing operand indexes do not
            // change.
            found = index.emplace(label.Name, static_cast<uint32_t>(pool.size())).first;
            pool.push_back(label.Name);
        }
        labelNames.push_back(found->second);
    }

    // Indexes are written in 2 bytes, so 65536 entries (0..65535) is the most. Every check runs
    // before any byte is produced, so a failure yields no partial output.
    if (pool.size() > 65536) CannotSave("more than 65536 pool entries");
    if (Code.size() > std::numeric_limits<uint32_t>::max()) CannotSave("the code is too long");
    for (std::size_t k = 0; k < pool.size(); ++k)
        if (pool[k].size() > 255)
            CannotSave("pool entry " + std::to_string(k) + " is longer than 255 bytes");
    for (const CodeLabel& label : Labels)
        if (label.Position > kMaxPosition)
            CannotSave("label position " + std::to_string(label.Position) +
                       " does not fit in 24 bits");
    for (std::size_t k = 0; k < Code.size(); ++k) {
        const Instruction& in = Code[k];
        if (in.Opcode > 255 || !IsKnownOpcode(in.Opcode))
            CannotSave("unknown opcode " + std::to_string(in.Opcode) + " at " + std::to_string(k));
        // Checked against Pool, not the extended pool: operands come from Pool, and label names
        // are only appended after it.
        if (OpcodeHasOperand(in.Opcode) && in.Operand >= Pool.size())
            CannotSave("operand outside the pool at " + std::to_string(k));
    }

    std::string out;
    out.append(kMagic, 3);
    out += static_cast<char>(kVersion);
    Put32(out, static_cast<uint32_t>(Code.size()));
    Put32(out, static_cast<uint32_t>(Labels.size()));
    Put32(out, static_cast<uint32_t>(pool.size()));
    for (const std::string& text : pool) {
        out += static_cast<char>(text.size());
        out += text;
    }
    // Labels are written in their stored order, each as its name's pool index and its 24-bit
    // position.
    for (std::size_t k = 0; k < Labels.size(); ++k) {
        Put16(out, labelNames[k]);
        Put24(out, Labels[k].Position);
    }
    for (const Instruction& in : Code) {
        out += static_cast<char>(in.Opcode);
        // Only opcodes that carry an operand write the 2-byte index; LoadFromBytes uses the same
        // OpcodeHasOperand test to know whether to read one.
        if (OpcodeHasOperand(in.Opcode)) Put16(out, in.Operand);
    }
    if (out.size() > std::numeric_limits<uint32_t>::max()) CannotSave("the file would be too long");
    // The trailer is the length of everything before it: a 30-byte body gets 16 + 30 = 46, and the
    // whole file is 50 bytes.
    Put32(out, static_cast<uint32_t>(out.size()));
    return out;
}

void CFuncVar::SaveToFile(const std::string& path) const { WriteWholeFile(path, SaveToBytes()); }

// ---- reading ---------------------------------------------------------------

void CFuncVar::LoadFromBytes(const std::string& bytes) {
    // What the file is, before anything of it is trusted: the magic as far
    // as the file goes, the version, room for header and trailer, the
    // trailer's size.
    if (bytes.compare(0, 3, kMagic, std::min<std::size_t>(bytes.size(), 3)) != 0)
        RaiseScriptError("not a compiled script (wrong magic)");
    // A file shorter than four bytes that matches the magic so far reaches the length check below,
    // which rejects it.
    if (bytes.size() >= 4 && static_cast<unsigned char>(bytes[3]) != kVersion)
        RaiseScriptError("unsupported version " + std::to_string(static_cast<unsigned char>(bytes[3])) +
                         " of the compiled script file (this program reads version " +
                         std::to_string(kVersion) + ")");
    if (bytes.size() < kHeaderSize + kTrailerSize)
        RaiseScriptError("too short for a compiled script (" + std::to_string(bytes.size()) + " bytes)");
    // Catches a cut-off or extended file before any count is believed: a 50-byte file must end
    // with 46.
    if (Read32(bytes, bytes.size() - kTrailerSize) != bytes.size() - kTrailerSize)
        RaiseScriptError(kSizeMismatch);

    const uint32_t codeCount = Read32(bytes, 4);
    const uint32_t labelCount = Read32(bytes, 8);
    const uint32_t poolCount = Read32(bytes, 12);
    // The reader covers only the body, so no field can be read out of the trailer.
    Reader r(bytes, kHeaderSize, bytes.size() - kTrailerSize);

    // Each entry takes at least one byte, so a count larger than what is
    // left cannot be true; checked before anything is allocated.
    if (poolCount == 0) Damaged("the pool is empty");
    if (poolCount > 65536) Damaged("more than 65536 pool entries");
    if (poolCount > r.Left()) Damaged("the pool count exceeds the file");
    // Each label takes 5 bytes; the product is formed in 64 bits so that a count near 2^32 cannot
    // wrap to a small number.
    if (static_cast<uint64_t>(labelCount) * 5 > r.Left()) Damaged("the label count exceeds the file");
    if (codeCount > r.Left()) Damaged("the code count exceeds the file");

    std::vector<std::string> pool;
    pool.reserve(poolCount);
    for (uint32_t k = 0; k < poolCount; ++k) {
        const uint32_t n = r.Get(1, "the pool");
        pool.push_back(r.Bytes(n, "the pool"));
    }
    // The compiler's Run always puts the absent operand first; a file without it is refused.
    if (pool[0] != kAbsentOperand) Damaged("pool entry 0 is not the absent operand");

    std::vector<CodeLabel> labels;
    labels.reserve(labelCount);
    for (uint32_t k = 0; k < labelCount; ++k) {
        const uint32_t name = r.Get(2, "the labels");
        const uint32_t position = r.Get(3, "the labels");
        if (name >= poolCount) Damaged("label " + std::to_string(k) + " names no pool entry");
        // A label at or past the end of the code would point at no instruction.
        if (position >= codeCount)
            Damaged("label " + std::to_string(k) + " lies outside the code");
        labels.push_back({pool[name], position});
    }

    std::vector<Instruction> code;
    code.reserve(codeCount);
    for (uint32_t k = 0; k < codeCount; ++k) {
        const uint16_t opcode = static_cast<uint16_t>(r.Get(1, "the code"));
        if (!IsKnownOpcode(opcode))
            Damaged("unknown opcode " + std::to_string(opcode) + " at " + std::to_string(k));
        uint16_t operand = 0;
        if (OpcodeHasOperand(opcode)) {
            const uint32_t index = r.Get(2, "the code");
            if (index >= poolCount) Damaged("operand outside the pool at " + std::to_string(k));
            operand = static_cast<uint16_t>(index);
        }
        // Instruction holds the operand first, then the opcode; operandless instructions keep
        // operand 0, the absent-operand entry.
        code.push_back({operand, opcode});
    }
    if (r.Left() != 0) Damaged("bytes left after the code");

    // Block begins name the position of their end.
    for (std::size_t k = 0; k < code.size(); ++k) {
        if (code[k].Opcode != OpBegin) continue;
        uint64_t end = 0;
        // The pool text of a begin's operand must be a decimal position after the begin and inside
        // the code: a begin at 3 whose entry is "9" needs at least 10 instructions.
        if (!ParsePosition(pool[code[k].Operand], end) || end >= code.size() || end <= k)
            Damaged("block end of position " + std::to_string(k) + " is invalid");
    }

    // The members are replaced only after every check has passed, so a damaged file leaves the
    // script as it was.
    Code = std::move(code);
    Labels = std::move(labels);
    Pool = std::move(pool);
    Tables.reset();
}

// A file that cannot be opened or read already raises with its path; a load error is raised again
// with the path in front.
std::unique_ptr<CFuncVar> CFuncVar::CreateFromFile(const std::string& name, const std::string& path) {
    auto script = std::make_unique<CFuncVar>(name);
    const std::string bytes = ReadWholeFile(path);
    try {
        script->LoadFromBytes(bytes);
    } catch (const ScriptError& e) {
        RaiseScriptError("Cannot load \"" + path + "\": " + e.Message());
    }
    return script;
}

// ---- labels and listing ----------------------------------------------------

std::string CFuncVar::LabelAt(std::size_t position) const {
    // Linear scan: the first label at POSITION wins, and an empty name is returned when there is
    // none.
    for (const CodeLabel& label : Labels)
        if (label.Position == position) return label.Name;
    return std::string();
}

// The position of the first label named NAME, or -1; positions fit in 24 bits, so -1 never
// collides with one.
int64_t CFuncVar::FindLabel(const std::string& name) const {
    for (const CodeLabel& label : Labels)
        if (label.Name == name) return label.Position;
    return -1;
}

// Returns a reference, so out-of-range positions and operands get a static empty string that stays
// valid after the return.
const std::string& CFuncVar::OperandText(std::size_t position) const {
    static const std::string none;
    if (position >= Code.size()) return none;
    const uint16_t operand = Code[position].Operand;
    return operand < Pool.size() ? Pool[operand] : none;
}

// The text one instruction adds to the listing: operand-carrying instructions show their pool
// text, a few have fixed text, and the rest come from OpcodeSourceText.
std::string CFuncVar::ListingText(std::size_t position) const {
    if (position >= Code.size()) return std::string();
    const uint16_t opcode = Code[position].Opcode;
    switch (opcode) {
        case OpStatementEnd: return ";";
        case OpConstant:
        case OpString:
        case OpVariable: return OperandText(position);
        case OpMember: return "." + OperandText(position);
        case OpGoto: return "goto " + OperandText(position);
        case OpClose: return " _])_ ";
        case OpIf: return "if ";
        case OpThen: return " then ";
        case OpElse: return " else ";
        case OpHalt: return "HALT";
        default: return OpcodeSourceText(opcode);
    }
}

std::string CFuncVar::Listing() const {
    // Built once so that each instruction finds its label in constant time; with two labels at one
    // position only the first is kept, since emplace does not overwrite.
    std::unordered_map<uint32_t, const std::string*> labelAt;
    for (const CodeLabel& label : Labels) labelAt.emplace(label.Position, &label.Name);

    std::string text;
    std::size_t level = 0;
    // Two blanks per open block, written after each line end.
    auto indent = [&] { text.append(2 * level, ' '); };
    for (std::size_t k = 0; k < Code.size(); ++k) {
        // A label gets its own line before the instruction it points at.
        auto found = labelAt.find(static_cast<uint32_t>(k));
        if (found != labelAt.end()) {
            text += "label ";
            text += *found->second;
            text += "\r\n";
            indent();
        }
        text += ListingText(k);
        const uint16_t opcode = Code[k].Opcode;
        // The level changes after the instruction's text, so the begin stays on the outer level
        // and the lines after it are indented.
        if (opcode == OpBegin) ++level;
        // An end without a begin leaves the level at 0 instead of wrapping the unsigned counter.
        if (opcode == OpEnd && level > 0) --level;
        if (opcode == OpStatementEnd) {
            text += "\r\n";
            indent();
        }
    }
    return text;
}

void CFuncVar::WriteListing(const std::string& path) const { WriteWholeFile(path, Listing()); }
