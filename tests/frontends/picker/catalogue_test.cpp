/*
 * Tests ScriptCatalogue::Build and ReadHeaderFile on a temporary folder. The fixture fills the
 * folder with script files in several letter cases, an empty one, files without the extension, a
 * folder and a dangling link named like scripts. Each test then checks which entries Build keeps,
 * their order, the header positions read and the errors recorded.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/picker/script_catalogue.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/support/temp_folder.h"
#include "tests/support/file_bytes.h"

using namespace platform::literals;

using namespace picker;
namespace fs = std::filesystem;

namespace {

// Reduces the catalogue to its entry names in the order Entries gives them, so a test compares a
// whole listing at once.
std::vector<std::string> Names(const ScriptCatalogue& c) {
    std::vector<std::string> names;
    for (const CatalogueEntry& e : c.Entries()) names.push_back(e.Name);
    return names;
}

// A folder with scripts of every kind the listing meets.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFileBytes(t / "b.script", "#$year\n");
        WriteFileBytes(t / "A.SCRIPT", "#$mes\n");
        WriteFileBytes(t / "c.Script", std::string("#:Описание ABC\n"_cp1251));
        WriteFileBytes(t / "empty.script", "");
        WriteFileBytes(t / "note.txt", "#$year\n");
        WriteFileBytes(t / "script", "#$year\n");
        fs::create_directory(t / "folder.script");
        WriteFileBytes(t / "folder.script/x", "data");
        // A link to a name that does not exist, so the listing meets an entry with the extension
        // that cannot be read as a file.
        fs::create_symlink(t / "missing", t / "dangling.script");
    }
    testsupport::TempFolder t{"picker_catalogue"};
};

}  // namespace

TEST_F(Catalogue, RegularNonEmptyScriptFilesInNameOrderAnyCase) {
    // The same folder given bare, with a slash and with a backslash must list alike, so a trailing
    // separator of either kind is accepted.
    for (const std::string& dir : {t.Path(), t.Path() + "/", t.Path() + "\\"}) {
        SCOPED_TRACE(dir);
        ScriptCatalogue c;
        c.Build(dir);
        EXPECT_EQ(Names(c), (std::vector<std::string>{"A", "b", "c"}));
        EXPECT_TRUE(c.Errors().empty());
        ASSERT_NE(c.Find("A"), nullptr);
        EXPECT_EQ(c.Find("A")->MesPos, 2);
        EXPECT_EQ(c.Find("b")->YearPos, 2);
        EXPECT_EQ(c.Find("c")->Description, "Описание abc\r\n"_cp1251);
        EXPECT_EQ(c.Find("a"), nullptr);
    }
}

TEST_F(Catalogue, DotIsTheCurrentFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(t.Path());
    ScriptCatalogue c;
    c.Build(".");
    ScriptCatalogue empty;
    // An empty folder name must list the same as the dot, which is why the current folder is
    // changed before both builds and restored only after them.
    empty.Build("");
    fs::current_path(before);
    EXPECT_EQ(Names(c), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(Names(empty), Names(c));
}

TEST_F(Catalogue, CyrillicNamesAreCp1251AndFolderCaseIsResolved) {
    fs::create_directory(t / "Scripts");
    WriteFileBytes(t / "Scripts/Отчёт.script", "#$kv\n");
    ScriptCatalogue c;
    // The folder is created as Scripts but asked for as SCRIPTS with backslashes, so Build must
    // match the folder name without regard to case.
    c.Build(t.Path() + "\\SCRIPTS\\");
    EXPECT_EQ(Names(c), (std::vector<std::string>{std::string("Отчёт"_cp1251)}));
}

TEST_F(Catalogue, AnUnreadableScriptIsReportedAndSkipped) {
    ScriptCatalogue c;
    // The reader fails only for b.script and otherwise falls back to ReadHeaderFile, so exactly
    // one error is expected and it must name that file.
    c.Build(t.Path(), [](const std::string& path) -> std::optional<TScript> {
        if (path.ends_with("b.script")) return std::nullopt;
        return ReadHeaderFile(path);
    });
    EXPECT_EQ(Names(c), (std::vector<std::string>{"A", "c"}));
    ASSERT_EQ(c.Errors().size(), 1u);
    EXPECT_NE(c.Errors()[0].find("b.script"), std::string::npos);
}

TEST_F(Catalogue, MissingFolderGivesAnEmptyList) {
    ScriptCatalogue c;
    c.Build(t / "nowhere");
    EXPECT_TRUE(c.Entries().empty());
    EXPECT_TRUE(c.Errors().empty());
}

TEST(HeaderFile, ReadsOnlyTheHeaderAndFailsForMissingFiles) {
    testsupport::TempFolder t{"picker_header"};
    // The print line between the markers ends the header, which is why the #$kv after it leaves
    // KvPos at 0.
    WriteFileBytes(t / "x.script", "#$mes\r\n#$year\r\nprint 1\r\n#$kv\r\n");
    const auto s = ReadHeaderFile(t / "x.script");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->MesPos, 2);
    EXPECT_EQ(s->YearPos, 3);
    EXPECT_EQ(s->KvPos, 0);
    EXPECT_FALSE(ReadHeaderFile(t / "none.script"));
}
