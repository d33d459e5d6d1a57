/*
 * Builds two 256-entry tables once, on first use, from a single operator list: each opcode's
 * source text and whether the opcode belongs to the instruction set. IsKnownOpcode and
 * OpcodeSourceText read those tables. OpcodeOfOperator scans the list itself. OpcodeHasOperand is
 * a fixed switch that does not use the tables.
 */
#include "engine/compiler/opcodes.h"

#include <array>
#include <string_view>

namespace {

struct OperatorText {
    uint16_t opcode;
    std::string_view text;
};

// Every operator that the pending-operator text of the compiler can form.
constexpr OperatorText kOperators[] = {
    {OpStatementEnd, ";"}, {OpParen, "("}, {OpIndex, "["}, {OpSlice, ":["},
    {OpComma, ","}, {OpRange, ".."}, {OpRangeExclusive, "..."}, {OpKey, ":>"},
    {OpAssign, "="}, {OpAddAssign, "+="}, {OpSubAssign, "-="}, {OpMulAssign, "*="},
    {OpBitAndAssign, "&="}, {OpBitOrAssign, "|="}, {OpBitXorAssign, "^="},
    {OpLogAndAssign, "&&="}, {OpLogOrAssign, "||="}, {OpLogXorAssign, "^^="},
    {OpShlAssign, "<<="}, {OpShrAssign, ">>="}, {OpConcatAssign, ".="},
    {OpAdd, "+"}, {OpSub, "-"}, {OpMul, "*"}, {OpDivide, "/"}, {OpIntDiv, "/:"},
    {OpMod, "%"}, {OpBitAnd, "&"}, {OpBitOr, "|"}, {OpBitXor, "^"}, {OpBitNot, "~"},
    {OpShl, "<<"}, {OpShr, ">>"}, {OpConcat, ".+"},
    {OpLogAnd, "&&"}, {OpLogOr, "||"}, {OpLogXor, "^^"}, {OpNot, "!"},
    {OpEqual, "=="}, {OpNotEqual, "!="}, {OpLess, "<"}, {OpGreater, ">"},
    {OpLessEqual, "<="}, {OpGreaterEqual, ">="}, {OpIdentical, "==="},
    {OpNotIdentical, "!=="}, {OpQuestion, "?"}, {OpColon, ":"},
    {OpBegin, "{"}, {OpEnd, "}"},
    {OpFirst, ".<<"}, {OpLast, ".>>"}, {OpNext, ".>"}, {OpPrev, ".<"},
};

// The source text of OpStatementEnd stays empty, so OpcodeSourceText(0) gives "", while
// OpcodeOfOperator(";") still finds 0 through the list. Every opcode in the list is below 256, so
// indexing the arrays by it stays in range.
struct Tables {
    std::array<std::string, 256> source;
    std::array<bool, 256> known{};
    Tables() {
        for (const auto& op : kOperators) {
            if (op.opcode != OpStatementEnd) source[op.opcode] = std::string(op.text);
            known[op.opcode] = true;
        }
        // These opcodes have no operator text but are still part of the instruction set.
        for (uint16_t op : {OpConstant, OpString, OpVariable, OpMember, OpClose, OpIf,
                            OpThen, OpElse, OpGoto, OpHalt})
            known[op] = true;
    }
};

// The function-local static is built on the first call and shared by every later call.
const Tables& TheTables() {
    static const Tables tables;
    return tables;
}

}  // namespace

// The bound test runs first, so 300 gives false without touching the array.
bool IsKnownOpcode(uint16_t opcode) { return opcode < 256 && TheTables().known[opcode]; }

// OpBegin carries the position of its block end, and OpGoto carries a label name. OpClose, OpIf
// and the operators store no operand.
bool OpcodeHasOperand(uint16_t opcode) {
    switch (opcode) {
        case OpStatementEnd: case OpConstant: case OpString: case OpVariable:
        case OpMember: case OpBegin: case OpGoto:
            return true;
        default:
            return false;
    }
}

const std::string& OpcodeSourceText(uint16_t opcode) {
    static const std::string empty;
    return opcode < 256 ? TheTables().source[opcode] : empty;
}

// Only whole texts match, and every text in the list is distinct. ")" gives -1 because OpClose is
// not in the list.
int OpcodeOfOperator(const std::string& text) {
    for (const auto& op : kOperators)
        if (op.text == text) return op.opcode;
    return -1;
}
