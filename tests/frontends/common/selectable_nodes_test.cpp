/*
 * Exercises the selectable nodes on the SelectableTree fixture, shaped G1[S1[a,b],S2[c]],
 * G2[S3[d],r1,r2], with radio top groups and check groups below. A click at an x offset inside a
 * node toggles either its mark or its expander. A set mark spreads up to its ancestors and clears
 * its radio siblings, and with PropagateDown it also spreads down. The state is then read back
 * through CollectData, the text form, the tree file, clones and the packed NodeState.
 */
#include "frontends/common/selectable_nodes.h"

#include <gtest/gtest.h>

#include "foundation/tree/tree_file.h"
#include "selectable_tree_fixture.h"

using Texts = std::vector<std::string>;

// Ticking r1 sets G2 and clears its radio sibling G1. Ticking a then sets S1 and G1 and clears G2,
// yet r1 under G2 keeps its value.
TEST(SelectableClicks, CheckLeafSetsItsAncestorsAndClearsRadioSiblings) {
    SelectableTree t;
    t.node["r1"]->ClickAt(0, 0);
    EXPECT_EQ(t.Values({"G1", "G2", "r1"}), "G1=0 G2=1 r1=1");
    t.node["a"]->ClickAt(3, 0);
    EXPECT_EQ(t.AllValues(), "G1=1 S1=1 a=1 b=0 S2=0 c=0 G2=0 S3=0 d=0 r1=1 r2=0");
    t.node["a"]->ClickAt(3, 0);  // unticking leaves the groups above as they are
    EXPECT_EQ(t.AllValues(), "G1=1 S1=1 a=0 b=0 S2=0 c=0 G2=0 S3=0 d=0 r1=1 r2=0");
    // x=15 lies just past the mark's zone, which runs from -2 to 14.
    t.node["b"]->ClickAt(15, 0);  // right of the mark: nothing
    EXPECT_EQ(t.ValueOf("b"), 0);
}

TEST(SelectableClicks, RadioLeaves) {
    SelectableTree t;
    t.node["r1"]->ClickAt(0, 0);
    t.node["r1"]->ClickAt(0, 0);
    EXPECT_EQ(t.Values({"r1", "r2", "G2"}), "r1=1 r2=0 G2=1");
    t.node["r2"]->ClickAt(0, 0);
    EXPECT_EQ(t.Values({"r1", "r2", "G2"}), "r1=0 r2=1 G2=1");
}

TEST(SelectableClicks, ExpanderZoneOpensWithoutTouchingMarks) {
    // Offsets -13 to -3 hit the expander left of the mark and only toggle Expanded. Offsets -2 to
    // 14 tick the mark, and -14 and 15 hit neither.
    struct Case {
        int32_t dx;
        bool expanded;
        uint8_t value;
    } cases[] = {{-14, true, 0}, {-13, true, 0}, {-3, true, 0}, {-2, false, 1}, {14, false, 1}, {15, false, 0}};
    for (const Case& c : cases) {
        SelectableTree t;
        t.node["S1"]->ClickAt(c.dx, 0);
        EXPECT_EQ(t.Group("S1").Expanded, c.expanded) << c.dx;
        EXPECT_EQ(t.ValueOf("S1"), c.value) << c.dx;
    }
    SelectableTree t;
    EXPECT_FALSE(t.node["S1"]->IsExpanderHit(-14));
    EXPECT_TRUE(t.node["S1"]->IsExpanderHit(-13));
    // A leaf has no expander, even at an offset that would hit one on a group.
    EXPECT_FALSE(t.node["a"]->IsExpanderHit(-13));
}

// Ticking G2 ticks S3 and d below it, leaves r1 and r2 as they were, and clears G1. With
// PropagateDown off, only the ancestors follow.
TEST(SelectablePropagation, TickingAGroupWithAndWithoutPropagateDown) {
    {
        SelectableTree t;
        t.node["r1"]->ClickAt(0, 0);
        t.node["G2"]->SetState(MakeNodeState({0}));  // r1 stays set under a clear group
        t.node["G2"]->ClickAt(0, 0);
        EXPECT_EQ(t.Values({"G2", "S3", "d", "r1", "r2", "G1"}), "G2=1 S3=1 d=1 r1=1 r2=0 G1=0");
    }
    {
        SelectableTree t;
        PropagateDown = false;
        t.node["S1"]->ClickAt(0, 0);
        EXPECT_EQ(t.AllValues(), "G1=1 S1=1 a=0 b=0 S2=0 c=0 G2=0 S3=0 d=0 r1=0 r2=0");
    }
    {
        SelectableTree t;  // ticked from the top, every check group and leaf below follows
        t.node["G1"]->ClickAt(0, 0);
        EXPECT_EQ(t.AllValues(), "G1=1 S1=1 a=1 b=1 S2=1 c=1 G2=0 S3=0 d=0 r1=0 r2=0");
        t.node["S1"]->ClickAt(0, 0);  // unticking the group leaves its children ticked
        EXPECT_EQ(t.Values({"G1", "S1", "a", "b"}), "G1=1 S1=0 a=1 b=1");
    }
}

