/*
 * Checks that BuildCommand turns a RunChoice into shown text and an argument list in one order:
 * the script path, the result folder, the script folder, the split extra line, then each
 * enterprise as EKOD,WD,KOD_OKRUG. A folder without a trailing separator gains a slash, and one
 * ending in either separator stays as it is.
 */
#include "frontends/quickrun/command.h"

#include <gtest/gtest.h>

using namespace quickrun;

namespace {

TRec Enterprise(const std::string& ekod, uint8_t wd, uint16_t okrug) {
    TRec r;
    r.EKOD = ekod;
    r.WD = wd;
    r.KOD_OKRUG = okrug;
    return r;
}

}  // namespace

TEST(QuickrunCommand, PiecesInOrder) {
    // b holds the top uint8_t WD and a zero district, and both are expected as plain decimals.
    const TRec a = Enterprise("00001", 1, 1101), b = Enterprise("12345", 255, 0);
    struct Case {
        const char* what;
        std::string scriptDir, extra;
        bool withoutList;
        std::vector<const TRec*> enterprises;
        std::string text;
        std::vector<std::string> args;  // after the program
    } cases[] = {
        {"enterprises in the order collected, empty references skipped", "/s", "", false, {&b, nullptr, &a},
         "script.exe \"/s/r.script\" \"/res/\" \"/s/\" \"12345,255,0\" \"00001,1,1101\"",
         {"/s/r.script", "/res/", "/s/", "12345,255,0", "00001,1,1101"}},
        {"without the list no enterprise goes", "/s/", "", true, {&a},
         "script.exe \"/s/r.script\" \"/res/\" \"/s/\"", {"/s/r.script", "/res/", "/s/"}},
        {"a prefix setting is used as it is", "C:\\s\\", "", true, {},
         "script.exe \"C:\\s\\r.script\" \"/res/\" \"C:\\s\\\"", {"C:\\s\\r.script", "/res/", "C:\\s\\"}},
        {"the extra line trimmed in the text, split into arguments", "/s", "  2024 \"a b\" 'q'\t", false, {&a},
         "script.exe \"/s/r.script\" \"/res/\" \"/s/\" 2024 \"a b\" 'q' \"00001,1,1101\"",
         {"/s/r.script", "/res/", "/s/", "2024", "a b", "'q'", "00001,1,1101"}},
        {"a blank extra line adds nothing", "/s", " \t ", true, {},
         "script.exe \"/s/r.script\" \"/res/\" \"/s/\"", {"/s/r.script", "/res/", "/s/"}},
    };
    for (const Case& c : cases) {
        RunChoice choice;
        choice.ScriptDir = c.scriptDir;
        choice.ResultDir = "/res";
        choice.Entry = "r.script";
        choice.ExtraArgs = c.extra;
        choice.WithoutList = c.withoutList;
        choice.Enterprises = c.enterprises;
        // The first ChildCommand string is what Text starts with. The second becomes Args[0],
        // which the expected lists leave out, so it is prepended below.
        const ChildCommand cmd = BuildCommand(ChildCommand("script.exe", "/opt/bin/script"), choice);
        EXPECT_EQ(cmd.Text, c.text) << c.what;
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "/opt/bin/script");
        EXPECT_EQ(cmd.Args, args) << c.what;
    }
}
