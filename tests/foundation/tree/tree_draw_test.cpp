#include <gtest/gtest.h>

#include <stdexcept>

#include "tree_draw_fixture.h"

using namespace treetest;
using Texts = std::vector<std::string>;

namespace {

// A leaf that counts the clicks it is handed.
class CountingLeaf : public TTreeFile {
public:
    CountingLeaf(TreeDir* ParentNode, const std::string& NewName) : TTreeFile(ParentNode, NewName) {}
    bool ClickAt(int32_t DX, int32_t) override {
        clicks.push_back(DX);
        return true;
    }
    std::vector<int32_t> clicks;
};

}  // namespace

TEST(TreeDraw, RowsIndentedByTwentyWithTheWindowOfVisibleRows) {
    DrawnTree t("a[x,y[z]],~,b");
    t.ExpandAll();
    static_cast<TreeDir*>(static_cast<TreeDir*>(t.tree->Items[0])->Items[1])->SetExpanded(false);
    EXPECT_EQ(t.Redraw(), (Texts{"text 2,2 R on $FFFFFF", "text 22,16 a on $FFFFFF", "text 42,30 x on $FFFFFF",
                                 "text 42,44 y on $FFFFFF", "text 22,58 ERROR:NULL on $FFFFFF",
                                 "text 22,72 b on $FFFFFF"}));
    EXPECT_EQ(t.canvas.Ops.front(), "fill 0,0-120,200 $FFFFFF");
    EXPECT_EQ(t.tree->Items[2]->Row, 4);  // a 1, x 2, y 3, b 4; z collapsed, the empty slot has no row
    EXPECT_EQ(t.tree->RowCounter, 5);
    EXPECT_EQ(t.sy.max, 0);  // all rows fit the area
    EXPECT_EQ(t.log, (Texts{"[R]._Draw(22,72){#Error: Null pointer /\"nil\"}"}));

    // Rows below the area and above y -19 are numbered but not drawn.
    t.height = 44;
    t.sy.position = 4;  // 4 x TextWidth("T") = 28 pixels up
    EXPECT_EQ(t.Redraw(), (Texts{"text 22,-12 a on $FFFFFF", "text 42,2 x on $FFFFFF", "text 42,16 y on $FFFFFF",
                                 "text 22,30 ERROR:NULL on $FFFFFF"}));
    EXPECT_EQ(t.tree->Items[2]->Row, 4);
    EXPECT_EQ(t.sy.max, 6);  // 86 pixels of rows in 44: 42 pixels, 6 steps of 7
}

TEST(TreeDraw, SelectedRowOnTheHighlightThenWhiteAgain) {
    DrawnTree t("a[x],b");
    t.ExpandAll();
    t.tree->SelectedRow = 2;
    EXPECT_EQ(t.Redraw(), (Texts{"text 2,2 R on $FFFFFF", "text 22,16 a on $FFFFFF", "text 42,30 x on $FFC000",
                                 "text 22,44 b on $FFFFFF"}));
    EXPECT_EQ(t.tree->Selected, static_cast<TreeDir*>(t.tree->Items[0])->Items[0]);
    EXPECT_EQ(t.tree->SelectedX, 42);

    // A group drawn by its handler decides by the row of the previous pass.
    t.tree->SelectedRow = 1;
    EXPECT_EQ(t.Redraw()[1], "text 22,16 a on $FFC000");
    EXPECT_EQ(t.tree->Selected, t.tree->Items[0]);

    t.tree->SelectedRow = 0;
    EXPECT_EQ(t.Redraw()[0], "text 2,2 R on $FFC000");
    EXPECT_EQ(t.tree->Selected, t.tree.get());
    EXPECT_EQ(t.tree->SelectedX, 0);

    t.tree->SelectedRow = 9;
    t.Redraw();
    EXPECT_EQ(t.tree->Selected, nullptr);
}

TEST(TreeDraw, EmptyNamesTakeTheHeightOfT) {
    DrawnTree t("a[],b");
    t.tree->Insert(2, new TTreeFile(t.tree.get(), ""));
    t.ExpandAll();
    EXPECT_EQ(t.Redraw(), (Texts{"text 2,2 R on $FFFFFF", "text 22,16 a on $FFFFFF", "text 22,30  on $FFFFFF",
                                 "text 22,44 b on $FFFFFF"}));
    t.tree->EmptyNameTakesRow = false;  // the earlier form: an empty name takes no height
    EXPECT_EQ(t.Redraw()[3], "text 22,30 b on $FFFFFF");
}

