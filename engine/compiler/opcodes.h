// The instruction set of compiled scripts. The numbers are part of the
// compiled file format and must not change.
#pragma once

#include <cstdint>
#include <string>

enum Opcode : uint16_t {
    OpStatementEnd = 0,   // ";" (operand: statement number, or entry 0 when inserted)
    OpConstant = 1,       // number or boolean word (operand: its text)
    OpString = 2,         // quoted string (operand: the text with its quotes)
    OpVariable = 3,       // name (operand: the name as written)
    OpMember = 4,         // "." and a member name (operand: the name)
    OpParen = 5,          // "("
    OpIndex = 6,          // "["
    OpSlice = 7,          // ":["
    OpComma = 8,          // ","
    OpRange = 9,          // ".."
    OpRangeExclusive = 10,  // "..."
    OpKey = 11,           // ":>"
    OpClose = 15,         // ")" or "]"

    OpAssign = 16,        // "="
    OpAddAssign = 17,     // "+="
    OpSubAssign = 18,     // "-="
    OpMulAssign = 19,     // "*="
    OpBitAndAssign = 20,  // "&="
    OpBitOrAssign = 21,   // "|="
    OpBitXorAssign = 22,  // "^="
    OpLogAndAssign = 23,  // "&&="
    OpLogOrAssign = 24,   // "||="
    OpLogXorAssign = 25,  // "^^="
    OpShlAssign = 26,     // "<<="
    OpShrAssign = 27,     // ">>="
    OpConcatAssign = 28,  // ".="

    OpAdd = 32,           // "+"
    OpSub = 33,           // "-"
    OpMul = 34,           // "*"
    OpDivide = 35,        // "/"
    OpIntDiv = 36,        // "/:"
    OpMod = 37,           // "%"
    OpBitAnd = 38,        // "&"
    OpBitOr = 39,         // "|"
    OpBitXor = 40,        // "^"
    OpBitNot = 41,        // "~"
    OpShl = 42,           // "<<"
    OpShr = 43,           // ">>"
    OpConcat = 44,        // ".+"

    OpLogAnd = 48,        // "&&"
    OpLogOr = 49,         // "||"
    OpLogXor = 50,        // "^^"
    OpNot = 51,           // "!"
    OpEqual = 52,         // "=="
    OpNotEqual = 53,      // "!="
    OpLess = 54,          // "<"
    OpGreater = 55,       // ">"
    OpLessEqual = 56,     // "<="
    OpGreaterEqual = 57,  // ">="
    OpIdentical = 58,     // "==="
    OpNotIdentical = 59,  // "!=="
    OpQuestion = 60,      // "?"
    OpColon = 61,         // ":"

    OpBegin = 64,         // "begin" or "{" (operand: position of the matching block end)
    OpEnd = 65,           // "end" or "}"
    OpIf = 66,            // "if"
    OpThen = 67,          // "then"
    OpElse = 68,          // "else"
    OpGoto = 69,          // "goto" (operand: the label name)

    OpFirst = 160,        // ".<<"
    OpLast = 161,         // ".>>"
    OpNext = 162,         // ".>"
    OpPrev = 163,         // ".<"

    OpHalt = 255,         // "halt", and the last instruction of every script
};

// Whether OPCODE is one of the instruction set above.
bool IsKnownOpcode(uint16_t opcode);

// Whether the compiled file stores an operand for OPCODE.
bool OpcodeHasOperand(uint16_t opcode);

// The source text of an operator opcode ("+=", ":[", ".<<", "{", ...);
// empty for the opcodes that have none (0 to 4, 15, 66 to 69, 255) and for
// unknown opcodes.
const std::string& OpcodeSourceText(uint16_t opcode);

// The opcode of an operator text; -1 when the text is none.
int OpcodeOfOperator(const std::string& text);
