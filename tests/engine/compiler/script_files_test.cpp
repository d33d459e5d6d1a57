/*
 * Checks what CFuncVar::Create produces: the saved bytes of an empty script against a fixed
 * 23-byte sequence, and, for each data script, its listing and a save/load round trip. Listings
 * are written into a TempFolder and read back with ReadFile, so the file output is compared both
 * with Listing() and with the stored .lst file. A reloaded script must render the same way, hold
 * an equal Pool, give the same listing and save to the same bytes as the file it came from.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/compiler/func_var.h"
#include "engine/errors/script_error.h"
#include "tests/engine/compiler/compiler_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// PROJECT_SOURCE_DIR must expand to a string literal so the adjacent literals join at compile
// time; the trailing slash lets a bare name be appended.
const std::string kData = PROJECT_SOURCE_DIR "/tests/engine/compiler/data/";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // EXPECT rather than ASSERT: a missing file only records a failure and yields an empty string,
    // which then fails the caller's comparison. Binary mode keeps the "\r\n" pairs the listings
    // contain.
    EXPECT_TRUE(in.good()) << path;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using testsupport::TempFolder;

TEST(ScriptFiles, EmptyScriptIsTwentyThreeBytes) {
    auto script = CFuncVar::Create("empty", "");
    // The length 23 must be given because the literal holds zero bytes, where a plain const char*
    // constructor would stop. Splitting the literal into pieces keeps each hex escape from
    // swallowing the characters that follow it.
    const std::string expected(
        "sBD\x02"
        "\x01\x00\x00\x00" "\x00\x00\x00\x00" "\x01\x00\x00\x00"
        "\x01\x01"
        "\xFF"
        "\x13\x00\x00\x00",
        23);
    EXPECT_EQ(script->SaveToBytes(), expected);
}

// Each data/<name>.script has its listing in data/<name>.lst. With
// UPDATE_GOLDEN set in the environment the listings are rewritten.
class GoldenScripts : public testing::TestWithParam<const char*> {};

TEST_P(GoldenScripts, ListingMatchesAndFilesRoundTrip) {
    const std::string name = GetParam();
    WarningCapture capture;
    auto script = CFuncVar::Create(name, ReadFile(kData + name + ".script"));
    EXPECT_TRUE(capture.lines.empty());

    TempFolder dir;
    script->WriteListing(dir.File("listing"));
    const std::string listing = ReadFile(dir.File("listing"));
    EXPECT_EQ(listing, script->Listing());
    // With UPDATE_GOLDEN set, the .lst file is rewritten before the next line reads it, so that
    // comparison cannot fail. The temporary ofstream is closed at the end of this statement,
    // before ReadFile reopens the file.
    if (std::getenv("UPDATE_GOLDEN")) std::ofstream(kData + name + ".lst", std::ios::binary) << listing;
    EXPECT_EQ(listing, ReadFile(kData + name + ".lst"));

    script->SaveToFile(dir.File("compiled"));
    auto loaded = CFuncVar::CreateFromFile(name, dir.File("compiled"));
    EXPECT_EQ(Render(*loaded), Render(*script));
    EXPECT_EQ(loaded->Pool, script->Pool);
    EXPECT_EQ(loaded->Listing(), listing);
    // Saving the reloaded script must give exactly the bytes the original wrote, so a load
    // followed by a save changes nothing.
    EXPECT_EQ(loaded->SaveToBytes(), ReadFile(dir.File("compiled")));
}

INSTANTIATE_TEST_SUITE_P(Data, GoldenScripts, testing::Values("if_block", "loops"));

TEST(ScriptFiles, ListingOfABlockInsideACondition) {
    auto script = CFuncVar::Create("", "x = 1; if x then { y = 2; }");
    EXPECT_EQ(script->Listing(), "x=1;\r\nif x then {y=2;\r\n  }HALT");
}

}  // namespace
