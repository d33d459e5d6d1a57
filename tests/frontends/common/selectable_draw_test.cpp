#include <gtest/gtest.h>

#include "selectable_tree_fixture.h"

using Texts = std::vector<std::string>;

namespace {

// The operations drawn from the first one that is Op on.
Texts From(const Texts& ops, const std::string& op, size_t count) {
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i] == op) return Texts(ops.begin() + static_cast<std::ptrdiff_t>(i),
                                       ops.begin() + static_cast<std::ptrdiff_t>(std::min(ops.size(), i + count)));
    return {};
}

}  // namespace

TEST(SelectableDraw, ExpanderAndMarkBoxesAtTheirOffsets) {
    SelectableTree t;
    t.tree->SetExpanded(true);
    t.Redraw();
    // A closed radio group: box 12 left of the mark with a plus, the round mark, the name after it.
    EXPECT_EQ(From(t.canvas.Ops, "rect 10,18-20,28 pen $000000/1 clear", 5),
              (Texts{"rect 10,18-20,28 pen $000000/1 clear", "line 12,23-17,23 pen $000000/2",
                     "line 15,20-15,25 pen $000000/2", "ellipse 22,16-36,30 pen $000000/1 clear",
                     "text 37,16 G1 on $FFFFFF"}));

    t.Group("G1").SetExpanded(true);
    t.Group("S1").SetExpanded(true);
    t.node["a"]->ClickAt(0, 0);
    EXPECT_EQ(t.Redraw(), (Texts{"text 2,2 R on $FFFFFF", "text 37,16 G1 on $FFFFFF", "text 72,30 S1 on $FFFFFF",
                                 "text 107,44 a on $FFFFFF", "text 107,58 b on $FFFFFF", "text 72,72 S2 on $FFFFFF",
                                 "text 37,86 G2 on $FFFFFF"}));
    // An open checked group: a minus, the square, the maroon tick.
    EXPECT_EQ(From(t.canvas.Ops, "rect 45,32-55,42 pen $000000/1 clear", 6),
              (Texts{"rect 45,32-55,42 pen $000000/1 clear", "line 47,37-52,37 pen $000000/2",
                     "rect 57,30-71,44 pen $000000/1 clear", "line 60,37-61,41 pen $000080/2",
                     "line 61,41-68,34 pen $000080/2", "text 72,30 S1 on $FFFFFF"}));
    // A leaf has no expander.
    EXPECT_EQ(From(t.canvas.Ops, "rect 92,58-106,72 pen $000000/1 clear", 2),
              (Texts{"rect 92,58-106,72 pen $000000/1 clear", "text 107,58 b on $FFFFFF"}));
    // The range counts the rows the handlers draw: 100 pixels in 44, 8 steps of 7.
    t.height = 44;
    t.Redraw();
    EXPECT_EQ(t.sy.max, 8);
}

TEST(SelectableDraw, ChildlessGroupsAndCounters) {
    SelectableTree t;
    t.Add(kCheckNode, true, "E", "");
    t.Add(kCounterNode, false, "n", "");
    static_cast<TTreeSys*>(t.node["n"])->Value = 12;
    t.tree->SetExpanded(true);
    t.Redraw();
    EXPECT_EQ(From(t.canvas.Ops, "round 12,46-17,51 3x3 pen $000000/1 clear", 3),
              (Texts{"round 12,46-17,51 3x3 pen $000000/1 clear", "rect 22,44-36,58 pen $000000/1 clear",
                     "text 37,44 E on $FFFFFF"}));
    EXPECT_EQ(From(t.canvas.Ops, "round 22,58-36,72 5x5 pen $000000/1 clear", 3),
              (Texts{"round 22,58-36,72 5x5 pen $000000/1 clear", "text 22,58 12", "text 38,58 n on $FFFFFF"}));

    TreeForm().DotForChildless = false;  // the earlier form: a box for every group
    t.Redraw();
    EXPECT_EQ(From(t.canvas.Ops, "rect 10,46-20,56 pen $000000/1 clear", 4),
              (Texts{"rect 10,46-20,56 pen $000000/1 clear", "line 12,51-17,51 pen $000000/2",
                     "line 15,48-15,53 pen $000000/2", "rect 22,44-36,58 pen $000000/1 clear"}));
}

