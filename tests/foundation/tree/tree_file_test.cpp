/*
 * Tests the text save and load of trees, the tree error log, and BufferClass. Each test builds a
 * tree from a shape string with MakeTree, then either writes it with SaveTree into a TempFolder or
 * reads a file with LoadTree. It then compares raw bytes against files in the test data folder, or
 * the Shape and Classes strings of the result. AutoCounter is global state that the text format
 * writes and reads back, so each test sets it before it saves or loads. The log tests replace the
 * process-wide error sink and set it back to nullptr when they finish.
 */
#include "foundation/tree/tree_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "foundation/tree/tree_store.h"
#include "platform/locale/cp1251_literal.h"
#include "tree_test_util.h"

using namespace platform::literals;

using namespace treetest;

namespace {

// Reads in binary mode so the CRLF line ends reach the comparison unchanged. A file that cannot be
// opened gives an empty string, because the iterator range is then empty.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream is flushed and closed at the end of the statement, so a LoadTree on the
// next line sees the whole content.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// PROJECT_SOURCE_DIR is a compile-time macro, so the expected files are read from the source tree
// and not from the build folder.
std::string Golden(const std::string& name) {
    return ReadBytes(std::string(PROJECT_SOURCE_DIR) + "/tests/foundation/tree/data/" + name);
}

std::string GoldenPath(const std::string& name) {
    return std::string(PROJECT_SOURCE_DIR) + "/tests/foundation/tree/data/" + name;
}

// The tree of sample.tree: nesting three levels deep, an empty slot, a
// name with a blank inside, a Cyrillic name ("Ёж"), an empty group and an
// empty name.
TreePtr SampleTree() {
    // Brackets hold a group's children and "~" adds an empty slot. The _cp1251 literal turns the
    // Cyrillic name into code page 1251 bytes before parsing. The leaf with the empty name is
    // added after the shape is built.
    auto tree = MakeTree("T", std::string("A[x,y z,C[D[deep]],~],B,Ёж[1],E[]"_cp1251));
    tree->Add(new TTreeFile(tree.get(), ""));
    return tree;
}

// Classes and names, depth first.
std::string Classes(const TreeDir& group) {
    std::string out;
    for (const TreeClass* child : group.Items) {
        // Empty slots print as "nil". Each entry ends with a blank, so "a[x],~" gives "TTreeDir:a
        // ( TTreeFile:x ) nil ".
        out += child ? child->ClassName() + ":" + child->Name + " " : "nil ";
        if (auto* g = dynamic_cast<const TreeDir*>(child)) out += "( " + Classes(*g) + ") ";
    }
    return out;
}

}  // namespace

TEST(TreeTextFile, WritesTheGoldenFiles) {
    TempFolder dir;
    // 5000000000 does not fit in 32 bits, so sample.tree holds a 64-bit counter; RoundTrip checks
    // that it is read back whole.
    AutoCounter = 5000000000LL;
    auto sample = SampleTree();
    // Kind 0 is the text format, and false means the file is written fresh, not appended.
    SaveTree(*sample, dir.File("sample.tree"), 0, false);
    EXPECT_EQ(ReadBytes(dir.File("sample.tree")), Golden("sample.tree"));

    AutoCounter = 0;
    auto empty = MakeTree("Empty");
    SaveTree(*empty, dir.File("empty.tree"), 0, false);
    EXPECT_EQ(ReadBytes(dir.File("empty.tree")), Golden("empty.tree"));

    AutoCounter = 7;
    auto first = MakeTree("T2", "a[b]");
    auto section = MakeTree("S", "g[h]");
    SaveTree(*first, dir.File("appended.tree"), 0, false);
    // Only the first section carries the counter, so appended.tree keeps 7;
    // AppendedSectionJoinsTheSameTree relies on this.
    AutoCounter = 99;  // an appended section carries no counter
    SaveTree(*section, dir.File("appended.tree"), 0, true);
    EXPECT_EQ(ReadBytes(dir.File("appended.tree")), Golden("appended.tree"));

    // Saving again overwrites.
    AutoCounter = 0;
    // Saving without append truncates the file, so the two-section file becomes the same bytes as
    // empty.tree.
    SaveTree(*empty, dir.File("appended.tree"), 0, false);
    EXPECT_EQ(ReadBytes(dir.File("appended.tree")), Golden("empty.tree"));
}

