#include "engine/values/type_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string NameNo(int i) {
    // Short names and long ones, as the kept texts of both must stay put.
    return "Object[Kept" + std::to_string(i) + "].<" + std::string(i % 40, 'm') + ">";
}

// Names are kept in segments; one read back must stay where it was and
// equal to what was kept while many more are kept after it.
TEST(TypeNames, ManyNamesReadBackAsKept) {
    constexpr int kCount = 5000;
    std::vector<TypeNameText> kept;
    std::vector<const std::string*> readBack;
    for (int i = 0; i < kCount; ++i) {
        kept.emplace_back(NameNo(i));
        readBack.push_back(&kept.back().str());
    }
    for (int i = 0; i < kCount; ++i) {
        const std::string name = NameNo(i);
        ASSERT_EQ(kept[i].str(), name);
        ASSERT_EQ(&kept[i].str(), readBack[i]) << name;
        ASSERT_EQ(TypeNameText(name), kept[i]) << name;  // asked again: the same name
    }
    EXPECT_FALSE(kept[1] == kept[2]);
    EXPECT_TRUE(TypeNameText().empty());
    EXPECT_EQ(TypeNameText(std::string()), TypeNameText());
}

}  // namespace
