/*
 * Tests IniFile as in-memory text. Reading matches section and key names without regard to letter
 * case, Cyrillic letters in code page 1251 included. Writing a key edits only its own line, and
 * the object can be loaded from and saved to a file. Names and values go through the _cp1251
 * literal so their bytes match what the file holds.
 */
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/ini/ini_file.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/support/temp_folder.h"

using namespace platform::literals;

using platform::IniFile;

TEST(IniFile, ReadsWithoutRegardToCase) {
    // "[Деф]" in 1251 with a key in capitals, LF ends, blanks around.
    const IniFile ini(std::string(
        "; comment\n"
        "[Def]\n"
        "  SPRPR =  C:\\data\\sprpr  \n"
        "Script=\r\n"
        "[Деф]\r\n"
        "Ключ=д\r\n"
        "[Other]\n"
        "Result=elsewhere"_cp1251));
    // Blanks around keys and values are dropped, and lines may end in either CR LF or LF, as the
    // Def/sprpr and Def/Script rows show.
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"def", "sprpr", "C:\\data\\sprpr"},
        {"DEF", "Script", ""},                  // present but empty
        {"Def", "Result", "default"},           // only in another section
        {"дЕФ"_cp1251.data(), "кЛЮЧ"_cp1251.data(), "д"_cp1251.data()},  // Cyrillic case
        {"Other", "RESULT", "elsewhere"},
        {"Missing", "SPRPR", "default"},
    };
    // Each read falls back to "default", so a missing section, or a key that only exists in
    // another section, returns it, while a key that is present but empty returns an empty string.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.value);
    }
}

TEST(IniFile, WritesOnlyTheKeysLine) {
    struct Case {
        const char* what;
        const char* before;
        const char* after;
    } cases[] = {
        {"new file", "", "[Def]\r\nScript=s\\\r\n"},
        {"replaces in place, keeps the rest", "; keep\n[DEF]\nsCRIPT = old \n\nx=1\r\n[B]\r\nScript=b\r\n",
         "; keep\n[DEF]\nScript=s\\\r\n\nx=1\r\n[B]\r\nScript=b\r\n"},
        {"adds after the section's last line", "[Def]\r\nSPRPR=a\r\n\r\n[B]\r\n",
         "[Def]\r\nSPRPR=a\r\nScript=s\\\r\n\r\n[B]\r\n"},
        {"adds the section at the end", "[B]\r\nk=v", "[B]\r\nk=v\r\n[Def]\r\nScript=s\\\r\n"},
        {"last line without its end", "[Def]\r\nScript=x", "[Def]\r\nScript=s\\\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini(c.before);
        ini.WriteString("Def", "Script", "s\\");
        EXPECT_EQ(ini.Bytes(), c.after);
        // Reading the key back in another letter case finds the written value.
        EXPECT_EQ(ini.ReadString("def", "script", ""), "s\\");
    }
}

TEST(IniFile, LoadAndSave) {
    testsupport::TempFolder t{"ini"};
    IniFile ini;
    // Load fails on a missing file and on a folder, and afterwards reads still fall back to the
    // default.
    EXPECT_FALSE(ini.Load(t / "none.ini"));
    EXPECT_FALSE(ini.Load(t.Path()));  // a folder
    EXPECT_EQ(ini.ReadString("Def", "SPRPR", "SPRPR"), "SPRPR");
    ini.WriteString("Def", "SPRPR", std::string("Спр"_cp1251));  // 1251 bytes stay bytes
    ini.WriteString("Def", "Script", ".");
    ASSERT_TRUE(ini.Save(t / "setting.ini"));
    std::ifstream in(t / "setting.ini", std::ios::binary);
    // The saved file holds exactly the written lines, with CR LF ends and the 1251 bytes
    // unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Def]\r\nSPRPR=Спр\r\nScript=.\r\n"_cp1251);
    IniFile again;
    ASSERT_TRUE(again.Load(t / "setting.ini"));
    EXPECT_EQ(again.ReadString("Def", "sprpr", ""), "Спр"_cp1251);
    // Save reports failure when the folder does not exist.
    EXPECT_FALSE(ini.Save(t / "no/such/folder/setting.ini"));
}
