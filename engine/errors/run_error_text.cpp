#include "engine/errors/run_error_text.h"

#include <cstddef>

namespace {

// Code page 1251 pieces of the texts below.
constexpr const char* kCleanFailed = " \xEE\xF8\xE8\xE1\xEA\xE0 \xEF\xF0\xE8 \xEE\xF7\xE8\xF1\xF2\xEA\xE5 \xE1\xF3\xF4\xF4\xE5\xF0\xE0";
constexpr const char* kConstant = "\xEA\xEE\xED\xF1\xF2\xE0\xED\xF2\xE0 ";
constexpr const char* kNotCorrect = " \xED\xE5 \xEA\xEE\xF0\xE5\xEA\xF2\xED\xE0";
constexpr const char* kConversion = "\xEF\xF0\xE5\xEE\xE1\xF0\xE0\xE7\xEE\xE2\xE0\xED\xE8\xE5 \xF1\xF2\xF0\xEE\xEA\xE8 [[";
constexpr const char* kCausedError = " \xE2\xFB\xE7\xE2\xE0\xEB\xEE \xEE\xF8\xE8\xE1\xEA\xF3";
constexpr const char* kVariable = "\xEF\xE5\xF0\xE5\xEC\xE5\xED\xED\xE0\xFF ";
constexpr const char* kNotExists = " \xED\xE5 \xF1\xF3\xF9\xE5\xF1\xF2\xE2\xF3\xE5\xF2";
constexpr const char* kProperty = "\xF1\xE2\xEE\xE9\xF1\xF2\xE2\xEE ";
constexpr const char* kNotExistsOrFails = " \xED\xE5 \xF1\xF3\xF9\xE5\xF1\xF2\xE2\xF3\xE5\xF2 \xE8\xEB\xE8 \xE2\xFB\xE7\xFB\xE2\xE0\xE5\xF2 \xEE\xF8\xE8\xE1\xEA\xF3";
constexpr const char* kCall = "\xE2\xFB\xE7\xEE\xE2 \xF4\xF3\xED\xEA\xF6\xE8\xE8 ";
constexpr const char* kIndex = "\xE8\xED\xE4\xE5\xEA\xF1 [";
constexpr const char* kNotFoundOrWrong = "] \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED \xE8\xEB\xE8 \xED\xE5\xEA\xEE\xF0\xE5\xEA\xF2\xE5\xED";
constexpr const char* kRange = "\xE4\xE8\xE0\xEF\xEE\xE7\xEE\xED :[";
constexpr const char* kCannotBeFormed = "] \xED\xE5 \xEC\xEE\xE6\xE5\xF2 \xE1\xFB\xF2\xFC \xF1\xF4\xEE\xF0\xEC\xE8\xF0\xEE\xE2\xE0\xED\xED";
constexpr const char* kNextParameter = " \xF1\xEB\xE5\xE4\xF3\xFE\xF9\xE8\xE9 \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0(";
constexpr const char* kNumber = "; \xED\xEE\xEC\xE5\xF0:";
constexpr const char* kCausesError = ") \xE2\xFB\xE7\xFB\xE2\xE0\xE5\xF2 \xEE\xF8\xE8\xE1\xEA\xF3";
constexpr const char* kAssociation = " \xF0\xF3\xF8\xE5\xED\xE8\xE5 \xE0\xF1\xF1\xEE\xF6\xE8\xE0\xF6\xE8\xE8";
constexpr const char* kBreaksScript = " \xF0\xF3\xF8\xE8\xF2 \xF1\xEA\xF0\xE8\xEF\xF2";
constexpr const char* kOr = " \xE8\xEB\xE8 ";
constexpr const char* kNotFound = " \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\xEE";

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string RunErrorText(uint16_t opcode, const std::string& p, const std::string& q,
                         const std::string& operatorText) {
    switch (opcode) {
        case 0: return Quoted(";") + kCleanFailed;
        case 1: return kConstant + Quoted(p) + kNotCorrect;
        case 2: return kConversion + p + "]]" + kCausedError;
        case 3: return kVariable + Quoted(p) + kNotExists;
        case 4: return kProperty + Quoted(p) + kNotExistsOrFails;
        case 5: return kCall + Quoted(p) + kCausedError;
        case 6: return kIndex + p + kNotFoundOrWrong;
        case 7: return kRange + p + "<->" + q + kCannotBeFormed;
        case 8: return Quoted(",") + kNextParameter + p + kNumber + q + kCausesError;
        case 11: return Quoted(p + " :> " + q) + kAssociation;
        case 15: return Quoted("]") + " or " + Quoted(")") + " not corected";
        case 64: return Quoted("{") + kOr + Quoted("begin") + kBreaksScript;
        case 65: return Quoted("}") + kOr + Quoted("end") + kBreaksScript;
        case 66: return Quoted("if(<?>)") + kBreaksScript;
        case 67: return Quoted("then") + kBreaksScript;
        case 68: return Quoted("else") + kBreaksScript;
        case 69: return "label " + Quoted(p) + kNotFound;
        case 160: return Quoted(".<<") + " first crushed <obj>";
        case 161: return Quoted(".>>") + " last crushed <obj>";
        case 162: return Quoted(".>") + " next crushed <obj>";
        case 163: return Quoted(".<") + " prior crushed <obj>";
        default: break;
    }
    const bool isOperator = opcode == 9 || opcode == 10 || (opcode >= 16 && opcode <= 28) ||
                            (opcode >= 32 && opcode <= 44) || (opcode >= 48 && opcode <= 61);
    if (isOperator) return Quoted(operatorText) + kBreaksScript;
    return std::string();
}

std::string InstructionLayer(std::size_t position, const std::string& text) {
    return "eip: " + std::to_string(static_cast<uint16_t>(position)) + "; " + text;
}
