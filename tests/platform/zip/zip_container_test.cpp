// Containers built in memory read back part for part: parts compressed in
// pieces must join into streams that reproduce them, also where matches
// reach back across a piece's start, and the checksums must cover the
// whole part.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/zip/package_zip.h"

namespace {

constexpr size_t kMiB = size_t(1) << 20;

// Text that repeats a long line, so that most matches lie far back.
std::string Repeating(size_t n) {
    std::string line;
    for (int i = 0; i < 200; ++i) line += "<c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 7) + "</v></c>";
    std::string s;
    while (s.size() < n) s += line;
    s.resize(n);
    return s;
}

std::string Noise(size_t n) {
    std::string s(n, '\0');
    uint64_t x = 88172645463325252ull;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x);
    }
    return s;
}

}  // namespace

TEST(ZipContainer, PartsReadBackAsTheyWereBuilt) {
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"empty.xml", ""},
        {"one.xml", "x"},
        {"zeros.bin", std::string(3, '\0')},
        {"piece.xml", Repeating(kMiB)},
        {"piece-and-one.xml", Repeating(kMiB + 1)},
        {"xl/worksheets/sheet1.xml", Repeating(3 * kMiB + kMiB / 2)},
        {"noise.bin", Noise(2 * kMiB + 123)},
        {"лист.xml", "<a/>"},  // a name in UTF-8
    };
    const std::string zip = platform::xlsx::BuildZip(parts);
    const platform::xlsx::PartMap back = platform::xlsx::ReadZip(zip);
    ASSERT_EQ(back.size(), parts.size());
    for (const auto& [name, data] : parts) {
        SCOPED_TRACE(name);
        auto it = back.find(name);
        ASSERT_NE(it, back.end());
        EXPECT_EQ(it->second.size(), data.size());
        EXPECT_TRUE(it->second == data);
    }
    // The repeating parts are compressed, the noise stays near its size.
    EXPECT_LT(zip.size(), 2 * kMiB + 123 + kMiB / 2);
}

TEST(ZipContainer, SmallBooksAndEmptyContainers) {
    EXPECT_TRUE(platform::xlsx::ReadZip(platform::xlsx::BuildZip({})).empty());
    const auto back = platform::xlsx::ReadZip(platform::xlsx::BuildZip({{"a.txt", "x"}, {"b/c.txt", "yz"}}));
    EXPECT_EQ(back, (platform::xlsx::PartMap{{"a.txt", "x"}, {"b/c.txt", "yz"}}));
}
