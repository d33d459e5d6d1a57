/*
 * Composes run-time error texts by opcode from fixed code page 1251 fragments, wrapping the
 * inserted values in quotes where the text names an item. Opcodes not matched in the switch fall
 * to a range test for the operator opcodes, which uses the given operator text; any other opcode
 * gives an empty text. InstructionLayer puts the instruction position in front of a text.
 */
#include "engine/errors/run_error_text.h"

#include <cstddef>

#include "platform/locale/cp1251_literal.h"

namespace {

using namespace platform::literals;

// Code page 1251 pieces of the texts below.
const std::string kCleanFailed{" ошибка при очистке буффера"_cp1251};
// These fragments are built at static initialization by the _cp1251 literal operator, so they hold
// 1251 bytes.
const std::string kConstant{"константа "_cp1251};
const std::string kNotCorrect{" не коректна"_cp1251};
const std::string kConversion{"преобразование строки [["_cp1251};
const std::string kCausedError{" вызвало ошибку"_cp1251};
const std::string kVariable{"переменная "_cp1251};
const std::string kNotExists{" не существует"_cp1251};
const std::string kProperty{"свойство "_cp1251};
const std::string kNotExistsOrFails{" не существует или вызывает ошибку"_cp1251};
const std::string kCall{"вызов функции "_cp1251};
const std::string kIndex{"индекс ["_cp1251};
const std::string kNotFoundOrWrong{"] не найден или некоректен"_cp1251};
const std::string kRange{"диапозон :["_cp1251};
const std::string kCannotBeFormed{"] не может быть сформированн"_cp1251};
const std::string kNextParameter{" следующий параметр("_cp1251};
const std::string kNumber{"; номер:"_cp1251};
const std::string kCausesError{") вызывает ошибку"_cp1251};
const std::string kAssociation{" рушение ассоциации"_cp1251};
const std::string kBreaksScript{" рушит скрипт"_cp1251};
const std::string kOr{" или "_cp1251};
const std::string kNotFound{" не найдено"_cp1251};

// Inner quotes are not escaped.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string RunErrorText(uint16_t opcode, const std::string& p, const std::string& q,
                         const std::string& operatorText) {
    switch (opcode) {
        case 0: return Quoted(";") + kCleanFailed;
        case 1: return kConstant + Quoted(p) + kNotCorrect;
        // P is not quoted here. It sits between the "[[" that ends kConversion and the "]]" added
        // here.
        case 2: return kConversion + p + "]]" + kCausedError;
        case 3: return kVariable + Quoted(p) + kNotExists;
        case 4: return kProperty + Quoted(p) + kNotExistsOrFails;
        case 5: return kCall + Quoted(p) + kCausedError;
        case 6: return kIndex + p + kNotFoundOrWrong;
        // The two bounds of the slice are joined as P<->Q.
        case 7: return kRange + p + "<->" + q + kCannotBeFormed;
        // P is the parameter and Q its number.
        case 8: return Quoted(",") + kNextParameter + p + kNumber + q + kCausesError;
        case 11: return Quoted(p + " :> " + q) + kAssociation;
        case 15: return Quoted("]") + " or " + Quoted(")") + " not corected";
        case 64: return Quoted("{") + kOr + Quoted("begin") + kBreaksScript;
        case 65: return Quoted("}") + kOr + Quoted("end") + kBreaksScript;
        case 66: return Quoted("if(<?>)") + kBreaksScript;
        case 67: return Quoted("then") + kBreaksScript;
        case 68: return Quoted("else") + kBreaksScript;
        // P is the label name that the goto operand carried.
        case 69: return "label " + Quoted(p) + kNotFound;
        case 160: return Quoted(".<<") + " first crushed <obj>";
        case 161: return Quoted(".>>") + " last crushed <obj>";
        case 162: return Quoted(".>") + " next crushed <obj>";
        case 163: return Quoted(".<") + " prior crushed <obj>";
        default: break;
    }
    // The range test covers 9, 10, 16–28, 32–44 and 48–61. Opcode 17 with "+=" gives "\"+=\""
    // followed by kBreaksScript. Opcodes 12–14 and 255 reach the empty return.
    const bool isOperator = opcode == 9 || opcode == 10 || (opcode >= 16 && opcode <= 28) ||
                            (opcode >= 32 && opcode <= 44) || (opcode >= 48 && opcode <= 61);
    if (isOperator) return Quoted(operatorText) + kBreaksScript;
    return std::string();
}

std::string InstructionLayer(std::size_t position, const std::string& text) {
    // The cast wraps positions above 65535, so 70000 is shown as "eip: 4464; ".
    return "eip: " + std::to_string(static_cast<uint16_t>(position)) + "; " + text;
}
