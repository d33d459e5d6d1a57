/*
 * Tests BuildCommandLine, which turns a RunChoice into the program name, the command text, the
 * argument list and the protocol line. Choice fills a RunChoice with a fixed script name, folders,
 * month and year and parses the given header, so each case varies only the fields it is about. The
 * cases cover header values in the order of their markers, debug runs and folder forms, quotes in
 * paths and extra arguments, enterprise records and their fields, and how the extra line and the
 * enterprises are split together.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/picker/command_line.h"
#include "platform/locale/cp1251_literal.h"

using namespace platform::literals;

using namespace picker;
using Args = std::vector<std::string>;

namespace {

RunChoice Choice(const char* header, const char* dir = "s\\") {
    RunChoice c;
    c.ScriptName = "rep";
    c.Script = ParseScriptHeader(header);
    c.Labels = PlaceColumns(c.Script);
    c.ScriptDir = dir;
    c.ResultDir = "r\\";
    c.MonthIndex = 4;  // May
    c.YearText = "2025";
    return c;
}

}  // namespace

TEST(CommandLine, HeaderValuesInTheOrderOfTheirPlaces) {
    struct Case {
        const char* header;
        int month, kv;
        const char* year;
        const char* text;  // after the three paths
        Args values;
        const char* protocol;
    } cases[] = {
        {"", 4, 0, "2025", "", {}, "rep"},
        {"#$year\n#$mes\n", 4, 0, "2025", " 2025 '05'", {"2025", "'05'"}, "rep 2025 05"},
        {"#$mes\n#$kv\n#$year\n", 0, 0, "2025", " '01' '0' 2025", {"'01'", "'0'", "2025"}, "rep 01 0 2025"},
        {"#$kv\n", 1, 0, "", " '0'", {"'0'"}, "rep 0"},
        {"#$kv\n", 2, 0, "", " '1'", {"'1'"}, "rep 1"},
        {"#$kv\n", 11, 0, "", " '4'", {"'4'"}, "rep 4"},
        {"#$kv\n", 11, 2, "", " '2'", {"'2'"}, "rep 2"},
        {"#$countpred\n", 4, 0, "", " 0", {"0"}, "rep 0"},
        // the year field reaches the child split at its blanks, as the text is
        {"#$year\n", 4, 0, "20  ", " 20  ", {"20"}, "rep 20  "},
        {"#$year\n#$mes\n", 4, 0, "20 5", " 20 5 '05'", {"20", "5", "'05'"}, "rep 20 5 05"},
        {"#$year\n#$kv\n", 4, 0, "    ", "      '1'", {"'1'"}, "rep      1"},
    };
    // Each case overrides month, KvIndex and year on the base choice; for example, with only #$kv,
    // month index 11 and KvIndex 0 expect '4', while KvIndex 2 expects '2'.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        RunChoice choice = Choice(c.header);
        choice.MonthIndex = c.month;
        choice.KvIndex = c.kv;
        choice.YearText = c.year;
        const CommandLine cmd = BuildCommandLine(choice);
        EXPECT_EQ(cmd.Program, "script");
        // The three paths are always quoted in the text and always lead Args, whatever the header,
        // so only what follows them varies by case.
        EXPECT_EQ(cmd.Text, std::string("script.exe \"s\\rep.script\" \"r\\\" \"s\\\"") + c.text);
        Args expected{"s\\rep.script", "r\\", "s\\"};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(cmd.Args, expected);
        // The protocol drops the single quotes the arguments carry: '05' is recorded as 05.
        EXPECT_EQ(cmd.Protocol, c.protocol);
    }
}

TEST(CommandLine, FoldersAndProgram) {
    struct Case {
        const char* scriptDir;
        const char* resultDir;
        Args paths;
    } cases[] = {
        {".", ".", {"./rep.script", "./", "./"}},
        {"scripts", "/tmp/out", {"scripts/rep.script", "/tmp/out/", "scripts/"}},
        {"C:\\s\\", "C:\\r\\", {"C:\\s\\rep.script", "C:\\r\\", "C:\\s\\"}},
        {"", "", {"rep.script", "", ""}},
    };
    // The cases show that a separator is added to a folder that lacks one, a slash for scripts and
    // /tmp/out, while an empty folder stays empty and the script path is the bare file name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scriptDir);
        RunChoice choice = Choice("", c.scriptDir);
        choice.ResultDir = c.resultDir;
        // Debug makes the program script_dbg instead of script.
        choice.Debug = true;
        const CommandLine cmd = BuildCommandLine(choice);
        EXPECT_EQ(cmd.Program, "script_dbg");
        EXPECT_TRUE(cmd.Text.starts_with("script_dbg.exe \"" + c.paths[0] + "\""));
        EXPECT_EQ(cmd.Args, c.paths);
    }
}

TEST(CommandLine, QuotesInPathsAndExtraArgumentsAddNoArguments) {
    // The script folder holds a quote and a blank yet stays one path in Args, and the open quote
    // in w" joins the rest of the extra line into w -q, with the trailing blanks gone.
    RunChoice c = Choice("#$year\n", "a\" \"b\\");
    c.ExtraArgs = "  x \"y z\" w\" -q  ";
    const CommandLine cmd = BuildCommandLine(c);
    EXPECT_EQ(cmd.Args, (Args{"a\" \"b\\rep.script", "r\\", "a\" \"b\\", "2025", "x", "y z", "w -q"}));
    EXPECT_TRUE(cmd.Text.ends_with(" 2025 x \"y z\" w\" -q"));
    EXPECT_EQ(cmd.Protocol, "rep 2025");  // the extra arguments are not recorded
}

TEST(CommandLine, Enterprises) {
    PredRecord a{"00012", std::string("ОАО \"Заря\""_cp1251), 3, 2, 1110, 3};
    PredRecord b{"00034", "B", 255, 0, 4402, 0};
    struct Case {
        const char* header;
        Args enterpriseArgs;
        const char* protocol;
    } cases[] = {
        {"#$pred\n", {"'00012'", "'00034'"}, "rep Pred:3 ( 00012 00034 )"},
        {"#$pred wd name\n", {std::string("'00012,3,ОАО 'Заря''"_cp1251), "'00034,255,B'"}, "rep Pred:3 ( 00012 00034 )"},
        {"#$pred fs region gos\n", {std::string("'00012,ОАО,1110,2'"_cp1251), std::string("'00034,Форма собственности,4402,0'"_cp1251)},
         "rep Pred:3 ( 00012 00034 )"},
        {"#$countpred\n#$pred gos\n", {"3", "'00012,2'", "'00034,0'"}, "rep 3 Pred:3 ( 00012 00034 )"},
        // wd keeps its last place, 4; gos at place 5 is not passed
        {"#$pred wd wd wd wd wd gos\n", {"'00012,3'", "'00034,255'"}, "rep Pred:3 ( 00012 00034 )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        RunChoice choice = Choice(c.header);
        choice.Enterprises = {&a, nullptr, &b};
        const CommandLine cmd = BuildCommandLine(choice);
        // The first three arguments are the paths, so the tail holds only what the header asks
        // for; the null entry among the enterprises yields no argument, while the protocol shows
        // Pred:3 with two codes.
        const Args tail(cmd.Args.begin() + 3, cmd.Args.end());
        EXPECT_EQ(tail, c.enterpriseArgs);
        EXPECT_EQ(cmd.Protocol, c.protocol);
    }
    // The text quotes each enterprise argument as one piece.
    RunChoice choice = Choice("#$pred name\n");
    choice.Enterprises = {&b};
    EXPECT_TRUE(BuildCommandLine(choice).Text.ends_with(" \"'00034,B'\""));
}

// An open quote in the extra line takes the enterprise's quotes along, as
// it does for a child that splits the command text.
TEST(CommandLine, TheExtraLineAndTheEnterprisesAreSplitAsOneText) {
    PredRecord a{"00012", "A B", 0, 0, 0, 0};
    RunChoice c = Choice("#$pred name\n");
    c.ExtraArgs = "x w\"";
    c.Enterprises = {&a};
    const CommandLine cmd = BuildCommandLine(c);
    EXPECT_TRUE(cmd.Text.ends_with(" x w\" \"'00012,A B'\""));
    // The extra line's open quote swallows the quoted enterprise piece, so its double quotes
    // vanish and its inner blank splits '00012,A B' into two arguments.
    EXPECT_EQ(Args(cmd.Args.begin() + 3, cmd.Args.end()), (Args{"x", "w '00012,A", "B'"}));
}

TEST(CommandLine, EnterprisesOnlyWhenTheScriptWantsThem) {
    PredRecord a{"1", "A", 0, 0, 0, 0};
    RunChoice c = Choice("#$countpred\n");
    c.Enterprises = {&a};
    const CommandLine cmd = BuildCommandLine(c);
    // With #$countpred and no #$pred the last argument is 0 though one enterprise is chosen, and
    // the protocol lists no codes.
    EXPECT_EQ(cmd.Args.back(), "0");
    EXPECT_EQ(cmd.Protocol, "rep 0");
}
