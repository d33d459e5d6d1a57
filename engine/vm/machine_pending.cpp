// The postponed statement-result copy (machine.h): which instructions may
// change a pending result, where a pending result is surely replaced, and
// the copy itself.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/vm/machine_private.h"

namespace vm {

namespace {

// Instructions after which the top level begins a new statement.
constexpr OpSet kStatementBoundary{OpStatementEnd, OpGoto, OpIf, OpElse, OpBegin, OpEnd, OpHalt};

// What may change or free values that no register holds: calls, nested
// parts (which may call), member reads of foreign types, stores, cursor
// moves, and the statement end with its stores.
constexpr OpSet kMayChange{OpParen, OpIndex, OpSlice, OpMember, OpIf,   OpQuestion, OpFirst,
                           OpLast,  OpNext,  OpPrev,  OpStatementEnd, OpHalt};

// What a statement that surely yields a result must not hold: jumps out of
// it and block structure.
constexpr OpSet kLeavesStatement{OpGoto, OpIf, OpElse, OpBegin, OpEnd, OpThen};

bool IsAssignment(uint16_t op) { return op >= OpAssign && op <= OpConcatAssign; }

// Whether OP only reads: a variable, a constant, or an operator that is
// not an assignment (operators change no value but their operands', and
// only the assignments their left one).
bool OnlyReads(uint16_t op) {
    return op == OpVariable || op == OpConstant || (op >= OpAdd && op <= OpNotIdentical);
}

// More statements than this on the ways from one position are not
// followed: the result pending there is kept.
constexpr std::size_t kMaxStatementsFollowed = 64;

}  // namespace

bool Machine::MayChangeValues(uint16_t op) { return kMayChange.Has(op); }

uint8_t Machine::KindOf(std::size_t pos) const {
    const uint16_t op = code_[pos].Opcode;
    uint8_t kind = static_cast<uint8_t>((kStatementBoundary.Has(op) ? kBoundaryKind : 0) |
                                        (MayChangeValues(op) ? kMayChangeKind : 0));
    // The instructions of an "if" condition or of a call's arguments up to
    // the one that ends them, when all of them only read (no nested part).
    auto readsUpTo = [&](std::size_t from, uint16_t end, bool list) {
        for (std::size_t p = from; p < size_; ++p) {
            const uint16_t o = code_[p].Opcode;
            if (o == end) return true;
            if (!OnlyReads(o) && !(list && o == OpComma)) return false;
        }
        return false;
    };
    // A literal with embedded code runs it when it is unescaped, which
    // an operator or a member read after it may do: before it.
    if (op == OpString && OperandAt(pos).find("#{") != std::string::npos) kind |= kMayChangeKind;
    // A condition that only reads changes nothing.
    if (op == OpIf && readsUpTo(pos + 1, OpThen, false)) kind = static_cast<uint8_t>(kind & ~kMayChangeKind);
    if (op == OpParen && pos > 0 && code_[pos - 1].Opcode == OpVariable && readsUpTo(pos + 1, OpClose, true))
        kind |= kPlainCallKind;
    // The shapes of the statements read in place (QuickStatement); the
    // code ends with a halt, so a shape ends before it.
    auto shape = [&](std::size_t p, std::initializer_list<uint16_t> ops) {
        for (uint16_t o : ops)
            if (p >= size_ || code_[p++].Opcode != o) return false;
        return true;
    };
    // The condition of an each loop's test (QuickSizeCondition).
    if (op == OpIf && pos + 2 < size_ && code_[pos + 1].Opcode == OpVariable && IsComparison(code_[pos + 2].Opcode) &&
        shape(pos + 3, {OpVariable, OpMember, OpThen}) && OperandAt(pos + 4) == "Size")
        kind |= kQuickSizeKind;
    if (op == OpVariable && pos + 1 < size_ && IsAssignment(code_[pos + 1].Opcode)) {
        if (shape(pos + 2, {OpVariable, OpStatementEnd}) || shape(pos + 2, {OpConstant, OpStatementEnd}))
            kind |= kQuickAssignKind;
        if (shape(pos + 2, {OpVariable, OpIndex, OpVariable, OpClose, OpStatementEnd})) kind |= kQuickElementKind;
    }
    return kind;
}

bool Machine::MayChangePending(const Buf& b, uint16_t op, uint8_t kind) {
    if (op == OpStatementEnd || op == OpHalt) return EndMayChange(b);
    if ((kind & kPlainCallKind) != 0) return MayChangeCallee(b);
    return true;
}

bool Machine::EndMayChange(const Buf& b) {
    // Unescaping a literal may run embedded code; an assignment operator
    // changes its left operand; a member store its object.
    if (b.StrZ || b.Str1 || b.Str2) return true;
    if (b.Sel == 2 && IsAssignment(b.BinOp) && b.BinOp != OpAssign) return true;
    if (b.Target == StoreTarget::Member) return true;
    if (b.Target == StoreTarget::Element) return b.AssignOp != 0;
    // Without an assignment the statement's result is a copy of ResZ; with
    // one only the variable of the statement changes, a table's entry that
    // no value holds.
    if (!IsAssignment(b.AssignOp)) return false;
    return !b.ResZ || b.ResZ != b.Variable || b.ResZ == b.Pending;
}

bool Machine::MayChangeCallee(const Buf& b) {
    // A value of the System table gets copies of its arguments (each made
    // by a level that only read) and reaches no script's Local table.
    if (!b.PendingIsLocal) return true;
    const std::size_t at = eip_ - 1;
    const std::string& name = OperandAt(at);
    return FindVariable(at, name, !name.empty() && name[0] == '$').Where != Home::System;
}

void Machine::Settle(Buf& b, bool last) {
    if (!b.Pending) return;
    _VAR_* v = b.Pending;
    b.Pending = nullptr;
    if (LetScalar(b.Result, v)) return;
    if (last && b.PendingIsLocal && !v->HasLifeToken()) {
        // Handed out for the move and taken back, empty, by its table.
        v->GiveBack();
        b.Result->Let(v);
        v->TakeOver();
        return;
    }
    b.Result->Let(v);
}

bool Machine::YieldsResult(std::size_t pos) const {
    if (pos >= size_) return false;
    // A variable, an assignment operator, then anything but a jump or a
    // block up to the statement's end. (A member store yields no result:
    // it clears the assignment before the result is taken.)
    bool yields = false;
    std::size_t p = pos;
    if (code_[p].Opcode == OpVariable) {
        ++p;
        if (p < size_ && IsAssignment(code_[p].Opcode)) {
            yields = true;
            for (++p; p < size_; ++p) {
                const uint16_t op = code_[p].Opcode;
                if (op == OpStatementEnd || op == OpHalt) break;
                if (kLeavesStatement.Has(op)) {
                    yields = false;
                    break;
                }
            }
        }
    }
    return yields;
}

bool Machine::ReplacedOnEveryWay(std::size_t pos) const {
    // A way that comes back to a statement seen goes on as from there, so
    // each statement is followed once.
    std::vector<std::size_t> todo{pos};
    std::vector<std::size_t> seen;
    while (!todo.empty()) {
        const std::size_t p = todo.back();
        todo.pop_back();
        if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
        if (seen.size() >= kMaxStatementsFollowed) return false;
        seen.push_back(p);
        if (YieldsResult(p)) continue;
        if (!NextStatements(p, todo)) return false;
    }
    return true;
}

bool Machine::NextStatements(std::size_t pos, std::vector<std::size_t>& next) const {
    if (pos >= size_) return false;  // the level ends
    switch (code_[pos].Opcode) {
        case OpStatementEnd:
        case OpBegin:
        case OpEnd: next.push_back(pos + 1); return true;
        case OpGoto: {
            // To an undefined label the level fails: no way on.
            const int64_t at = f_.FindLabel(OperandAt(pos));
            if (at >= 0) next.push_back(static_cast<std::size_t>(at) + 1);
            return true;
        }
        case OpElse: {
            // As DoElse skips the else branch after a branch that ran.
            const std::size_t after = pos + 1;
            if (after >= size_) return false;
            const uint16_t op = code_[after].Opcode;
            next.push_back(op == OpBegin ? BlockEnd(after) + 1
                           : op == OpIf  ? SkipIf(after)
                                         : Find(pos, kStatementEnd, false));
            return true;
        }
        case OpIf: {
            // The condition is a nested level up to its "then" (or, in a
            // do ... while, a statement end right before it).
            const std::size_t end = Find(pos + 1, kSubEnd, true);
            std::size_t at = end + 1;
            if (OpAt(end) != OpThen) {
                if (OpAt(end + 1) != OpThen || end + 1 >= size_) return false;
                at = end + 2;
            }
            next.push_back(BranchTarget(at, true));
            next.push_back(BranchTarget(at, false));
            return true;
        }
        case OpVariable:
        case OpConstant:
        case OpString:
        case OpMember:
        case OpParen:
        case OpIndex:
        case OpSlice: break;
        default: return false;
    }
    // A statement without jumps: it goes on after its statement end, when
    // that stands outside every parenthesis (a ")" right after it closes a
    // list that goes on).
    int depth = 0;
    for (std::size_t p = pos; p < size_; ++p) {
        const uint16_t op = code_[p].Opcode;
        if (op == OpStatementEnd) {
            if (depth != 0 || OpAt(p + 1) == OpClose) return false;
            next.push_back(p + 1);
            return true;
        }
        if (op == OpHalt || kLeavesStatement.Has(op)) return false;
        if (op == OpParen || op == OpIndex || op == OpSlice) ++depth;
        if (op == OpClose && --depth < 0) return false;
    }
    return false;
}

}  // namespace vm