// Clearing reaches direct children only, so d under S3 stays set. Setting with PropagateDown on
// continues to the leaves. With it off, a and b stay clear under a set S1.
TEST(SelectablePropagation, SetChildrenStateTouchesDirectChildrenOnly) {
    SelectableTree t;
    t.node["G2"]->ClickAt(0, 0);
    t.node["r1"]->ClickAt(0, 0);
    ASSERT_EQ(t.Values({"S3", "d", "r1", "r2"}), "S3=1 d=1 r1=1 r2=0");
    SetChildrenState(t.Group("G2"), 0);
    EXPECT_EQ(t.Values({"G2", "S3", "d", "r1", "r2"}), "G2=1 S3=0 d=1 r1=0 r2=0");
    SetChildrenState(t.Group("G1"), 1);
    EXPECT_EQ(t.Values({"S1", "a", "b", "S2", "c"}), "S1=1 a=1 b=1 S2=1 c=1");
    SetChildrenState(t.Group("S1"), 0);
    PropagateDown = false;
    SetChildrenState(t.Group("G1"), 1);
    EXPECT_EQ(t.Values({"S1", "a", "b", "S2", "c"}), "S1=1 a=0 b=0 S2=1 c=1");
}

// CollectData refills out on each call with the data pointers of ticked leaves below the one set
// top group. Ticking S2 brings in c as well, and ticking d moves the set group to G2, which drops
// a, b and c.
TEST(SelectableCollect, OnlyTickedLeavesUnderTheSetGroup) {
    SelectableTree t;
    VPArray out;
    t.tree->CollectData(out);
    EXPECT_TRUE(out.empty());
    t.node["a"]->ClickAt(0, 0);  // one enterprise ticked: its sub-group is set, the rest is not sent
    t.tree->CollectData(out);
    EXPECT_EQ(out, (VPArray{&t.data["a"]}));
    t.node["S2"]->ClickAt(0, 0);
    t.node["b"]->ClickAt(0, 0);
    t.tree->CollectData(out);
    EXPECT_EQ(out, (VPArray{&t.data["a"], &t.data["b"], &t.data["c"]}));
    t.node["d"]->ClickAt(0, 0);  // the other top group is set now, G1 cleared
    t.tree->CollectData(out);
    EXPECT_EQ(out, (VPArray{&t.data["d"]}));

    // Plain leaves and plain groups below a set group count as ticked.
    auto* plain = new TTreeDir(nullptr, "p");
    // The plain TTreeDir and TTreeFile carry no mark, so their data pointers x and y are collected
    // after d.
    int x = 0, y = 0;
    t.tree->Add(plain, "G2", nullptr);
    t.tree->Add(new TTreeFile(nullptr, "x"), "G2\\p", &x);
    t.tree->Add(new TTreeFile(nullptr, "y"), "G2", &y);
    t.tree->CollectData(out);
    EXPECT_EQ(out, (VPArray{&t.data["d"], &x, &y}));
}

// The text form is the name followed, in parentheses, by # for check or * for radio and t or f for
// the value.
TEST(SelectableText, MarksInTheTextFormAndBack) {
    SelectableTree t;
    t.node["a"]->ClickAt(0, 0);
    struct Case {
        const char* node;
        const char* text;
    } cases[] = {{"a", "a(#t)"}, {"b", "b(#f)"}, {"S1", "S1(#t)"}, {"r1", "r1(*f)"}};
    for (const Case& c : cases) {
        std::string text;
        t.node[c.node]->GetText(0, "", text);
        EXPECT_EQ(text, c.text);
    }
    TreeClass* plain = NewSysNode(kPlainNode, false, "p", 1);
    std::string text;
    plain->GetText(0, "", text);
    EXPECT_EQ(text, "p");

    // Parsing accepts a missing closing parenthesis. An unknown mark renames the node but leaves
    // it plain with its value, and text without parentheses leaves the name unchanged.
    struct Back {
        const char* text;
        const char* name;
        uint8_t kind, value;
    } backs[] = {{"N(#t)", "N", kCheckNode, 1}, {"N(*f)", "N", kRadioNode, 0}, {"N(*t", "N", kRadioNode, 1},
                 {"M(x)", "M", kPlainNode, 1},  {"no mark", "p", kPlainNode, 1}};
    for (const Back& b : backs) {
        auto* n = static_cast<TTreeSys*>(NewSysNode(kPlainNode, false, "p", 1));
        n->SetText("", "", b.text);
        EXPECT_EQ(n->Name, b.name) << b.text;
        EXPECT_EQ(n->Kind, b.kind) << b.text;
        EXPECT_EQ(n->Value, b.value) << b.text;
        delete n;
    }
    // With MarksInText off, GetText gives the bare name and SetText does not rename the node.
    TreeForm().MarksInText = false;  // the earlier form: the name alone, both ways
    t.node["a"]->GetText(0, "", text);
    EXPECT_EQ(text, "a");
    plain->SetText("", "", "q(#t)");
    EXPECT_EQ(plain->Name, "p");
    delete plain;
}