TEST(SelectableDraw, ClicksOnMarksAndExpandersThroughTheTree) {
    SelectableTree t;
    t.tree->SetExpanded(true);
    t.Group("G1").SetExpanded(true);
    t.Group("S1").SetExpanded(true);
    t.Redraw();

    t.canvas.Ops.clear();
    t.tree->Click(95, 50);  // a's square (rows: R, G1, S1, a)
    EXPECT_EQ(t.Values({"a", "S1", "G1"}), "a=1 S1=1 G1=1");
    EXPECT_EQ(t.tree->Selected, t.node["a"]);
    EXPECT_EQ(t.tree->SelectedX, 92);
    EXPECT_EQ(t.canvas.OpsOf("text")[3], "text 107,44 a on $FFC000");

    t.tree->Click(50, 36);  // S1's expander box, left of its mark
    EXPECT_FALSE(t.Group("S1").Expanded);
    EXPECT_EQ(t.ValueOf("S1"), 1);
    t.tree->Click(40, 36);  // further left than the box: selected only
    EXPECT_FALSE(t.Group("S1").Expanded);

    // Scrolled down by two steps (14 pixels, one row), the same point is the next row.
    t.Group("S1").SetExpanded(true);
    t.Redraw();
    t.sy.position = 2;
    t.tree->Click(95, 50);
    EXPECT_EQ(t.tree->Selected, t.node["b"]);
    EXPECT_EQ(t.ValueOf("b"), 1);
}

TEST(SelectableDraw, WithoutCanvasARowLogsAndDrawsNothing) {
    SelectableTree t;
    int32_t y = 0, selectedX = 0;
    TreeClass* loose = NewSysNode(kCheckNode, false, "loose", 0);
    EXPECT_EQ(loose->OnDraw(100, 5, y, 7, -1, selectedX), 7);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(t.log, (Texts{"[loose].P_C{Null T_T /\"nil\"}", "[loose].Draw(100,5,0,7-1){#Error: not Canvas}"}));
    delete loose;
}

TEST(SelectableDraw, EarlierFormSwitchedOnAtOnce) {
    SelectableTree t;
    t.Add(kCheckNode, true, "E", "");
    t.Add(kCheckNode, false, "", "");
    t.Add(kCheckNode, false, "z", "");
    UseEarlierTreeForm(*t.tree);
    t.tree->SetExpanded(true);
    t.Redraw();
    EXPECT_FALSE(t.canvas.OpsOf("rect 10,46-20,56").empty());  // E: a box, not a dot
    EXPECT_TRUE(t.canvas.OpsOf("round").empty());
    const Texts texts = t.canvas.OpsOf("text");
    EXPECT_EQ(texts[texts.size() - 2], "text 37,58  on $FFFFFF");
    EXPECT_EQ(texts.back(), "text 37,58 z on $FFFFFF");  // the empty name took no height
    std::string text;
    t.node["E"]->GetText(0, "", text);
    EXPECT_EQ(text, "E");
    t.tree->Canvas = nullptr;
    t.tree->Refresh();
    EXPECT_TRUE(t.log.empty());  // the lines no longer reach the log
}

TEST(SelectableDraw, EachTreeDrawsOnItsOwnCanvas) {
    // The drawer is shared by every tree: a tree drawn after another one
    // draws on its own canvas, not on the first one's (which may be gone).
    SelectableTree first, second;
    first.tree->SetExpanded(true);
    second.tree->SetExpanded(true);
    first.Redraw();
    first.canvas.Ops.clear();
    EXPECT_EQ(From(second.Redraw(), "text 37,16 G1 on $FFFFFF", 1), (Texts{"text 37,16 G1 on $FFFFFF"}));
    EXPECT_TRUE(first.canvas.Ops.empty());
}