TEST(TreeTextFile, SavesASubtreeAndAGroupOfAnyKind) {
    TempFolder dir;
    AutoCounter = 3;
    auto tree = MakeTree("T", "A[x,y[z]],B");
    SaveTree(*tree->Items[0], dir.File("sub.tree"), 0, false);
    // The saved node gets the first line with ">", a leaf gets "-", a group gets "+", and each
    // leading "|" is one level further down; "AUTO 3" holds the counter.
    EXPECT_EQ(ReadBytes(dir.File("sub.tree")),
              "#File of Dir\r\n#  version:1.1\r\n#  Type Save: 0 (Save to text)\r\n#  Size Date: 3\r\n"
              "#  Name Tree: A\r\n\r\nAUTO 3\r\n> A\r\n- x\r\n+ y\r\n|- z\r\n");
    // A leaf has nothing below it.
    SaveTree(*tree->Items[1], dir.File("leaf.tree"), 0, false);
    EXPECT_EQ(ReadBytes(dir.File("leaf.tree")),
              "#File of Dir\r\n#  version:1.1\r\n#  Type Save: 0 (Save to text)\r\n#  Size Date: 0\r\n"
              "#  Name Tree: B\r\n\r\nAUTO 3\r\n> B\r\n");
}

TEST(TreeTextFile, RoundTrip) {
    TempFolder dir;
    AutoCounter = 0;
    auto tree = MakeTree("old name", "old");
    TreeClass* dropped = tree->Items[0];
    LoadTree(*tree, GoldenPath("sample.tree"), 0, false);
    // The old child is detached, not destroyed, so the test keeps its pointer from before the load
    // and deletes it here.
    delete dropped;  // loading drops the old children without destroying them

    EXPECT_EQ(AutoCounter, 5000000000LL);  // read as 64 bits
    EXPECT_EQ(tree->Name, "T");
    // The empty slot read from the file comes back as a leaf named "Null". The trailing comma is
    // the unnamed leaf.
    EXPECT_EQ(Shape(*tree), "A[x,y z,C[D[deep]],Null],B,Ёж[1],E[],"_cp1251);
    EXPECT_EQ(Classes(*tree),
              "TTreeDir:A ( TTreeFile:x TTreeFile:y z TTreeDir:C ( TTreeDir:D ( TTreeFile:deep ) ) "
              "TTreeFile:Null ) TTreeFile:B TTreeDir:Ёж ( TTreeFile:1 ) TTreeDir:E ( ) TTreeFile: "_cp1251);

    // Written again, only the empty slot differs: it came back as a leaf.
    SaveTree(*tree, dir.File("again.tree"), 0, false);
    std::string want = Golden("sample.tree");
    // "|# Null" is seven bytes. The slot marker of the first save becomes a leaf line on the
    // second save, and nothing else in the file changes.
    want.replace(want.find("|# Null"), 7, "|- Null");
    EXPECT_EQ(ReadBytes(dir.File("again.tree")), want);
}

TEST(TreeTextFile, AppendedSectionJoinsTheSameTree) {
    AutoCounter = 0;
    auto tree = MakeTree("x");
    // Both sections end up in the one tree. The name and counter come from the first section's
    // header, because the appended section writes no counter.
    LoadTree(*tree, GoldenPath("appended.tree"), 0, false);
    EXPECT_EQ(Shape(*tree), "a[b],g[h]");
    EXPECT_EQ(tree->Name, "T2");
    EXPECT_EQ(AutoCounter, 7);
}

TEST(TreeTextFile, ReaderRules) {
    AutoCounter = 0;
    auto tree = MakeTree("x");
    LoadTree(*tree, GoldenPath("reader_rules.tree"), 0, false);
    // The file's counter line is written in lower case, and the reader still takes it as the
    // counter.
    EXPECT_EQ(AutoCounter, 12);               // "auto" is the AUTO line
    EXPECT_EQ(tree->Name, "Loaded Name");     // trimmed
    EXPECT_EQ(Shape(*tree), "spaced  out[x,weird,g[deep],back],,ctl[Null],50off,cr,tail");
    EXPECT_EQ(tree->Items[0]->ClassName(), "TTreeDir");
    EXPECT_EQ(static_cast<TreeDir*>(tree->Items[0])->Items[1]->ClassName(), "TTreeFile");  // "|?x"
    EXPECT_EQ(static_cast<TreeDir*>(tree->Items[0])->Items[2]->ClassName(), "TTreeDir");   // "|x+"
    // LastAdded points at the last node read, here the final top-level leaf.
    EXPECT_EQ(tree->LastAdded, tree->Items.back());
}

