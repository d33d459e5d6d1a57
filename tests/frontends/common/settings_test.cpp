#include "frontends/common/settings.h"

#include <gtest/gtest.h>

#include "platform/locale/cp1251_literal.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

using namespace platform::literals;
using frontends::LoadSettings;
using frontends::SaveSettings;

namespace {

std::string Utf16(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

}  // namespace

// The file's bytes tell 1251 from UTF-8; a file that is neither, or that
// holds characters 1251 lacks, is named in a message and the defaults hold.
TEST(Settings, ReadIn1251OrUtf8) {
    testsupport::TempFolder t;
    const std::string ini = t / "setting.ini";
    const std::string scripts{"Скрипты"_cp1251};
    struct Case {
        const char* what;
        std::string bytes;
        std::string scriptDir;
        std::string problem;  // the start of the message; empty for none
    } cases[] = {
        {"1251", "[Def]\r\nScript=" + scripts + "\r\n", scripts, ""},
        {"UTF-8", "[Def]\r\nScript=Скрипты\r\n", scripts, ""},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[Def]\r\nScript=abc\r\n", "abc", ""},
        {"UTF-16", Utf16("[Def]\r\nScript=abc\r\n"), ".",
         std::string("Файл настроек "_cp1251) + ini + std::string(" не прочитан: он не в кодировке 1251 и не в UTF-8"_cp1251)},
        {"UTF-8 beyond 1251", "[Def]\r\nScript=漢字\r\n", ".",
         std::string("Файл настроек "_cp1251) + ini + std::string(" не прочитан: в нём есть знаки"_cp1251)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(ini, c.bytes);
        std::string problem;
        EXPECT_EQ(LoadSettings(ini, &problem).ScriptDir, c.scriptDir);
        EXPECT_TRUE(problem.starts_with(c.problem)) << problem;
        EXPECT_EQ(problem.empty(), c.problem.empty());
    }
}

// Saving keeps the file's encoding and the rest of its lines.
TEST(Settings, SavedInTheEncodingOfTheFile) {
    testsupport::TempFolder t;
    const std::string ini = t / "setting.ini";
    WriteFileBytes(ini, "\xEF\xBB\xBF[Other]\r\nName=Имя\r\n[Def]\r\nScript=Скрипты\r\n");
    frontends::Settings s = LoadSettings(ini);
    s.ResultDir = std::string("Итоги"_cp1251);
    ASSERT_TRUE(SaveSettings(ini, s));
    EXPECT_EQ(ReadFileBytes(ini),
              "\xEF\xBB\xBF[Other]\r\nName=Имя\r\n[Def]\r\nScript=Скрипты\r\nSPRPR=SPRPR\r\nResult=Итоги\r\n");
    WriteFileBytes(ini, Utf16("[Def]\r\n"));
    EXPECT_FALSE(SaveSettings(ini, s));  // what it would keep cannot be read
}
