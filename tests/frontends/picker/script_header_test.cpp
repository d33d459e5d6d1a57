/*
 * Checks how a script's header lines are parsed and how its enterprise field list becomes column
 * labels. Each table case is converted to code page 1251, parsed by ParseScriptHeader, and every
 * field of the resulting TScript is compared. The second test fills a TScript by hand and checks
 * the labels PlaceColumns gives.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/picker/script_header.h"
#include "tests/support/code_pages.h"

using namespace picker;

namespace {

// One header text and what parsing should make of it; the four ints are the places expected for
// month, year, kv and countpred, zero when that word is absent.
struct HeaderCase {
    const char* what;
    const char* text;
    int mes, year, kv, count;
    bool pred;
    const char* fields;
    bool excel, message, script;
    // Written here in UTF-8 and converted to 1251 before the comparison, like the text.
    const char* description;  // UTF-8
};

// Places start at 2, and each first mention of year, mes, kv or countpred takes the next one,
// while pred takes none. In the first case year gets 2, pred gets nothing and mes gets 3.
const HeaderCase kHeaders[] = {
    {"year, enterprises and month in that order", "#$year\r\n#$pred wd name\r\n#$mes\r\n",
     3, 2, 0, 0, true, "wd name", false, false, false, ""},
    {"capital word after a blank", "#$ MES\n", 2, 0, 0, 0, false, "", false, false, false, ""},
    {"a repeated word takes no place", "#$mes\n#$mes\n#$kv\n#$countpred\n#$year\n",
     2, 5, 3, 4, false, "", false, false, false, ""},
    {"pred with no blank loses five characters", "#$predwd\n", 0, 0, 0, 0, true, "d", false, false, false, ""},
    {"pred alone", "#$pred\n", 0, 0, 0, 0, true, "", false, false, false, ""},
    {"unknown words are ignored", "#$month\n#>word\n#$year\n", 0, 2, 0, 0, false, "", false, false, false, ""},
    {"options", "#>Excel\n#> message \n#>SCRIPT\n", 0, 0, 0, 0, false, "", true, true, true, ""},
    {"descriptions", "#: Отчёт ABC \n#:-\n#:\n#:x\n", 0, 0, 0, 0, false, "", false, false, false,
     "Отчёт abc\r\n\r\nx\r\n"},
    {"other comments are skipped", "# note\n#!x\n#$kv\n", 0, 0, 2, 0, false, "", false, false, false, ""},
    {"a blank line ends the header", "#$mes\n\n#$year\n", 2, 0, 0, 0, false, "", false, false, false, ""},
    {"a line of blanks ends it too", "#$mes\n \t \n#$year\n", 2, 0, 0, 0, false, "", false, false, false, ""},
    {"code ends the header", "#$mes\nx = 1\n#$year\n", 2, 0, 0, 0, false, "", false, false, false, ""},
    {"#$ alone ends the header", "#$mes\n#$\n#$year\n", 2, 0, 0, 0, false, "", false, false, false, ""},
    {"#> alone ends the header", "#>\n#>excel\n", 0, 0, 0, 0, false, "", false, false, false, ""},
    {"leading blanks before #", "   #$year\n", 0, 2, 0, 0, false, "", false, false, false, ""},
    {"no newline at the end", "#$kv", 0, 0, 2, 0, false, "", false, false, false, ""},
    {"empty text", "", 0, 0, 0, 0, false, "", false, false, false, ""},
};

}  // namespace

TEST(ScriptHeader, Table) {
    for (const HeaderCase& c : kHeaders) {
        SCOPED_TRACE(c.what);
        // The parser reads 1251 bytes, so the Cyrillic descriptions must be converted before
        // parsing.
        const TScript s = ParseScriptHeader(testsupport::Cp1251(c.text));
        EXPECT_EQ(s.MesPos, c.mes);
        EXPECT_EQ(s.YearPos, c.year);
        EXPECT_EQ(s.KvPos, c.kv);
        EXPECT_EQ(s.CountPredPos, c.count);
        EXPECT_EQ(s.HasPred, c.pred);
        EXPECT_EQ(s.PredFields, c.fields);
        EXPECT_EQ(s.AllowExcel, c.excel);
        EXPECT_EQ(s.AllowMessage, c.message);
        EXPECT_EQ(s.AllowScript, c.script);
        EXPECT_EQ(s.Description, testsupport::Cp1251(c.description));
    }
}

TEST(ScriptHeader, ColumnPlaces) {
    // The label for a column that the fields never mention.
    const std::string X = kNoColumn;
    struct Case {
        const char* fields;
        // Expected labels in the order WD, GOS, REGION, FS, Name; each mentioned word gets its
        // index among the mentions, so "name fs region gos wd" gives WD 4 and Name 0.
        std::vector<std::string> wd_gos_region_fs_name;
    } cases[] = {
        {"wd name", {"0", X, X, X, "1"}},
        {"wdgosregionfsname", {"0", "1", "2", "3", "4"}},
        {"name fs region gos wd", {"4", "3", "2", "1", "0"}},
        {"wd,gos", {"0", X, X, X, X}},          // stops at the comma
        {"wd name wd", {"2", X, X, X, "1"}},    // the last mention wins
        {"d", {X, X, X, X, X}},
        {"", {X, X, X, X, X}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        TScript s;
        // PlaceColumns uses PredFields only when this is set; otherwise every label stays X.
        s.HasPred = true;
        s.PredFields = c.fields;
        const ColumnLabels l = PlaceColumns(s);
        EXPECT_EQ((std::vector<std::string>{l.WD, l.GOS, l.REGION, l.FS, l.Name}), c.wd_gos_region_fs_name);
    }
    TScript none;
    none.PredFields = "wd";  // ignored without HasPred
    EXPECT_EQ(PlaceColumns(none).WD, X);
}