// The view moves one TextWidth("T") per scroll step; a click selects the
// row drawn under it at every scroll position, odd and even, also where
// that step is not half a row (rows 13 high, steps of 6).
TEST(TreeClick, SelectsTheRowDrawnUnderTheMouseWhenScrolled) {
    DrawnTree t("l0,l1,l2,l3,l4,l5,l6,l7,l8,l9,l10,l11");
    t.canvas.CharWidth = 6;
    t.canvas.LineHeight = 13;
    t.height = 60;
    t.ExpandAll();
    t.Redraw();
    struct Case {
        int32_t position, y;
        const char* row;
    } cases[] = {{0, 3, "R"},  {0, 16, "l0"}, {0, 27, "l0"}, {0, 28, "l1"},  {1, 6, "R"},   {3, 2, "l0"},
                 {4, 2, "l0"}, {7, 20, "l3"}, {10, 2, "l3"}, {10, 40, "l6"}, {13, 13, "l5"}, {19, 7, "l8"},
                 {20, 7, "l8"}};
    for (const Case& c : cases) {
        t.sy.position = c.position;
        t.canvas.Ops.clear();
        t.tree->MouseUp(5, c.y);
        std::string highlighted;
        for (const std::string& op : t.canvas.OpsOf("text"))
            if (op.find("$FFC000") != std::string::npos) highlighted = op;
        ASSERT_NE(t.tree->Selected, nullptr) << c.position << "/" << c.y;
        EXPECT_EQ(t.tree->Selected->Name, c.row) << c.position << "/" << c.y;
        // The highlighted text's cell holds the point clicked.
        const int32_t top = std::stoi(highlighted.substr(highlighted.find(',') + 1));
        EXPECT_LE(top, c.y) << highlighted;
        EXPECT_GT(top + 13, c.y) << highlighted;
    }
}

// The scroll bar's range ends where the last row is fully in view with
// less than a step of blank below it, whatever the text height; the step
// is TextWidth("T") where that is about half a row, else half a row; a
// page is the area less one row.
TEST(TreeScroll, TheRangeEndsWithTheLastRowInView) {
    struct Case {
        int32_t charWidth, lineHeight, rows, height, unit;
    } cases[] = {{6, 13, 5000, 300, 6}, {7, 14, 5000, 301, 7}, {7, 13, 40, 100, 7},
                 {12, 26, 5000, 250, 13}, {3, 13, 50, 120, 7}, {10, 14, 50, 97, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.charWidth) + "/" + std::to_string(c.lineHeight));
        std::string shape = "g[";
        for (int i = 0; i < c.rows; ++i) shape += (i ? ",r" : "r") + std::to_string(i);
        DrawnTree t(shape + "]");
        t.canvas.CharWidth = c.charWidth;
        t.canvas.LineHeight = c.lineHeight;
        t.height = c.height;
        t.ExpandAll();
        t.Redraw();
        ASSERT_GT(t.sy.max, 0);
        const std::string last = "r" + std::to_string(c.rows - 1);
        auto lastTop = [&](int32_t position) {
            t.sy.position = position;
            for (const std::string& op : t.Redraw())
                if (op.find(" " + last + " ") != std::string::npos)
                    return std::stoi(op.substr(op.find(',') + 1));
            return c.height;  // not drawn
        };
        const int32_t top = lastTop(t.sy.max);
        EXPECT_LE(top + c.lineHeight, c.height) << "the last row is cut off at the end of the range";
        EXPECT_LT(c.height - (top + c.lineHeight), c.unit) << "more than a step of blank below the last row";
        EXPECT_EQ(lastTop(t.sy.max - 1) - top, c.unit);
        EXPECT_GT(lastTop(t.sy.max - 1) + c.lineHeight, c.height) << "the range is longer than it needs to be";
        EXPECT_EQ(t.sy.page, (c.height - c.lineHeight) / c.unit);
        // A click on the last row at the end of the range, and a step before, selects it.
        for (int32_t position : {t.sy.max, t.sy.max - 1}) {
            const int32_t y = lastTop(position) + c.lineHeight - 1;
            t.tree->MouseUp(5, y);
            ASSERT_NE(t.tree->Selected, nullptr) << position;
            EXPECT_EQ(t.tree->Selected->Name, last) << position;
        }
    }
    // A tree that fits its area does not scroll.
    DrawnTree small("a,b,c");
    small.ExpandAll();
    small.Redraw();
    EXPECT_EQ(small.sy.max, 0);
}

TEST(TreeClick, ForwardsRightOfTheContentAndClearsBelowTheLastRow) {
    DrawnTree t;
    auto* a = new CountingLeaf(t.tree.get(), "a");
    auto* b = new CountingLeaf(t.tree.get(), "b");
    t.tree->Add(a);
    t.tree->Add(b);
    t.ExpandAll();
    t.Redraw();

    t.tree->Click(30, 17);  // row 1 (a), content starts at 22
    EXPECT_EQ(a->clicks, (std::vector<int32_t>{8}));
    t.tree->Click(20, 31);  // left of b's content: selected, nothing forwarded
    EXPECT_EQ(t.tree->SelectedRow, 2);
    EXPECT_TRUE(b->clicks.empty());
    // The tree's own row passes the click to every shown matched top node.
    t.tree->Click(5, 4);
    EXPECT_EQ(a->clicks, (std::vector<int32_t>{8, 5}));
    EXPECT_EQ(b->clicks, (std::vector<int32_t>{5}));

    t.tree->Click(30, 150);
    EXPECT_EQ(t.tree->SelectedRow, -1);
    EXPECT_EQ(t.tree->Selected, nullptr);
}