TEST(TreeTextFile, KeepAddsAfterTheChildrenThere) {
    auto tree = MakeTree("T", "mine[m]");
    // With keep set to true the existing children stay, and the loaded nodes go after them.
    LoadTree(*tree, GoldenPath("appended.tree"), 0, true);
    EXPECT_EQ(Shape(*tree), "mine[m],a[b],g[h]");
}

TEST(TreeTextFile, LoadErrorsStopWhereTheyAre) {
    TempFolder dir;
    struct Case {
        std::string content;
        std::string shapeAfter;
        std::function<void(TTree&, const std::string&)> expectThrow;
    } cases[] = {
        {"- a\r\n|- below a leaf\r\n- c\r\n", "a",
         [](TTree& t, const std::string& f) { EXPECT_THROW(LoadTree(t, f, 0, false), TreeCastError); }},
        {"|- nothing above\r\n", "",
         [](TTree& t, const std::string& f) { EXPECT_THROW(LoadTree(t, f, 0, false), TreeCastError); }},
        {"+ a\r\n|# Null\r\n||- below an empty slot\r\n", "a[Null]",
         [](TTree& t, const std::string& f) { EXPECT_THROW(LoadTree(t, f, 0, false), TreeCastError); }},
        {"+ a\r\nAUTO 12x\r\n- b\r\n", "a[]",
         [](TTree& t, const std::string& f) { EXPECT_THROW(LoadTree(t, f, 0, false), TreeConvertError); }},
        {"AUTO\r\n", "",
         [](TTree& t, const std::string& f) { EXPECT_THROW(LoadTree(t, f, 0, false), TreeConvertError); }},
        {"AUTO 9223372036854775808\r\n", "",
         [](TTree& t, const std::string& f) { EXPECT_THROW(LoadTree(t, f, 0, false), TreeConvertError); }},
    };
    for (const auto& c : cases) {
        const std::string file = dir.File("bad.tree");
        WriteBytes(file, c.content);
        auto tree = MakeTree("T");
        c.expectThrow(*tree, file);
        EXPECT_EQ(Shape(*tree), c.shapeAfter) << c.content;
    }

    // A negative counter below the 32-bit range is accepted, which shows that the value is parsed
    // as a signed 64-bit number.
    WriteBytes(dir.File("auto.tree"), "AUTO -9000000000\r\n");
    auto tree = MakeTree("T");
    LoadTree(*tree, dir.File("auto.tree"), 0, false);
    EXPECT_EQ(AutoCounter, -9000000000LL);
}

TEST(TreeTextFile, FileErrorsAndWrongNodes) {
    TempFolder dir;
    auto tree = MakeTree("T", "a");
    // Loading a file that does not exist throws even with keep set. Appending to a file that does
    // not exist throws and does not create it.
    EXPECT_THROW(LoadTree(*tree, dir.File("missing.tree"), 0, true), TreeFileError);
    EXPECT_THROW(SaveTree(*tree, dir.File("missing.tree"), 0, true), TreeFileError);
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.tree")));
    EXPECT_THROW(SaveTree(*tree, dir.File("no/such/folder.tree"), 0, false), TreeFileError);

    // Loading needs a tree root; the children are dropped first all the same.
    auto group = MakeGroup("g", "kept");
    TreeClass* child = group->Items[0];
    // The group is not a TTree, so the load throws TreeCastError. The children have already been
    // dropped by then, and the test deletes the detached child itself.
    EXPECT_THROW(LoadTree(*group, GoldenPath("empty.tree"), 0, false), TreeCastError);
    EXPECT_EQ(group->Count, 0u);
    delete child;
}

TEST(TreeTextFile, OtherKinds) {
    TempFolder dir;
    auto tree = MakeTree("T", "a");
    std::vector<std::string> calls;
    // Each FormatHandlers entry is a pair of save and load callbacks. In this test only kind 2
    // reaches the first pair.
    tree->FormatHandlers.push_back(
        {[&](TreeClass& n, const std::string& f) { calls.push_back("save " + n.Name + " " + f); },
         [&](TreeClass& n, const std::string& f) { calls.push_back("load " + n.Name + " " + f); }});

    // Kind 1 writes no file and calls no handler, and kind 3 finds no pair. Only the kind 2 save
    // and load below are recorded.
    SaveTree(*tree, dir.File("k1"), 1, false);
    SaveTree(*tree, "f", 2, false);
    SaveTree(*tree, "f", 3, false);  // no such pair
    LoadTree(*tree, "f", 2, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"save T f", "load T f"}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("k1")));
    EXPECT_EQ(Shape(*tree), "a");

    TreeClass* a = tree->Items[0];
    // With kind 1 and keep set to false, the children are detached and nothing is read in, so the
    // test deletes the old child.
    LoadTree(*tree, "f", 1, false);  // does nothing but drop the children
    EXPECT_EQ(Shape(*tree), "");
    delete a;

    auto group = MakeGroup("g");
    // The group has no handler list, so the call count stays at two.
    SaveTree(*group, "f", 2, false);  // only a tree root has handlers
    EXPECT_EQ(calls.size(), 2u);
}

