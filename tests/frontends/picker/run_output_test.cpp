/*
 * Tests the helpers that handle a run's output: ProtocolLine and ResultLogText join texts with
 * CRLF, and ReadDirectives picks excel and message directives out of a child's output lines.
 * Allowing builds a TScript with only its two permissions set, so the cases can cross what the
 * script allows with what the window's two boxes ask for.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/picker/run_output.h"
#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/support/code_pages.h"

using namespace platform::literals;

using namespace picker;

namespace {

using testsupport::Cp866;

TScript Allowing(bool excel, bool message) {
    TScript s;
    s.AllowExcel = excel;
    s.AllowMessage = message;
    return s;
}

}  // namespace

TEST(RunOutput, ProtocolAndResultLog) {
    EXPECT_EQ(ProtocolLine("01.02.2025 9:05:00", "rep 02 Pred:1 ( 00012 )"),
              "01.02.2025 9:05:00 rep 02 Pred:1 ( 00012 )\r\n");
    // The lines come in 866 and the log is expected in 1251, with CRLF between lines and none
    // after the last.
    EXPECT_EQ(ResultLogText({Cp866("Готово"), "", "b"}), "Готово\r\n\r\nb"_cp1251);
    EXPECT_EQ(ResultLogText({}), "");
}

TEST(RunOutput, DirectivesBetweenTheFirstLineAndTheLastTwo) {
    const Ars lines = {
        "out:message:first line is skipped",
        "OUT: EXCEL:  C:\\Reports\\Book.XLSX  ",
        Cp866("out:message: Итог ABC "),
        "out:message:",
        "out:excel:",
        "noise out:message:x",
        " out:message:a blank before the directive",
        "out:other:x",
        "out:message:second to last",
        "out:message:last",
    };
    // Only the lines after the first and before the last two are read, and directives match in any
    // case only at the start of a line; the workbook path is trimmed and lowered, the message text
    // is trimmed and lowered, and an empty message directive still adds a line break.
    const RunDirectives all = ReadDirectives(lines, Allowing(true, true), true, true);
    EXPECT_EQ(all.Workbooks, (std::vector<std::string>{"c:\\reports\\book.xlsx"}));
    EXPECT_EQ(all.Messages, "Итог abc\r\n\r\n"_cp1251);

    struct Case {
        bool allowExcel, allowMessage, boxExcel, boxMessage;
        size_t workbooks;
        bool messages;
    } cases[] = {
        {false, true, true, true, 0, true},
        {true, true, false, true, 0, true},  // an excel directive is no message then
        {true, false, true, true, 1, false},
        {true, true, true, false, 1, false},
    };
    // A workbook needs both the script's AllowExcel and the Excel box, and a message both
    // AllowMessage and the message box.
    for (const Case& c : cases) {
        const RunDirectives d = ReadDirectives(lines, Allowing(c.allowExcel, c.allowMessage), c.boxExcel, c.boxMessage);
        EXPECT_EQ(d.Workbooks.size(), c.workbooks);
        EXPECT_EQ(!d.Messages.empty(), c.messages);
    }
}

TEST(RunOutput, ThreeLinesOrFewerAreNotActedOn) {
    const TScript s = Allowing(true, true);
    EXPECT_TRUE(ReadDirectives({"x", "out:message:m", "y"}, s, true, true).Messages.empty());
    EXPECT_TRUE(ReadDirectives({}, s, true, true).Messages.empty());
    // Four lines leave one line between the first and the last two, so the m of its directive is
    // read.
    EXPECT_EQ(ReadDirectives({"x", "out:message:m", "y", "z"}, s, true, true).Messages, "m\r\n");
}
