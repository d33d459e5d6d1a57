// The sort against the neighbour-swapping sort it replaces, on shuffled
// children with repeated names, empty slots and groups.
#include <gtest/gtest.h>

#include <random>

#include "tree_test_util.h"

using namespace treetest;

namespace {

// The order the sort must keep: passes of neighbour swaps, pairs with an
// empty slot left alone.
void BubbleSort(std::vector<TreeClass*>& items, const TreeCompare& compare) {
    const size_t n = items.size();
    for (size_t pass = 1; pass < n; ++pass)
        for (size_t i = 0; i + pass < n; ++i) {
            TreeClass*& a = items[i];
            TreeClass*& b = items[i + 1];
            if (!a || !b) continue;
            if (compare ? compare(a, b) : NameBytesGreater(a->Name, b->Name)) std::swap(a, b);
        }
}

bool IsLeaf(const TreeClass* node) { return dynamic_cast<const TTreeFile*>(node) != nullptr; }

// Only leaves move, as the enterprise tree sorts them; groups stay.
bool LeavesByName(TreeClass* a, TreeClass* b) { return IsLeaf(a) && IsLeaf(b) && NameBytesGreater(a->Name, b->Name); }

}  // namespace

TEST(TreeSort, SameOrderAsNeighbourSwapsOnShuffledChildren) {
    // Names with repeats, Cyrillic bytes, prefixes and an empty name.
    const std::vector<std::string> names = {"b", "a", "ab", "\xC0", "\xE0", "\xA8", "\xB8", "", "B", "a", "b", "1"};
    std::mt19937 random(15);
    for (int round = 0; round < 40; ++round) {
        auto group = MakeGroup("g");
        const int n = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < n; ++i) {
            const unsigned pick = random() % 16;
            if (pick == 12)
                group->Add(nullptr);
            else if (pick == 13)
                group->Add(new TTreeDir(group.get(), names[random() % names.size()]));
            else
                group->Add(new TTreeFile(group.get(), names[random() % names.size()]));
        }
        const std::vector<TreeClass*> original = group->Items;

        std::vector<TreeClass*> expected = original;
        BubbleSort(expected, nullptr);
        group->Sort();
        EXPECT_EQ(group->Items, expected) << "by name, round " << round;

        group->Items = original;
        expected = original;
        BubbleSort(expected, LeavesByName);
        group->Sort(LeavesByName, [](const TreeClass* node) { return !IsLeaf(node); });
        EXPECT_EQ(group->Items, expected) << "leaves only, round " << round;
        EXPECT_EQ(group->Count, original.size());
    }
}
