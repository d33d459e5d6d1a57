#include "frontends/quickrun/script_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/locale/cp1251_literal.h"
#include "tests/support/temp_folder.h"

using namespace platform::literals;

// Whatever is named like a script is listed, without looking inside: empty
// files and folders too; the extension in any letter case.
TEST(ScriptList, EveryEntryNamedLikeAScript) {
    testsupport::TempFolder t;
    namespace fs = std::filesystem;
    std::ofstream(t / "b.script") << "Output('b')";
    std::ofstream(t / "A.SCRIPT") << "x";
    std::ofstream(t / "empty.script");
    fs::create_directory(t / "folder.Script");
    std::ofstream(t / "отчёт.script") << "x";  // in UTF-8
    std::ofstream(t / "notes.txt") << "x";
    std::ofstream(t / "b.script.bak") << "x";
    std::ofstream(t / "x.scripts") << "x";
    const std::vector<std::string> expected = {"A.SCRIPT", "b.script", "empty.script", "folder.Script",
                                               std::string("отчёт.script"_cp1251)};
    EXPECT_EQ(quickrun::ListScripts(t.Path()), expected);
    EXPECT_EQ(quickrun::ListScripts(t.Path() + "/"), expected);
    EXPECT_TRUE(quickrun::ListScripts(t / "missing").empty());
}