TEST(TreeWheel, OneStepPerNotchAgainstTheSign) {
    DrawnTree t("a,b,c");
    t.height = 16;  // 58 pixels of rows: 6 steps of 7 to the end
    t.ExpandAll();
    t.Redraw();
    ASSERT_EQ(t.sy.max, 6);
    struct Case {
        int32_t from, delta, to;
        bool redrawn;
    } cases[] = {{2, 120, 1, true}, {2, -120, 3, true}, {2, 0, 2, false}, {0, 1, 0, false}, {6, -1, 6, false}};
    for (const Case& c : cases) {
        t.sy.position = c.from;
        t.canvas.Ops.clear();
        t.tree->MouseWheel(c.delta);
        EXPECT_EQ(t.sy.position, c.to) << c.from << " " << c.delta;
        EXPECT_EQ(!t.canvas.Ops.empty(), c.redrawn) << c.from << " " << c.delta;
    }
}

// What is missing makes the draw or the click do nothing (and leave its
// line), never divide by zero or follow a null reference.
TEST(TreeGuards, MissingPiecesAndDegenerateFonts) {
    {
        DrawnTree t("a");
        t.tree->ScrollY = nullptr;
        t.ExpandAll();
        t.tree->SelectedRow = 1;
        EXPECT_EQ(t.Redraw().size(), 2u);  // drawn without the bar: its maximum is not set
        t.tree->MouseUp(5, 2);
        t.tree->Click(5, 2);
        t.tree->MouseWheel(1);
        EXPECT_EQ(t.tree->SelectedRow, 1);
        EXPECT_EQ(t.log.front(), "[R].change(TTree){Null sby /\"nil\"}");
    }
    for (int32_t lineHeight : {0, 1}) {
        DrawnTree t("a,b");
        t.canvas.LineHeight = lineHeight;
        t.ExpandAll();
        t.tree->MouseUp(5, 3);
        t.tree->Click(5, 3);
        EXPECT_EQ(t.tree->SelectedRow, lineHeight == 0 ? -1 : 1) << lineHeight;
    }
    for (bool height : {false, true}) {
        DrawnTree t("a");
        (height ? t.tree->HeightRef : t.tree->WidthRef) = nullptr;
        EXPECT_TRUE(t.Redraw().empty());
        EXPECT_TRUE(t.canvas.Ops.empty());
        EXPECT_EQ(t.log, (Texts{"[R]._Draw(0,0){#Error: no drawing area}"}));
    }
    {
        DrawnTree t("a");
        t.tree->Canvas = nullptr;
        t.tree->Refresh();
        t.tree->Click(1, 1);
        t.tree->MouseUp(1, 1);
        EXPECT_EQ(t.log, (Texts{"[R].change(TTree){Not Canvas}", "[R].Click(1,1){Not Canvas}",
                                "[R].MouseUp(1,1){Not Canvas}"}));
    }
}

TEST(TreeGuards, NothingEscapesFromDrawingOrClicks) {
    DrawnTree t("a[x]");
    t.ExpandAll();
    t.tree->Items[0]->OnDraw = [](int32_t, int32_t, int32_t&, int32_t, int32_t, int32_t&) -> int32_t {
        throw std::runtime_error("broken row");
    };
    EXPECT_NO_THROW(t.tree->Refresh());
    EXPECT_EQ(t.log.back(), "[R]._Draw(0,0){broken row}");

    // A log that cannot be written is no reason to fail either.
    SetTreeErrorSink([](const std::string&) { throw std::runtime_error("disk full"); });
    t.tree->Canvas = nullptr;
    EXPECT_NO_THROW(t.tree->Refresh());
    EXPECT_NO_THROW(t.tree->Click(3, 3));
    EXPECT_NO_THROW(t.tree->MouseUp(3, 3));
}

TEST(TreeExpansion, SetExpandedAndToggleSelected) {
    DrawnTree t("a[x,~,y],b");
    t.tree->SetExpanded(true);
    auto* a = static_cast<TreeDir*>(t.tree->Items[0]);
    EXPECT_TRUE(a->Shown);
    EXPECT_FALSE(a->Items[0]->Shown);
    t.tree->SelectedRow = 1;
    t.Redraw();
    t.Redraw();  // the handler-drawn group takes the selection from its last row
    t.tree->ToggleSelected();
    EXPECT_TRUE(a->Expanded);
    EXPECT_TRUE(a->Items[0]->Shown && a->Items[2]->Shown);
    t.tree->ToggleSelected();
    EXPECT_FALSE(a->Expanded);
    EXPECT_FALSE(a->Items[2]->Shown);
}
