// The enterprise tree as the window switches it to its earlier form.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/frontends/common/selectable_tree_fixture.h"
#include "tests/support/temp_folder.h"

using Texts = std::vector<std::string>;

namespace {

struct EarlierTree : SelectableTree {
    EarlierTree() { UseEarlierTreeForm(*tree); }
};

}  // namespace

TEST(EarlierTreeForm, DrawsEveryGroupWithABoxAndEmptyNamesWithoutHeight) {
    EarlierTree t;
    t.Add(kCheckNode, true, "E", "");   // a group without children
    t.Add(kCheckNode, false, "", "");   // a row without a name
    t.Add(kCheckNode, false, "z", "");
    t.tree->SetExpanded(true);
    t.Redraw();
    // E: the box with its plus, never the dot.
    EXPECT_TRUE(t.canvas.OpsOf("round").empty());
    const Texts ops = t.canvas.Ops;
    const auto e = std::find(ops.begin(), ops.end(), "rect 10,46-20,56 pen $000000/1 clear");
    ASSERT_NE(e, ops.end());
    EXPECT_EQ(*(e + 1), "line 12,51-17,51 pen $000000/2");
    EXPECT_EQ(*(e + 2), "line 15,48-15,53 pen $000000/2");
    // The empty name's row and z's share a line.
    const Texts texts = t.canvas.OpsOf("text");
    EXPECT_EQ(texts[texts.size() - 2], "text 37,58  on $FFFFFF");
    EXPECT_EQ(texts.back(), "text 37,58 z on $FFFFFF");
}

TEST(EarlierTreeForm, NamesWithoutMarksInTheTextForm) {
    EarlierTree t;
    t.node["a"]->ClickAt(0, 0);
    for (const char* name : {"a", "b", "S1", "G1"}) {
        std::string text;
        t.node[name]->GetText(0, "", text);
        EXPECT_EQ(text.find('('), std::string::npos) << text;
        EXPECT_NE(text.find(name), std::string::npos) << text;
    }
}

// What a click on a mark sets: a group always passes a tick down.
TEST(EarlierTreeForm, ClicksOnMarks) {
    struct Case {
        std::vector<const char*> clicks;
        const char* values;
    } cases[] = {
        {{"S1"}, "G1=1 S1=1 a=1 b=1 S2=0 c=0"},
        {{"G1"}, "G1=1 S1=1 a=1 b=1 S2=1 c=1"},
        {{"a"}, "G1=1 S1=1 a=1 b=0 S2=0 c=0"},
        {{"S1", "S1"}, "G1=1 S1=0 a=1 b=1 S2=0 c=0"},  // a clear is not passed down
        {{"a", "d"}, "G1=0 S1=1 a=1 b=0 S2=0 c=0"},    // the other radio group takes over
    };
    for (const Case& c : cases) {
        EarlierTree t;
        for (const char* n : c.clicks) t.node[n]->ClickAt(0, 0);
        EXPECT_EQ(t.Values({"G1", "S1", "a", "b", "S2", "c"}), c.values) << c.clicks.size() << c.clicks[0];
    }
}

TEST(EarlierTreeForm, TreeErrorsAreNotLogged) {
    testsupport::TempFolder dir;
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    {
        EarlierTree t;
        int32_t y = 0, selectedX = 0;
        TreeClass* loose = NewSysNode(kCheckNode, false, "loose", 0);
        loose->OnDraw(100, 5, y, 7, -1, selectedX);  // no canvas to draw on
        delete loose;
        EXPECT_TRUE(t.log.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "ErrorFileLog.log"));
    std::filesystem::current_path(here);
}
