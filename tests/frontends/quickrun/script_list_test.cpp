#include "frontends/quickrun/script_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

// Whatever is named like a script is listed, without looking inside: empty
// files and folders too; the extension in any letter case.
TEST(ScriptList, EveryEntryNamedLikeAScript) {
    testsupport::TempFolder t;
    namespace fs = std::filesystem;
    std::ofstream(t / "b.script") << "Output('b')";
    std::ofstream(t / "A.SCRIPT") << "x";
    std::ofstream(t / "empty.script");
    fs::create_directory(t / "folder.Script");
    std::ofstream(t / "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.script") << "x";  // "отчёт" in UTF-8
    std::ofstream(t / "notes.txt") << "x";
    std::ofstream(t / "b.script.bak") << "x";
    std::ofstream(t / "x.scripts") << "x";
    const std::vector<std::string> expected = {"A.SCRIPT", "b.script", "empty.script", "folder.Script",
                                               "\xEE\xF2\xF7\xB8\xF2.script"};
    EXPECT_EQ(quickrun::ListScripts(t.Path()), expected);
    EXPECT_EQ(quickrun::ListScripts(t.Path() + "/"), expected);
    EXPECT_TRUE(quickrun::ListScripts(t / "missing").empty());
}