// The loaded copy's shape carries every node's mark and value, so kinds and values survive the
// round trip through the file.
TEST(SelectableText, SavedAndLoadedThroughTheTreeFile) {
    SelectableTree t;
    t.node["a"]->ClickAt(0, 0);
    treetest::TempFolder dir;
    const std::string path = dir.Path() + "/marks.txt";
    SaveTree(*t.tree, path, 0, false);
    auto copy = treetest::MakeTree("copy");
    LoadTree(*copy, path, 0, false);
    EXPECT_EQ(treetest::Shape(*copy), "G1(*t)[S1(#t)[a(#t),b(#f)],S2(#f)[c(#f)]],G2(*f)[S3(#f)[d(#f)],r1(*f),r2(*f)]");
}

// CloneTo(nullptr) yields an unattached node of the same class with the same name, kind and value.
// A cloned group also counts its two children.
TEST(SelectableState, CloneKeepsValueAndKind) {
    SelectableTree t;
    t.node["a"]->ClickAt(0, 0);
    auto* leaf = static_cast<TTreeSys*>(t.node["a"]->CloneTo(nullptr));
    EXPECT_EQ(leaf->ClassName(), "TTreeSys");
    EXPECT_EQ(leaf->Name, "a");
    EXPECT_EQ(leaf->Value, 1);
    EXPECT_EQ(leaf->Kind, kCheckNode);
    delete leaf;
    auto* group = static_cast<TTreeDirSys*>(t.node["G1"]->CloneTo(nullptr));
    EXPECT_EQ(group->Value, 1);
    EXPECT_EQ(group->Kind, kRadioNode);
    EXPECT_EQ(group->Count, 2u);
    group->ClearItems();
    delete group;
}

// This eight-byte state leaves a unticked.
TEST(SelectableState, SkipAndCounters) {
    SelectableTree t;
    NodeState skip = MakeNodeState({1, 2, 1, 0, 0, 0, 0, 1});
    t.node["a"]->SetState(skip);
    EXPECT_EQ(t.ValueOf("a"), 0);

    auto* counter = static_cast<TTreeSys*>(NewSysNode(kCounterNode, false, "n", 0));
    // Without a tree, the counter has nothing to measure its text on. Inside the tree, a click at
    // 6, within the 7-pixel "0", sets 3, a click at 7 changes nothing, and a click at 0 sets 0.
    counter->ClickAt(0, 0);  // no tree, no canvas to measure on: nothing
    EXPECT_EQ(counter->Value, 0);
    t.tree->Add(counter, "G2", nullptr);
    counter->ClickAt(6, 0);  // "0" is 7 pixels wide
    EXPECT_EQ(counter->Value, 3);
    counter->ClickAt(7, 0);
    EXPECT_EQ(counter->Value, 3);
    counter->ClickAt(0, 0);
    EXPECT_EQ(counter->Value, 0);
    counter->SetState(MakeNodeState({42}));
    EXPECT_EQ(counter->Value, 42);
}

// Items fill the eight bytes in order, each cut to its low byte: 0x1234 gives 52, 0x10005 gives 5
// and true gives 1. A leading int64 fills all eight bytes in memory order, the later int64 and the
// double take no byte, and items past the eighth are dropped.
TEST(SelectableState, MakeNodeStateFillsBytesInOrder) {
    auto bytes = [](NodeState s) {
        const auto* p = reinterpret_cast<const uint8_t*>(&s);
        std::string out;
        for (int i = 0; i < 8; ++i) out += std::to_string(p[i]) + (i < 7 ? " " : "");
        return out;
    };
    struct Case {
        NodeState state;
        const char* bytes;
    } cases[] = {
        {MakeNodeState({}), "0 0 0 0 0 0 0 0"},
        {MakeNodeState({0}), "0 0 0 0 0 0 0 0"},
        {MakeNodeState({255, 2, true}), "255 2 1 0 0 0 0 0"},
        {MakeNodeState({'A', 0x1234}), "65 52 18 0 0 0 0 0"},
        {MakeNodeState({int64_t{0x0807060504030201}, 9}), "1 2 3 4 5 6 7 8"},
        {MakeNodeState({1, int64_t{77}, 2.5, 3}), "1 3 0 0 0 0 0 0"},
        {MakeNodeState({1, 2, 3, 4, 5, 6, 7, 8, 9}), "1 2 3 4 5 6 7 8"},
        {MakeNodeState({1, 2, 3, 4, 5, 6, 7, 0x0909}), "1 2 3 4 5 6 7 9"},
        {MakeNodeState({0x10000 + 5}), "5 0 0 0 0 0 0 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(bytes(c.state), c.bytes);
}