TEST(TreeErrorLog, FirstLineOfARunOpensTheLog) {
    std::vector<std::string> lines;
    // Each new sink starts a run. The first line written in a run is preceded by a header "# open
    // in [h:mm:ss/dd.mm.yyyy]", so three writes give five lines.
    SetTreeErrorSink([&](const std::string& line) { lines.push_back(line); });
    WriteTreeErrorLog("one");
    WriteTreeErrorLog("two");
    SetTreeErrorSink([&](const std::string& line) { lines.push_back(line); });
    WriteTreeErrorLog("three");
    SetTreeErrorSink(nullptr);
    ASSERT_EQ(lines.size(), 5u);
    const std::regex header(R"(# open in \[\d{1,2}:\d\d:\d\d/\d\d\.\d\d\.\d{4}\])");
    EXPECT_TRUE(std::regex_match(lines[0], header)) << lines[0];
    EXPECT_EQ(lines[1], "one");
    EXPECT_EQ(lines[2], "two");
    EXPECT_TRUE(std::regex_match(lines[3], header)) << lines[3];
    EXPECT_EQ(lines[4], "three");
}

TEST(TreeErrorLog, FileInTheCurrentFolder) {
    TempFolder dir;
    const auto previous = std::filesystem::current_path();
    // With a null sink the log goes to ErrorFileLog.log in the current folder, so the test works
    // inside a temporary folder.
    std::filesystem::current_path(dir.Path());

    // A folder in the file's place: the log cannot be opened and says so.
    std::filesystem::create_directory("ErrorFileLog.log");
    SetTreeErrorSink(nullptr);
    EXPECT_THROW(WriteTreeErrorLog("lost"), TreeFileError);
    std::filesystem::remove("ErrorFileLog.log");

    WriteTreeErrorLog("one");
    WriteTreeErrorLog("two");
    // Setting the sink, even to nullptr, ends the run. The next line opens the file again, writes
    // a fresh header and adds to the text already there.
    SetTreeErrorSink(nullptr);  // as a new run: closes, and the next line opens again
    WriteTreeErrorLog("three");
    SetTreeErrorSink(nullptr);
    // The log name is relative, so the file is read before the old folder is restored.
    const std::string text = ReadBytes("ErrorFileLog.log");
    std::filesystem::current_path(previous);

    const std::regex want(
        "# open in \\[[0-9:]+/[0-9.]+\\]\r\none\r\ntwo\r\n# open in \\[[0-9:]+/[0-9.]+\\]\r\nthree\r\n");
    EXPECT_TRUE(std::regex_match(text, want)) << text;
}

TEST(TreeTextFile, BufferClass) {
    BufferClass b;
    // On an empty buffer, Pop and Top give 0, and SetTop changes nothing, so Count stays 0.
    EXPECT_EQ(b.Pop(), 0);
    EXPECT_EQ(b.Top(), 0);
    b.SetTop(4);
    EXPECT_EQ(b.Count(), 0);
    b.Push(5);
    b.Push((int64_t{1} << 32) | 7);
    b.Push(0xFFFFFFFFLL);
    // Item counts from the bottom starting at 0. An index past the top or below 0 gives 0.
    EXPECT_EQ(b.Item(0), 5);
    EXPECT_EQ(b.Item(3), 0);
    EXPECT_EQ(b.Item(-1), 0);
    // Pop returns only the low 32 bits as a signed value, so 0xFFFFFFFF comes out as -1. Top below
    // returns all 64 bits.
    EXPECT_EQ(b.Pop(), -1);  // the low 32 bits, signed
    EXPECT_EQ(b.Top(), (int64_t{1} << 32) | 7);
    // SetTop overwrites the top entry, so the next Pop gives 9 and not the low bits of the pushed
    // value.
    b.SetTop(9);
    EXPECT_EQ(b.Pop(), 9);
    EXPECT_EQ(b.Pop(), 5);
    EXPECT_EQ(b.Count(), 0);
}
