/*
 * Tests the in-memory tree: name macros expanded when a node is built, paths and path lookup, mask
 * filtering, edits of child lists, cursors, depth-first search, sorting, shallow cloning,
 * forwarding of clicks, insertion by path, the drawing link to canvas and scroll bars, and node
 * lifetime tokens. Trees and groups are built from shape strings with MakeTree and MakeGroup.
 * Results are checked through Shape, PathOf and the local Matches. Several operations detach nodes
 * without destroying them, so tests delete those nodes themselves. AutoCounter and the
 * process-wide error sink are global; LogCapture sets the sink back when it goes out of scope.
 */
#include "foundation/tree/tree_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "foundation/tree/tree_file.h"
#include "platform/canvas/recording_canvas.h"
#include "platform/locale/cp1251_literal.h"
#include "tree_test_util.h"

using namespace platform::literals;

using namespace treetest;

namespace {

// A leaf class of its own, as the front-ends derive them.
class MarkLeaf : public TTreeFile {
public:
    // The third argument is the class name that ClassName reports and that %NAME% expands to while
    // the node is being built.
    MarkLeaf(TreeDir* ParentNode, const std::string& NewName) : TTreeFile(ParentNode, NewName, "TMarkLeaf") {}
};

// Collects the tree error log's lines for the duration of a test.
class LogCapture {
public:
    LogCapture() {
        // The sink is process-wide, so only one capture should be live at a time. Its first line
        // is the run header, as the ReplaceByPath test counts.
        SetTreeErrorSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { SetTreeErrorSink(nullptr); }
    std::vector<std::string> lines;
};

std::string Matches(const TreeDir& group) {
    std::string out;
    for (const TreeClass* child : group.Items) {
        if (!child) continue;
        // Empty slots are skipped and groups are bracketed. For example "x[y]" with only x matched
        // gives "x:1 [y:0 ] ".
        out += child->Name + ":" + (child->Matched ? "1" : "0") + " ";
        if (auto* g = dynamic_cast<const TreeDir*>(child)) out += "[" + Matches(*g) + "] ";
    }
    return out;
}

}  // namespace

TEST(TreeNames, Macros) {
    auto tree = MakeTree("root");
    // Each %AUTO% uses the counter and then increments it. "%AUTO%%auto%" gives 41 and 42, and
    // leaves 43. The key is matched without regard to case.
    AutoCounter = 41;
    struct Case {
        std::string name, want;
    } cases[] = {
        {"%abc%", "ABC"},
        {"%%", ""},
        {"50% off", "50off"},
        {"a%", "a"},
        {"%AUTO%%auto%", "4142"},
        {"x%this%y", "xTTreey"},
        {"%abcdefghijklmnopqrstuvwxyz1234%", "ABCDEFGHIJKLMNOPQRSTUVWXY1234"},  // key cut to 25
        {"\xC0%\xE0\xE1%", "\xC0\xE0\xE1"},  // upper-casing is Latin only
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        TTreeFile leaf(tree.get(), c.name);
        EXPECT_EQ(leaf.Name, c.want) << c.name;
    }
    EXPECT_EQ(AutoCounter, 43);

    // 0x180000000 has low 32 bits 0x80000000, which read as signed is -2147483648.
    AutoCounter = 0x180000000LL;  // the macro shows the low 32 bits, signed
    TTreeFile wide(nullptr, "%AUTO%");
    EXPECT_EQ(wide.Name, "-2147483648");

    // A node without a parent expands %THIS% to nothing.
    TTreeFile orphan(nullptr, "[%THIS%]");
    EXPECT_EQ(orphan.Name, "[]");

    TTreeFile stamp(nullptr, "%Time% - %Date%");
    EXPECT_TRUE(std::regex_match(stamp.Name, std::regex(R"(\d{1,2}:\d\d:\d\d - \d\d\.\d\d\.\d{4})"))) << stamp.Name;
}

TEST(TreeNames, NameMacroGivesTheClassBeingMade) {
    // Each constructor passes its own class name down, so %NAME% gives the most derived class even
    // while the base constructor is running. The MarkLeaf case shows this.
    TTreeFile leaf(nullptr, "%NAME%");
    TTreeDir dir(nullptr, "%name%");
    TreeDir plain(nullptr, "%Name%");
    TTree tree(nullptr, nullptr, nullptr, "%NAME%");
    MarkLeaf derived(nullptr, "%NAME%");
    EXPECT_EQ(leaf.Name, "TTreeFile");
    EXPECT_EQ(dir.Name, "TTreeDir");
    EXPECT_EQ(plain.Name, "TreeDir");
    EXPECT_EQ(tree.Name, "TTree");
    EXPECT_EQ(derived.Name, "TMarkLeaf");

    TTreeDir parent(nullptr, "p");
    MarkLeaf child(&parent, "%THIS%");
    EXPECT_EQ(child.Name, "TTreeDir");
}

TEST(TreeNames, Paths) {
    auto tree = MakeTree("T", "top[middle[node]],leaf");
    auto* top = static_cast<TreeDir*>(tree->Items[0]);
    auto* middle = static_cast<TreeDir*>(top->Items[0]);
    // Paths join names with backslashes and leave out the root's name. Only the root's own path is
    // its name.
    EXPECT_EQ(PathOf(middle->Items[0]), "top\\middle\\node");
    EXPECT_EQ(PathOf(middle), "top\\middle");
    EXPECT_EQ(PathOf(top), "top");
    EXPECT_EQ(PathOf(tree->Items[1]), "leaf");
    EXPECT_EQ(PathOf(tree.get()), "T");
}

TEST(TreeFilter, MaskTable) {
    struct Case {
        std::string text, mask;
        bool want;
    } cases[] = {
        {"abc", "", true},     {"", "", true},          {"abc", "ab", true},     {"a", "ab", false},
        {"ab", "ab*", false},  {"abx", "ab*", true},    {"a", "??", true},       {"", "?", true},
        {"a", "a?", false},    {"ab", "a?", true},      {"5x", "#", true},       {"x5", "#", false},
        {"", "#", false},      {"Zx", "@", true},       {"\xC0", "@", true},     {"\xFF", "@", true},
        {"\xBF", "@", false},  {"1", "@", false},       {"abcXdef", "*X", true}, {"abc", "*X", false},
        {"xay", "*a", true},   {"a*b", "a\\*b", true},  {"axb", "a\\*b", false}, {"\\", "\\\\", true},
        {"ABC", "abc", false}, {"abc", "a*#", false},   {"a1", "a*#", true},     {"abXc", "a*Xc", true},
        {std::string("Завод"_cp1251), std::string("Зав"_cp1251), true}, {std::string("зав"_cp1251), std::string("Зав"_cp1251), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TreeClass::MatchMask(c.text, c.mask), c.want) << "'" << c.text << "' / '" << c.mask << "'";
}

TEST(TreeFilter, ApplyFilterShowsWholeMatchingGroups) {
    // "Зав..." names in code page 1251
    auto tree = MakeTree("root", std::string("Завод[a,b],Зав2,1abc,x[Зав3,y],~"_cp1251));
    tree->Add(new TTreeFile(tree.get(), ""));
    // A group whose name matches marks its whole subtree as matched. A group also counts as
    // matched when any child matches, as x does through Зав3. The root takes its flag from its
    // children.
    tree->ApplyFilter(std::string("Зав"_cp1251));
    EXPECT_EQ(Matches(*tree),
              "Завод:1 [a:1 b:1 ] Зав2:1 1abc:0 x:1 [Зав3:1 y:0 ] :0 "_cp1251);
    EXPECT_TRUE(tree->Matched);  // not by its own name: its children match

    tree->ApplyFilter("#");
    EXPECT_EQ(Matches(*tree), "Завод:0 [a:0 b:0 ] Зав2:0 1abc:1 x:0 [Зав3:0 y:0 ] :0 "_cp1251);
    EXPECT_TRUE(tree->Matched);

    // When nothing matches the root's flag is cleared. An empty mask below marks every node as
    // matched again, the unnamed leaf included.
    tree->ApplyFilter("nothing");
    EXPECT_FALSE(tree->Matched);
    tree->ApplyFilter("");
    EXPECT_EQ(Matches(*tree), "Завод:1 [a:1 b:1 ] Зав2:1 1abc:1 x:1 [Зав3:1 y:1 ] :1 "_cp1251);
}

TEST(TreeChildren, NameSearchIgnoresLatinCaseOnly) {
    // Positions count from 1 and include the empty slot, so the entries are x at 1, ~ at 2, Ab at
    // 3, \xC0b at 4, ab at 5 and x at 6.
    auto g = MakeGroup("g", "x,~,Ab,\xC0" "b,ab,x");
    struct Case {
        std::string name;
        int32_t first, last;
    } cases[] = {
        {"AB", 3, 5}, {"aB", 3, 5}, {"x", 1, 6}, {"X", 1, 6}, {"\xC0" "B", 4, 4}, {"\xE0" "b", 0, 0}, {"", 0, 0}, {"nope", 0, 0},
    };
    for (const auto& c : cases) {
        // Only ASCII letters are compared without regard to case. "\xE0b" therefore misses
        // "\xC0b", and 0 means not found; the empty name is not found either.
        EXPECT_EQ(g->IndexOfName(c.name), c.first) << c.name;
        EXPECT_EQ(g->LastIndexOfName(c.name), c.last) << c.name;
    }
    auto one = MakeGroup("g", "Q,r,s");
    EXPECT_EQ(one->LastIndexOfName("q"), 1);
    auto empty = MakeGroup("g");
    EXPECT_EQ(empty->LastIndexOfName("q"), 0);
}

TEST(TreeChildren, InsertDeleteTable) {
    struct Case {
        std::function<void(TreeDir&, TreeClass*)> op;
        std::string want;
    } cases[] = {
        {[](TreeDir& g, TreeClass* n) { g.Insert(1, n); }, "n,a,b,c"},
        {[](TreeDir& g, TreeClass* n) { g.Insert(3, n); }, "a,b,n,c"},
        {[](TreeDir& g, TreeClass* n) { g.Insert(4, n); }, "a,b,c,n"},
        {[](TreeDir& g, TreeClass* n) { g.Insert(-1, n); }, "a,b,c,n"},
        {[](TreeDir& g, TreeClass* n) { g.Insert(0, n); }, "n,a,b,c"},
        {[](TreeDir& g, TreeClass* n) { g.Add(n); }, "a,b,c,n"},
        {[](TreeDir& g, TreeClass*) { g.Add(nullptr); }, "a,b,c,~"},
        {[](TreeDir& g, TreeClass*) { g.DeleteItem(1); }, "b,c"},
        {[](TreeDir& g, TreeClass*) { g.DeleteItem(2); }, "a,c"},
        {[](TreeDir& g, TreeClass*) { g.DeleteItem(0); }, "a,b"},
        {[](TreeDir& g, TreeClass*) { g.DeleteItem(4); }, "a,b"},
        {[](TreeDir& g, TreeClass*) { g.DeleteItem(-1); }, "a,b"},
        {[](TreeDir& g, TreeClass*) { g.ClearItems(); }, ""},
    };
    for (const auto& c : cases) {
        auto g = MakeGroup("g", "a,b,c");
        std::vector<TreeClass*> before = g->Items;
        TTreeFile* n = new TTreeFile(nullptr, "n");
        // Each case starts from a fresh "a,b,c", so one case's edits never leak into the next.
        c.op(*g, n);
        EXPECT_EQ(Shape(*g), c.want);
        // Count must track Items.size() after every edit.
        EXPECT_EQ(g->Count, g->Items.size());
        // Removed nodes are not destroyed and keep their parent.
        for (TreeClass* old : before)
            if (std::find(g->Items.begin(), g->Items.end(), old) == g->Items.end()) {
                // A removed node keeps its Parent pointer and is not destroyed, so the test
                // deletes it.
                EXPECT_EQ(old->Parent, g.get());
                delete old;
            }
        if (std::find(g->Items.begin(), g->Items.end(), n) == g->Items.end()) {
            delete n;
        } else {
            // Inserting sets the new node's Parent to the group, even though the node was built
            // with no parent.
            EXPECT_EQ(n->Parent, g.get());
        }
    }
    auto empty = MakeGroup("g");
    // Deleting from an empty group is accepted and leaves Count at 0.
    empty->DeleteItem(0);
    EXPECT_EQ(empty->Count, 0u);
}

TEST(TreeChildren, ItemsCursorAndCounts) {
    auto g = MakeGroup("g", "a,b[x,y[z]],~,c");
    // Index 0 gives the group itself and 1 up the direct children. The empty slot at 3 gives
    // nullptr, and so do 5 and -1, which are out of range.
    EXPECT_EQ(g->GetItem(0), g.get());
    EXPECT_EQ(PathOf(g->GetItem(2)), "b");
    EXPECT_EQ(g->GetItem(3), nullptr);
    EXPECT_EQ(g->GetItem(5), nullptr);
    EXPECT_EQ(g->GetItem(-1), nullptr);
    // Four direct entries including the slot, two in b and one in y.
    EXPECT_EQ(g->CountAll(), 4 + 2 + 1);

    g->CursorLast();
    // Cursor counts from 0, so the last of four entries is at 3.
    EXPECT_EQ(g->Cursor, 3);
    EXPECT_EQ(g->CurrentItem()->Name, "c");
    EXPECT_FALSE(g->CursorAtEnd());
    g->CursorNext();
    EXPECT_TRUE(g->CursorAtEnd());
    EXPECT_EQ(g->CurrentItem(), nullptr);
    g->CursorFirst();
    // Moving back from the first child gives -1, which counts as at the end, and CurrentItem then
    // gives nullptr.
    g->CursorPrior();
    EXPECT_EQ(g->Cursor, -1);
    EXPECT_TRUE(g->CursorAtEnd());  // a negative cursor is at the end
    EXPECT_EQ(g->CurrentItem(), nullptr);

    auto empty = MakeGroup("e");
    empty->CursorLast();
    EXPECT_EQ(empty->Cursor, -1);

    // Shown counts only below shown groups.
    auto* b = static_cast<TreeDir*>(g->Items[1]);
    g->Items[0]->Shown = true;
    b->Items[1]->Shown = true;  // y, inside a hidden group
    static_cast<TreeDir*>(b->Items[1])->Items[0]->Shown = true;
    // CountShown only goes into groups that are themselves shown. While b is hidden only a counts.
    // With b shown the count is a, b, y and z, which makes 4.
    EXPECT_EQ(g->CountShown(), 1);
    b->Shown = true;
    EXPECT_EQ(g->CountShown(), 4);
}

TEST(TreeChildren, Exhausted) {
    auto empty = MakeGroup("e");
    EXPECT_TRUE(empty->Exhausted());
    auto g = MakeGroup("g", "a,b[c,d]");
    auto* b = static_cast<TreeDir*>(g->Items[1]);
    // A group is exhausted when its cursor is on the last child and, if that child is a group,
    // that group is exhausted too. The steps trace a then b, with b's cursor at c and then at d.
    g->Cursor = 0;
    EXPECT_FALSE(g->Exhausted());
    g->Cursor = 1;
    b->Cursor = 0;
    EXPECT_FALSE(g->Exhausted());
    b->Cursor = 1;
    EXPECT_TRUE(g->Exhausted());
}

TEST(TreeChildren, CollectData) {
    auto g = MakeGroup("g", "a,b[x,y],~,c");
    int da, dx, dy, dc, db;
    auto* b = static_cast<TreeDir*>(g->Items[1]);
    g->Items[0]->Data = &da;
    b->Data = &db;  // a group's own Data is not collected
    b->Items[0]->Data = &dx;
    b->Items[1]->Data = &dy;
    g->Items[3]->Data = &dc;
    VPArray out{&db};
    // The output vector is replaced, not added to, so &db is gone. Only non-group nodes give their
    // Data, in depth-first order, and the slot is skipped.
    g->CollectData(out);
    EXPECT_EQ(out, (VPArray{&da, &dx, &dy, &dc}));
}

TEST(TreePaths, FindTable) {
    auto tree = MakeTree("T", "a[p,q[r]],m[x,b[z]],c[k]");
    struct Case {
        std::string path, want;
    } cases[] = {
        {"", "T"},           {">3>1", "c\\k"},    {"a>2", "a\\q"},     {">2\\b", "m\\b"},   {"a\\q\\r", "a\\q\\r"},
        {"a\\q\\", "a\\q"},  {">9", "nil"},       {"nosuch\\c", "c"}, {"A", "a"},          {">0", "T"},
        {">1>0", "a"},       {"c>1\\more", "c\\k"}, {">x", "T"},       {"\\a", "a"},        {"a>9\\p", "nil"},
        {">-1", "nil"},      {"a\\nosuch\\p", "a\\p"}, {"m\\B\\Z", "m\\b\\z"},
    };
    for (const auto& c : cases) EXPECT_EQ(PathOf(tree->Find(c.path)), c.want) << c.path;
    // Find walks without touching the cursors; FindByPath on a tree gives the same node here.
    EXPECT_EQ(tree->Cursor, 0);  // Find moves no cursor
    EXPECT_EQ(PathOf(tree->FindByPath(">2\\b")), "m\\b");
}

TEST(TreePaths, FindByPathInAGroup) {
    auto g = MakeGroup("g", "x,a,y,n[z[w]]");
    EXPECT_EQ(PathOf(g->FindByPath("a")), "a");
    // FindByPath on a group leaves the cursor just after the match, so the current item is the
    // next sibling y.
    EXPECT_EQ(g->Cursor, 2);
    EXPECT_EQ(g->CurrentItem()->Name, "y");
    // A miss resets the cursor to 0 and gives nullptr. Unlike Find on the tree, an unknown name
    // stops the walk.
    EXPECT_EQ(g->FindByPath("nope"), nullptr);
    EXPECT_EQ(g->Cursor, 0);
    EXPECT_EQ(PathOf(g->FindByPath("a\\more")), "a");  // a leaf ends the walk
    EXPECT_EQ(PathOf(g->FindByPath("N\\z\\w")), "n\\z\\w");
    EXPECT_EQ(g->FindByPath("n\\q"), nullptr);
}

TEST(TreePaths, ReplaceByPath) {
    LogCapture log;
    auto g = MakeGroup("g", "a[p,q],b");
    auto* a = static_cast<TreeDir*>(g->Items[0]);
    TreeClass* q = a->Items[1];
    auto* n = new TTreeFile(nullptr, "n");
    // The node in the slot is swapped without being destroyed, and the new node's Parent is left
    // as it was. The test therefore deletes q and keeps n inside g.
    g->ReplaceByPath("a\\q", n);
    EXPECT_EQ(Shape(*g), "a[p,n],b");
    EXPECT_EQ(n->Parent, nullptr);  // Parent is not changed
    delete q;

    g->ReplaceByPath("zz\\k", n);
    g->ReplaceByPath("a\\zz", nullptr);
    EXPECT_EQ(Shape(*g), "a[p,n],b");
    // A path that does not resolve changes nothing and logs a line naming the group, the last path
    // part and the new node's class (or nil). The first of the three lines is the run header.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[1], "[g].SetFn(k,TTreeFile){nul element ar<-1> /\"nil\"}");
    EXPECT_EQ(log.lines[2], "[a].SetFn(,nil){nul element ar<-1> /\"nil\"}");

    auto tree = MakeTree("T", "a[p,q],b");
    TreeClass* old = static_cast<TreeDir*>(tree->Items[0])->Items[1];
    auto* m = new TTreeFile(nullptr, "m");
    // On a tree the path goes through Find, so ">2" selects the second child. An empty path or one
    // out of range leaves the tree as it was.
    tree->ReplaceByPath("a>2", m);
    EXPECT_EQ(Shape(*tree), "a[p,m],b");
    delete old;
    auto* unused = new TTreeFile(nullptr, "u");
    tree->ReplaceByPath("", unused);
    tree->ReplaceByPath(">9", unused);
    EXPECT_EQ(Shape(*tree), "a[p,m],b");
    delete unused;
}

TEST(TreeSort, ByNameAndByCompare) {
    struct Case {
        std::string shape, want;
    } cases[] = {
        {"B,AB,A", "A,AB,B"},
        {"b,A,a", "A,a,b"},
        {"c,~,b,a", "c,~,a,b"},  // an empty slot stays and nothing passes it
        {"\xE0,z,Z", "Z,z,\xE0"},  // unsigned byte order
        {"x", "x"},
        {"", ""},
        {"b[z,y],a", "a,b[z,y]"},
    };
    for (const auto& c : cases) {
        auto g = MakeGroup("g", c.shape);
        g->Sort();
        EXPECT_EQ(Shape(*g), c.want) << c.shape;
    }

    auto equal = MakeGroup("g", "x,x,a");
    int first, second;
    equal->Items[0]->Data = &first;
    equal->Items[1]->Data = &second;
    // The sort is stable: the two equal "x" nodes keep their order, which the Data pointers show
    // after the sort.
    equal->Sort();
    EXPECT_EQ(equal->Items[1]->Data, &first);
    EXPECT_EQ(equal->Items[2]->Data, &second);

    auto reverse = MakeGroup("g", "a,c,b");
    // The compare returns true when a pair should swap, so "<" gives descending order.
    reverse->Sort([](TreeClass* a, TreeClass* b) { return a->Name < b->Name; });
    EXPECT_EQ(Shape(*reverse), "c,b,a");

    auto all = MakeGroup("g", "b[z,y[q,p]],a");
    // SortAll sorts each group inside as well, down to y's children.
    all->SortAll();
    EXPECT_EQ(Shape(*all), "a,b[y[p,q],z]");
}

TEST(TreeSearch, FindNextVisitsEveryMatchOnceInOrder) {
    struct Case {
        std::string shape, name;
        std::vector<std::string> want;
    } cases[] = {
        {"g1[x],g2[x,q]", "x", {"g1\\x", "g2\\x"}},
        {"x[x],y[x]", "x", {"x", "x\\x", "y\\x"}},
        {"x,a[b[x,x],x],x", "x", {"x", "a\\b\\x", "a\\b\\x", "a\\x", "x"}},
        {"e[],x,f[g[]],h[x[],i[x]]", "x", {"x", "h\\x", "h\\i\\x"}},
        {"a,~,b[~,x]", "x", {"b\\x"}},
        {"a,b", "x", {}},
        {"", "x", {}},
        {"a[b[c]]", "c", {"a\\b\\c"}},
    };
    for (const auto& c : cases) {
        auto tree = MakeTree("root", c.shape);
        std::vector<std::string> got;
        // FindNext with false starts a new search and with true continues it. The limit of 20
        // stops the loop if a search never ends.
        for (TreeClass* n = tree->FindNext(c.name, false); n && got.size() < 20; n = tree->FindNext(c.name, true))
            got.push_back(PathOf(n));
        EXPECT_EQ(got, c.want) << c.shape;
        // Once the last match has been returned, further calls give nullptr until a search starts
        // again with false.
        EXPECT_EQ(tree->FindNext(c.name, true), nullptr) << c.shape;  // stays exhausted
        if (!c.want.empty()) {
            EXPECT_EQ(PathOf(tree->FindNext(c.name, false)), c.want[0]) << c.shape;  // starts again
        }
    }
}

TEST(TreeSearch, FindNextFromTheGroupItselfAndTheCursors) {
    auto tree = MakeTree("x", "a[x],b[y,x]");
    // The group where the search starts is tested first, so a root named "x" is the first match.
    EXPECT_EQ(tree->FindNext("x", false), tree.get());
    EXPECT_EQ(PathOf(tree->FindNext("x", true)), "a\\x");
    EXPECT_EQ(PathOf(tree->FindNext("x", true)), "b\\x");
    // The cursors on the way rest on the match.
    EXPECT_EQ(tree->Cursor, 1);
    EXPECT_EQ(static_cast<TreeDir*>(tree->Items[1])->Cursor, 1);
    EXPECT_EQ(tree->FindNext("x", true), nullptr);
    EXPECT_EQ(tree->Cursor, 1);  // on the last child

    // A search that starts below the top stays in its group.
    auto* b = static_cast<TreeDir*>(tree->Items[1]);
    // A search started in b visits only b and its subtree.
    EXPECT_EQ(PathOf(b->FindNext("x", false)), "b\\x");
    EXPECT_EQ(b->FindNext("x", true), nullptr);
}

TEST(TreeClone, ShallowCopies) {
    auto g = MakeGroup("g", "x,y");
    g->Cursor = 1;
    g->Expanded = true;
    g->Matched = false;
    g->Shown = true;
    g->Row = 7;
    g->Data = g.get();
    // CloneTo(nullptr) makes a new node. For a group it is a TTreeDir that shares the same child
    // pointers, and those children still point to g as their parent. Cursor, Expanded, Matched,
    // Shown and Row are copied, but Data is not.
    TreeClass* copy = g->CloneTo(nullptr);
    auto* dir = dynamic_cast<TTreeDir*>(copy);
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(dir->Name, "g");
    EXPECT_EQ(dir->Items, g->Items);  // the same children, still with their parent
    EXPECT_EQ(dir->Count, 2u);
    EXPECT_EQ(dir->Items[0]->Parent, g.get());
    EXPECT_EQ(dir->Cursor, 1);
    EXPECT_TRUE(dir->Expanded);
    EXPECT_FALSE(dir->Matched);
    EXPECT_TRUE(dir->Shown);
    EXPECT_EQ(dir->Row, 7);
    EXPECT_EQ(dir->Data, nullptr);
    EXPECT_TRUE(bool(dir->OnDraw));  // its own handler
    delete copy;

    TTreeFile leaf(nullptr, "leaf");
    leaf.Row = 3;
    TreeClass* leafCopy = leaf.CloneTo(nullptr);
    // A leaf clones to the base class, so ClassName reports TreeClass.
    EXPECT_EQ(leafCopy->ClassName(), "TreeClass");
    EXPECT_EQ(leafCopy->Row, 3);
    delete leafCopy;

    TTreeFile notAGroup(nullptr, "n");
    // A target that is not a group throws TreeCastError.
    EXPECT_THROW(g->CloneTo(&notAGroup), TreeCastError);

    auto tree = MakeTree("T", "a");
    tree->SelectedRow = 4;
    tree->Selected = tree->Items[0];
    tree->LastAdded = tree->Items[0];
    tree->FormatHandlers.push_back({});
    TTree into(nullptr, nullptr, nullptr, "into");
    // Cloning into an existing tree copies the selection and the children. LastAdded and
    // FormatHandlers are not copied, and the target keeps its own name; a plain group target
    // throws.
    tree->CloneTo(&into);
    EXPECT_EQ(into.SelectedRow, 4);
    EXPECT_EQ(into.Selected, tree->Items[0]);
    EXPECT_EQ(into.LastAdded, nullptr);
    EXPECT_TRUE(into.FormatHandlers.empty());
    EXPECT_EQ(into.Items, tree->Items);
    EXPECT_EQ(into.Name, "into");
    EXPECT_THROW(tree->CloneTo(g.get()), TreeCastError);
}

TEST(TreeClicks, ClickAtAsksShownMatchedChildrenUntilOneRefuses) {
    struct ClickLeaf : TTreeFile {
        ClickLeaf(const std::string& name, bool shown, bool matched, bool answer, std::vector<std::string>& log)
            : TTreeFile(nullptr, name), Answer(answer), Log(log) {
            Shown = shown;
            Matched = matched;
        }
        bool ClickAt(int32_t DX, int32_t ClickRow) override {
            Log.push_back(Name + "@" + std::to_string(DX) + "," + std::to_string(ClickRow));
            return Answer;
        }
        bool Answer;
        std::vector<std::string>& Log;
    };
    std::vector<std::string> log;
    auto g = MakeGroup("g");
    g->Add(new ClickLeaf("c1", true, true, true, log));
    g->Add(new ClickLeaf("hidden", false, true, true, log));
    g->Add(nullptr);
    g->Add(new ClickLeaf("unmatched", true, false, true, log));
    g->Add(new ClickLeaf("c4", true, true, false, log));
    g->Add(new ClickLeaf("c5", true, true, true, log));
    // The group asks each child that is shown and matched, in order, skipping empty slots. It
    // stops at c4's false answer and returns false, so c5 is never asked.
    EXPECT_FALSE(g->ClickAt(5, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"c1@5,2", "c4@5,2"}));
    TTreeFile plain(nullptr, "p");
    // A plain leaf accepts any click. It sets the state's Value to 0 and reports no hit on the
    // expander.
    EXPECT_TRUE(plain.ClickAt(0, 0));
    NodeState s;
    s.Value = 9;
    plain.GetState(s);
    EXPECT_EQ(s.Value, 0);
    EXPECT_FALSE(plain.IsExpanderHit(-5));
}

TEST(TreeInsert, StrictPathsPutNothingInForUnknownNames) {
    struct Case {
        const char* path;
        const char* lax;     // the shape after Add with the default paths
        const char* strict;  // and with StrictInsertPaths
    } cases[] = {{"a", "a[p,n],b", "a[p,n],b"},
                 {"x\\p", "a[p],b,n", "a[p],b"},
                 {"a\\x", "a[p,n],b", "a[p],b"},
                 {">1\\p", "a[p,n],b", "a[p,n],b"}};
    for (const Case& c : cases)
        for (bool strict : {false, true}) {
            auto tree = MakeTree("T", "a[p],b");
            tree->StrictInsertPaths = strict;
            auto* node = new TTreeFile(nullptr, "n");
            // Add returns false when the path places nothing, so the node is deleted here. With
            // default paths, unknown names are skipped and a path ending at a leaf inserts beside
            // it. With StrictInsertPaths, any unknown name means nothing is inserted.
            if (!tree->Add(node, c.path, nullptr)) delete node;
            EXPECT_EQ(Shape(*tree), strict ? c.strict : c.lax) << c.path << " " << strict;
        }
}

TEST(TreeInsert, AddNewAndInsertByPath) {
    auto tree = MakeTree("T", "a[p],b");
    // The third argument set to true makes a TTreeDir, and each successful AddNew updates
    // LastAdded.
    TreeClass* n1 = tree->AddNew("n1", "", false);
    EXPECT_EQ(tree->LastAdded, n1);
    TreeClass* n2 = tree->AddNew("n2", "a", true);
    EXPECT_EQ(n2->ClassName(), "TTreeDir");
    EXPECT_EQ(n2->Parent, tree->Items[0]);
    // The name is expanded while the tree is still the parent, so %THIS% gives TTree, even though
    // the node then goes beside p in a.
    tree->AddNew("%THIS%", "a\\p", false);  // made with the tree as parent, put beside the leaf p
    // AddNewAt puts the node at position 1 of the group the path names, which is a.
    tree->AddNewAt(1, "first", ">1", false);
    EXPECT_EQ(Shape(*tree), "a[first,p,n2[],TTree],b,n1");

    // A path that resolves to nothing makes no node, returns nullptr and clears LastAdded.
    EXPECT_EQ(tree->AddNew("lost", ">9", false), nullptr);
    EXPECT_EQ(tree->LastAdded, nullptr);
    EXPECT_EQ(Shape(*tree), "a[first,p,n2[],TTree],b,n1");

    int data;
    auto* node = new TTreeFile(nullptr, "d");
    // Insert counts from 1, so "d" becomes the first child of n2. Data is set on the node whether
    // or not the insert succeeds, as the failed Add below shows.
    EXPECT_TRUE(tree->Insert(2, node, ">1>3", &data));
    EXPECT_EQ(node->Data, &data);
    EXPECT_EQ(tree->LastAdded, node);
    auto* other = new TTreeFile(nullptr, "o");
    EXPECT_FALSE(tree->Add(other, ">7", &data));
    EXPECT_EQ(other->Data, &data);
    delete other;
    EXPECT_EQ(Shape(*tree), "a[first,p,n2[d],TTree],b,n1");
}

namespace {

// Unlike the fixture's bar, setting the position here does not call the handler. Max starts at 100
// so the test can see what the tree sets.
struct FakeScrollBar : TreeScrollBar {
    int32_t Position() const override { return position; }
    void SetPosition(int32_t p) override { position = p; }
    int32_t Max() const override { return max; }
    void SetMax(int32_t m) override { max = m; }
    void SetOnChange(std::function<void()> h) override { handler = std::move(h); }
    int32_t position = 0, max = 100;
    std::function<void()> handler;
};

}  // namespace

TEST(TreeDrawingSeam, ConstructionBindsTheSurfaces) {
    platform::RecordingCanvas canvas;
    FakeScrollBar sx, sy;
    int32_t height = 100, width = 80;
    {
        TTree tree(&canvas, &sx, &sy, "T");
        tree.HeightRef = &height;
        tree.WidthRef = &width;
        // Building the tree draws one white pixel at 0,0 and sets the horizontal range to 2048.
        EXPECT_EQ(canvas.Ops, (std::vector<std::string>{"pixel 0,0 $FFFFFF"}));
        EXPECT_EQ(sx.max, 2048);
        EXPECT_EQ(sy.max, 100);
        canvas.Ops.clear();
        // Each bar's handler redraws the tree. With its one row fitting in 100 pixels, the
        // vertical range becomes 0.
        sx.handler();  // each bar's change redraws the tree
        sy.handler();
        EXPECT_EQ(canvas.OpsOf("text"), (std::vector<std::string>{"text 2,2 T on $FFFFFF", "text 2,2 T on $FFFFFF"}));
        EXPECT_EQ(sy.max, 0);

        // The clone registers itself with the bars, so the next change redraws the clone. Its
        // drawing area has to be set before that redraw.
        TreeClass* clone = tree.CloneTo(nullptr);  // a new tree takes the scroll bars over
        static_cast<TTree*>(clone)->HeightRef = &height;
        static_cast<TTree*>(clone)->WidthRef = &width;
        clone->Name = "clone";
        sy.handler();
        EXPECT_EQ(canvas.OpsOf("text").back(), "text 2,2 clone on $FFFFFF");
        delete clone;
    }

    std::vector<std::string> log;
    SetTreeErrorSink([&](const std::string& line) { log.push_back(line); });
    TTreeDir dir(nullptr, "d");
    int32_t y = 0, selectedX = 0;
    // With no owning tree nothing is drawn. The row value passed in, 5, is returned unchanged, and
    // a line is logged.
    EXPECT_EQ(dir.OnDraw(100, 0, y, 5, -1, selectedX), 5);  // no owner tree: nothing drawn
    EXPECT_EQ(log.back(), "[d].Draw(100,0,0,5-1){#Error: not Canvas}");
    SetTreeErrorSink(nullptr);
    TTreeFile leaf(nullptr, "l");
    // Leaves have no draw handler.
    EXPECT_FALSE(bool(leaf.OnDraw));
}

TEST(TreeLifetime, LifeExpiresWithTheNode) {
    auto g = MakeGroup("g", "a[b]");
    // Life hands out a shared token. A weak pointer to it shows whether the node still exists.
    std::weak_ptr<const void> a = g->Items[0]->Life();
    std::weak_ptr<const void> b = static_cast<TreeDir*>(g->Items[0])->Items[0]->Life();
    EXPECT_FALSE(a.expired());
    // FreeAll destroys the children and their subtrees as well, so the token of grandchild b
    // expires too, and the group ends empty.
    g->FreeAll();
    EXPECT_TRUE(a.expired());
    EXPECT_TRUE(b.expired());
    EXPECT_EQ(g->Count, 0u);
}

TEST(TreeChildren, FindFirstOf) {
    struct Case {
        int32_t from;
        char want;
        int32_t pos;
    } cases[] = {{1, '\\', 2}, {2, '\\', 2}, {3, '>', 4}, {5, '\0', 0}, {-3, '\\', 2}, {40, '\0', 0}};
    for (const auto& c : cases) {
        int32_t pos = c.from;
        EXPECT_EQ(FindFirstOf("a\\b>c", pos, ">\\"), c.want) << c.from;
        EXPECT_EQ(pos, c.pos) << c.from;
    }
}
