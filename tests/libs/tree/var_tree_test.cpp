/*
 * Tree values are tested through script text. Calling a node with a name and a parent path adds a
 * group, calling it with a path alone finds one, and '>N' picks a child by its 1-based number.
 * Each test runs a script and compares the printed output line by line. Together they cover data
 * held by nodes, children turned into arrays, name searches, cursor walks, sorting, renaming,
 * closing and destroying nodes that other values still refer to, and saving to and loading from a
 * text file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/engine/builtins/script_fixture.h"

namespace {

using TreeValues = ScriptFixture;

// root with a group a (holding b) made as in the scripts below.
const char kRootAB[] = "tr = Tree('root'); a = tr('a', ''); tr('b', 'a');";

// Both / and an escaped backslash separate path parts, and paths print with backslashes. An
// unknown name returns the root, and a child number past the end gives Null. An empty call here
// gives c, the node added last. tr.Size counts the three nodes below the root; Count counts direct
// children only.
TEST_F(TreeValues, CallsAddAndFindGroups) {
    EXPECT_EQ(Run(std::string(kRootAB) +
                  "Output(tr.to_s);"
                  "Output(tr('a/b').Path, '|', tr('a\\\\b').Path, '|', a('b').Path);"
                  "Output(tr('x').Name, '|', tr('>5').IsNull, '|', tr('>1').Name);"
                  "c = a('c', 'b'); Output(c.Path, '|', tr().Path, '|', a('>1').Path);"
                  "Output(tr.Size, tr.Count, a.Count, c.Parent.Path, c.Base.Name, tr.Parent.IsNull);"),
              "Tree(1/2, \"root\")\n"
              "a\\b|a\\b|a\\b\n"
              "root|True|a\n"
              "a\\b\\c|a\\b\\c|a\\b\n"
              "311a\\brootTrue\n");
}

// Assigning copies the value in, so changing x afterwards leaves 7. Assigning Data to itself keeps
// it, and DataClear leaves Null.
TEST_F(TreeValues, DataIsOwnedByTheNode) {
    EXPECT_EQ(Run(std::string(kRootAB) +
                  "a.Data = 5; Output(a.Data);"
                  "x = 7; a.Data = x; x = 8; Output(a.Data);"
                  "a.Data = a.Data; Output(a.Data);"
                  "a.DataClear; Output(a.Data.IsNull, a.Data.Type);"),
              "5\n7\n7\nTrueNull\n");
}

// List gives child names keyed by position, and Get maps names to nodes. Datas takes only children
// holding data, skipping q. to_a gathers data from every level below, p's 1 and r's 3.
TEST_F(TreeValues, ChildrenAsArrays) {
    EXPECT_EQ(Run("tr = Tree('root'); a = tr('a', ''); p = a('p', ''); q = a('q', ''); r = p('r', '');"
                  "p.Data = 1; r.Data = 3;"
                  "Output(a.List);"
                  "g = a.Get; Output(g.Keys.Join(','), ' ', g['q'].Path);"
                  "Output(a.Datas);"
                  "a.CursorProbe = 0; Output(a.to_a, ' ', a.Position);"),
              "<1/2:False> 0 => Str:[ p ]; 1 => Str:[ q ]; \n"
              "p,q a\\q\n"
              "<0/1:False> p => Int:[ 1 ]; \n"
              "<1/2:False> p => Int:[ 1 ]; r => Int:[ 3 ];  1\n");
}

// Index matches names regardless of case, counts from 1, and gives 0 for none: 'A' finds a at 1
// and 'b' finds B at 2. rIndex searches from the end, so 'a' finds A at 3. A deleted node keeps
// its name a, and its Path shrinks to that name.
TEST_F(TreeValues, NameSearchesAndDelete) {
    EXPECT_EQ(Run("tr = Tree('root'); tr('a', ''); tr('B', ''); tr('A', '');"
                  "Output(tr.Index('A'), tr.Index('b'), tr.Index('zz'), tr.rIndex('a'));"
                  "first = tr('>1'); tr.Delete(1); Output(tr.Count, first.Name, first.Path);"
                  "tr.Delete(0); Output(tr.List.Join(','));"),
              "1203\n2aa\nB\n");
    EXPECT_EQ(Run("tr = Tree('root'); tr('x', ''); tr('y', ''); Output(tr.rIndex('x'));"), "1\n");
}

// for gives each child with a 1-based key. Position 2 selects q without setting EOF, and stepping
// past the last child sets EOF with Element Null.
TEST_F(TreeValues, CursorWalkAndEach) {
    EXPECT_EQ(Run("tr = Tree('root'); a = tr('a', ''); a('p', ''); a('q', '');"
                  "for (c, k in a) Output(c.Name, k);"
                  "a.Position = 2; Output(a.Element.Name, a.EOF); a.>; Output(a.EOF, a.Element.IsNull);"),
              "p1\nq2\nqFalse\nTrueTrue\n");
}

// Each slice search with 0 goes on from the previous match: first g2\x, then nothing. Indexing by
// the root's own name returns the root.
TEST_F(TreeValues, SearchBelowVisitsEveryMatchOnce) {
    // root[g1[x], g2[x, q]]: x, then the next x, then none.
    EXPECT_EQ(Run("tr = Tree('root'); tr('g1', ''); tr('x', 'g1'); tr('g2', ''); tr('x', 'g2'); tr('q', 'g2');"
                  "Output(tr['x'].Path, ' ', tr:['x'..0].Path, ' ', tr:['x'..0].IsNull);"
                  "Output(tr['root'].Name, tr['nothing'].Type);"),
              "g1\\x g2\\x True\nrootNull\n");
}

// Byte order puts uppercase first, A before a. Sort orders only the node's own children, leaving
// b's c,B; SortAll reaches every level.
TEST_F(TreeValues, SortByNameInByteOrder) {
    EXPECT_EQ(Run("tr = Tree('root'); tr('b', ''); tr('A', ''); tr('a', ''); tr('c', 'b'); tr('B', 'b');"
                  "tr.Sort; Output(tr.List.Join(','), ' ', tr('b').List.Join(','));"
                  "tr.SortAll; Output(tr('b').List.Join(','));"),
              "A,a,b c,B\nB,c\n");
}

// The escaped % marks are expanded, so %name% becomes TTreeDir, and the node is then found by its
// expanded name.
TEST_F(TreeValues, RenameExpandsMacros) {
    EXPECT_EQ(Run("tr = Tree('root'); a = tr('a', ''); a.Name = 'new\\%name\\%'; Output(a.Name, tr('newTTreeDir').Path);"),
              "newTTreeDirnewTTreeDir\n");
}

// Close on a subgroup leaves it and its children reachable. Close on the root makes tr, keep and b
// Null, and keep prints as Tree with a Null path and size 0. After DestroyList, c is Null, while
// b, deleted beforehand, survives alone, with its name as Path and a Null Parent.
TEST_F(TreeValues, CloseAndDestroyList) {
    EXPECT_EQ(Run(std::string(kRootAB) +
                  "b = a('b'); b.Data = 1; keep = tr; a.Close; Output(a.IsNull, b.Path);"
                  "tr.Close; Output(tr.Type, keep.IsNull, b.IsNull, keep, '|', keep.Path, '|', keep.Size);"),
              "Falsea\\b\nNullTrueTrueTree|Null|0\n");
    // Values over destroyed nodes, and a node dropped from a group that was
    // destroyed since, never reach freed memory.
    EXPECT_EQ(Run(std::string(kRootAB) +
                  "b = a('b'); a.Delete(1); a('c', ''); c = a('c'); c('d', ''); g = a.Get;"
                  "tr.DestroyList;"
                  "Output(tr.Count, tr.Size, c.IsNull, g['c'].IsNull, '|', b.Path, '|', b.Parent.IsNull, b.Base.Name);"
                  "Output(a.IsNull, a.Name, a.Path, a.Count, a.List.Size, a('x').IsNull, a:['b'..0].IsNull);"
                  "for (e in c) Output(e.IsNull);"),
              "00TrueTrue|b|Trueb\nTrueNullNullNull0TrueTrue\nTrue\n");
}

// A subgroup's SaveAs creates no file. Load gives u the saved name and children, while the earlier
// value old keeps its name. Loading into u('a') leaves u.Size at 3, and a missing file's error
// names its path.
TEST_F(TreeValues, SaveAsAndLoadRoundTrip) {
    const std::string file = In("tree.txt");
    EXPECT_EQ(Run(std::string(kRootAB) + "tr('c', ''); tr.SaveAs('" + file +
                  "'); a.SaveAs('" + In("not-a-root.txt") +
                  "');"
                  "u = Tree('other'); u('old', ''); old = u('old'); u.Load('" + file +
                  "'); Output(u.Name, u.Size, u('a\\\\b').Path, u.List.Join(','), old.Name);"
                  "u('a').Load('" + file + "'); Output(u.Size);"),
              "root3a\\ba,cold\n3\n");
    // Read as binary, so the CRLF line ends compare as written. Searching for '> root' skips the
    // header before the tree.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().substr(text.str().find("> root")), "> root\r\n+ a\r\n|+ b\r\n+ c\r\n");
    EXPECT_FALSE(std::filesystem::exists(In("not-a-root.txt")));
    const std::string message = Error("u = Tree('x'); u.Load('" + In("missing.txt") + "');");
    EXPECT_NE(message.find("missing.txt"), std::string::npos) << message;
}

// A '-' line loads a leaf, which answers like an empty group: Size and Count 0, Position 1 with
// EOF set, and every mutator changes nothing. Searching by its own name finds the leaf itself.
TEST_F(TreeValues, LeavesActAsGroupsWithoutChildren) {
    const std::string file = In("leaves.txt");
    std::ofstream(file, std::ios::binary) << "#File of Dir\r\nAUTO 0\r\n> t\r\n+ g\r\n|- leaf\r\n";
    EXPECT_EQ(Run("tr = Tree('x'); tr.Load('" + file +
                  "'); lf = tr('g\\\\leaf');"
                  "Output(lf.to_s, ' ', lf.Size, lf.Count, lf.Position, lf.EOF, lf.Element.IsNull);"
                  "Output(lf.List.Size, lf.Get.Size, lf.Datas.Size, lf.to_a.Size, lf.Index('x'), lf.rIndex('x'));"
                  "lf.Sort; lf.SortAll; lf.Clear; lf.DestroyList; lf.Delete(1); lf.>; lf.<<;"
                  "Output(lf['leaf'].Path, lf['x'].IsNull, lf().IsNull, lf('leaf').Path, lf.Parent.Name);"),
              "Tree(1/0, \"g\\leaf\") 001TrueTrue\n000000\ng\\leafTrueTrueg\\leafg\n");
}

}  // namespace
