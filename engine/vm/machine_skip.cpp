// Skipping: finding where a short cut, a branch or a block ends.
#include <charconv>

#include "engine/vm/machine_private.h"

namespace vm {

std::size_t Machine::Find(std::size_t from, const OpSet& set, bool testFirst) const {
    int depth = 0;
    std::size_t i = from;
    if (testFirst && i < size_ && set.Has(code_[i].Opcode)) return i;
    while (i < size_) {
        const uint16_t op = code_[i].Opcode;
        ++i;
        if (op == OpParen || op == OpIndex || op == OpSlice) ++depth;
        if (op == OpClose && depth > 0) --depth;
        if (i >= size_) return size_;
        const uint16_t next = code_[i].Opcode;
        if (next == OpHalt) return i;
        if (depth == 0 && set.Has(next)) return i;
    }
    return size_;
}

// The position of the end of the block that the OpBegin at POS opens; the
// last instruction when its operand names no position inside the code.
std::size_t Machine::BlockEnd(std::size_t pos) const {
    const std::string& text = OperandAt(pos);
    std::size_t end = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), end);
    if (ec != std::errc() || ptr != text.data() + text.size() || end <= pos || end >= size_)
        return size_ == 0 ? 0 : size_ - 1;
    return end;
}

// Where to go on after skipping the whole "if" statement at POS (its
// condition, its branch and every else branch chained to it).
std::size_t Machine::SkipIf(std::size_t pos) const { return SkipBranch(pos, 0); }

// Where to go on after the branch that starts at POS: after its block, or
// on the statement end or block end that closes it, and with a following
// "else" skipped as well.
std::size_t Machine::SkipBranch(std::size_t pos, int depth) const {
    if (pos >= size_) return size_;
    if (depth > 256) return Find(pos, kStatementEnd, true);
    const uint16_t op = code_[pos].Opcode;
    if (op == OpIf) {
        const std::size_t then = Find(pos, OpSet{OpStatementEnd, OpThen, OpEnd, OpHalt}, false);
        if (OpAt(then) != OpThen) return then;
        return SkipBranch(then + 1, depth + 1);
    }
    if (op == OpBegin) {
        const std::size_t after = BlockEnd(pos) + 1;
        if (OpAt(after) == OpElse && after < size_) return SkipBranch(after + 1, depth + 1);
        return after;
    }
    const std::size_t end = Find(pos, kBranchEnd, true);
    if (OpAt(end) == OpElse && end < size_) return SkipBranch(end + 1, depth + 1);
    if (OpAt(end) == OpStatementEnd && end + 1 < size_ && OpAt(end + 1) == OpElse)
        return SkipBranch(end + 2, depth + 1);
    return end;
}

}  // namespace vm
