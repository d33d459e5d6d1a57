/*
 * Checks the texts of run-time errors and how they pile up while a script fails. RunErrorText maps
 * an opcode and two operands to a message, and InstructionLayer prefixes a message with the
 * instruction position. The ErrorChains fixture runs compiled scripts whose parameter y has a type
 * that throws on every member read, then reads the layered message from the ScriptError. Layers
 * are joined by CRLF and "<  ", innermost first, and the last one is the statement context, with
 * the failing instruction marked between #=> and <=#.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/opcodes.h"
#include "engine/errors/run_error_text.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/engine/vm/vm_fixture.h"

using namespace platform::literals;

namespace {

using vmtest::Cp;
using vmtest::MachineTest;

// Expected texts are written as UTF-8 and converted with Cp before comparing. P and Q show where
// each operand lands, and opcodes without a text, including the unused numbers, give an empty
// string.
TEST(RunErrorTexts, EveryOpcodeByteForByte) {
    struct Case {
        uint16_t op;
        std::string utf8;  // with p = "P", q = "Q"
    };
    const std::vector<Case> cases = {
        {OpStatementEnd, "\";\" ошибка при очистке буффера"},
        {OpConstant, "константа \"P\" не коректна"},
        {OpString, "преобразование строки [[P]] вызвало ошибку"},
        {OpVariable, "переменная \"P\" не существует"},
        {OpMember, "свойство \"P\" не существует или вызывает ошибку"},
        {OpParen, "вызов функции \"P\" вызвало ошибку"},
        {OpIndex, "индекс [P] не найден или некоректен"},
        {OpSlice, "диапозон :[P<->Q] не может быть сформированн"},
        {OpComma, "\",\" следующий параметр(P; номер:Q) вызывает ошибку"},
        {OpRange, "\"..\" рушит скрипт"},
        {OpRangeExclusive, "\"...\" рушит скрипт"},
        {OpKey, "\"P :> Q\" рушение ассоциации"},
        {OpClose, "\"]\" or \")\" not corected"},
        {OpAssign, "\"=\" рушит скрипт"},
        {OpConcatAssign, "\".=\" рушит скрипт"},
        {OpBitNot, "\"~\" рушит скрипт"},
        {OpConcat, "\".+\" рушит скрипт"},
        {OpLogAnd, "\"&&\" рушит скрипт"},
        {OpNotIdentical, "\"!==\" рушит скрипт"},
        {OpQuestion, "\"?\" рушит скрипт"},
        {OpColon, "\":\" рушит скрипт"},
        {OpBegin, "\"{\" или \"begin\" рушит скрипт"},
        {OpEnd, "\"}\" или \"end\" рушит скрипт"},
        {OpIf, "\"if(<?>)\" рушит скрипт"},
        {OpThen, "\"then\" рушит скрипт"},
        {OpElse, "\"else\" рушит скрипт"},
        {OpGoto, "label \"P\" не найдено"},
        {OpFirst, "\".<<\" first crushed <obj>"},
        {OpLast, "\".>>\" last crushed <obj>"},
        {OpNext, "\".>\" next crushed <obj>"},
        {OpPrev, "\".<\" prior crushed <obj>"},
        {OpHalt, ""},
        {12, ""},  // no instruction has these numbers
        {45, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RunErrorText(c.op, "P", "Q"), Cp(c.utf8)) << c.op;
}

TEST(RunErrorTexts, PositionsAreSixteenBits) {
    // Only the low 16 bits of the position are printed: 65536 + 7 prints as 7.
    EXPECT_EQ(InstructionLayer(3, "x"), "eip: 3; x");
    EXPECT_EQ(InstructionLayer(65536 + 7, "x"), "eip: 7; x");
}

// A value whose members cannot be read.
class Unreadable : public _Type_ {
public:
    std::string GetTypeName() override { return "Unreadable"; }
    // Every member read raises a script error with a fixed message, which becomes the innermost
    // layer of the chain.
    _VAR_* Member(const std::string&, _VAR_*, bool) override {
        RaiseScriptError(std::string("no such member"));
    }
};

class ErrorChains : public MachineTest {
protected:
    // Compiles and runs source with y bound to an Unreadable value, and returns the caught
    // message, or an empty string if the run succeeds. params is cleared while the local type is
    // still in scope.
    std::string Fails(const std::string& source) {
        Unreadable type;
        GrafVarArray params;
        params.Add("y", new _VAR_(&type, false));
        std::unique_ptr<CFuncVar> script = Compile(source);
        std::string message;
        try {
            VarPtr result(::Run(*script, &params));
        } catch (const ScriptError& e) {
            message = e.Message();
        }
        params.Clear();
        return message;
    }
    // Builds the member-error text for name, converted like every other expected text.
    static std::string Property(const std::string& name) {
        return Cp("свойство \"" + name + "\" не существует или вызывает ошибку");
    }
};

TEST_F(ErrorChains, AFailingMemberCarriesItsLayerTwiceAndTheStatement) {
    // In x = y.z the member instruction is at eip 3, and its layer appears twice before statement
    // 0 with .z marked. With a = 1 in front, the same instruction sits at eip 7 and the statement
    // number becomes 1.
    const std::string layer = "\r\n<  eip: 3; " + Property("z");
    EXPECT_EQ(Fails("x = y.z;"),
              "no such member" + layer + layer + "\r\n<  \";\"~>0: \r\n      x=y#=>.z<=#");
    const std::string later = "\r\n<  eip: 7; " + Property("z");
    EXPECT_EQ(Fails("a = 1; x = y.z;"),
              "no such member" + later + later + "\r\n<  \";\"~>1: \r\n      x=y#=>.z<=#");
}

// Innermost first: the type's message, op 4, the argument's level, the
// argument layer of the call (the text of the instruction before eip with
// the empty slot and its index), the calling level (the text at eip with
// the operand of the call it was running), the statement.
TEST_F(ErrorChains, AFailingArgumentAddsALayerPerLevel) {
    // All four instruction layers report eip 5. The statement text shows the call with its pending
    // argument slot.
    EXPECT_EQ(Fails("Probe(1, y.z);"),
              "no such member\r\n<  eip: 5; " + Property("z") + "\r\n<  eip: 5; " + Property("z") +
                  "\r\n<  eip: 5; " + std::string("переменная \"\" не существует"_cp1251) + "\r\n<  eip: 5; " +
                  Property("\x01") + "\r\n<  \";\"~>0: \r\n      Probe(1,y#=>.z<=# _])_ ");
}

TEST_F(ErrorChains, AFailingCallNamesTheValueCalled) {
    const std::string message = RunError("x = 1; y = Fail(x);");
    // rfind with position 0 only checks that the message starts with the failing call's text at
    // eip 10, which names the called value System.<Fail>.
    EXPECT_EQ(message.rfind("probe failed\r\n<  eip: 10; " +
                                std::string("вызов функции \"System.<Fail>\" вызвало ошибку"_cp1251) +
                                "\r\n<  eip: 10; ",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find("\r\n<  \";\"~>1: \r\n      y=Fail(x _])_ #=>;<=#"), std::string::npos)
        << message;
}

TEST_F(ErrorChains, AFailingElementOfALiteralNamesItsKey) {
    const std::string message = Fails("x = [\"k\" :> y.z];");
    // The layer of the key literal names the key k together with the failing element's text.
    EXPECT_NE(message.find("\r\n<  eip: 6; " + std::string("\"k :> y\" рушение ассоциации"_cp1251)), std::string::npos)
        << message;
}

TEST_F(MachineTest, StatementContextMarksTheInstruction) {
    std::unique_ptr<CFuncVar> script = Compile("a = 1; if a then { b = 2; c = a.x; }");
    // 0=3:a 1=16 2=1:1 3=0:1 4=66 5=3:a 6=67 7=64 8=3:b 9=16 10=1:2 11=0:2
    // 12=3:c 13=16 14=3:a 15=4:x 16=0:3
    EXPECT_EQ(ErrorContext(*script, 5), "\";\"~>1: \r\n      if #=>a<=# then {b=2");
    EXPECT_EQ(ErrorContext(*script, 0), "\";\"~>0: \r\n      #=>a<=#=1");
    EXPECT_EQ(ErrorContext(*script, 15), "\";\"~>2: \r\n      c=a#=>.x<=#");
}

}  // namespace
