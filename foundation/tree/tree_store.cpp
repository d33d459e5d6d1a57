/*
 * Keeps the tree's nodes, groups and root: it expands name macros, matches masks, edits child
 * lists so that Count always follows Items, and walks paths and searches down from a known group.
 * Each walk goes down by recursion, telling groups from leaves with dynamic_cast. AutoCounter is
 * global state that every %AUTO% expansion in any node moves on. A FindNext with Continue false
 * has to come before calls with Continue true, since resuming reads the Cursor and SearchAtSelf_
 * values that the earlier calls left in each group on the way.
 */
#include "foundation/tree/tree_store.h"

#include <charconv>

#include "foundation/tree/tree_file.h"
#include "platform/locale/number_text.h"
#include "platform/locale/case_tables.h"

// Only the low 32 bits are used, read as signed: 4294967301 gives "5" and 2147483648 gives
// "-2147483648".
int64_t AutoCounter = 0;

namespace {

// Names of different lengths are unequal before any case folding is done.
bool NamesEqualIgnoringLatinCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && platform::UpperLatin(a) == platform::UpperLatin(b);
}

// A decimal 32-bit integer, or 0 when the text is not one.
int32_t IntOrZero(const std::string& s) {
    int32_t v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // A sign other than '-', a space, trailing text ("12a"), empty text or a value that overflows
    // all give 0.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return 0;
    return v;
}

// Null for a leaf and for a null node.
TreeDir* AsGroup(TreeClass* node) { return dynamic_cast<TreeDir*>(node); }

}  // namespace

// ---------------------------------------------------------------------------
// TreeClass

TreeClass::TreeClass(TreeDir* ParentNode, const std::string& NewName)
    : TreeClass(ParentNode, NewName, "TreeClass") {}

// Parent and ClassName_ are set before SetName runs, so %THIS% and %NAME% can use them. Life_ is
// one shared allocation per node, and the weak pointers that Life() hands out expire when it is
// released.
TreeClass::TreeClass(TreeDir* ParentNode, const std::string& NewName, const char* ClassName)
    : Parent(ParentNode), ClassName_(ClassName), Life_(std::make_shared<const char>(0)) {
    SetName(NewName);
}

TreeClass::~TreeClass() = default;

void TreeClass::SetName(const std::string& NewName) {
    std::string s = NewName;
    // Each pass removes the first '%' and searches again from the start, so a '%' inside an
    // inserted value is expanded as well.
    for (size_t p; (p = s.find('%')) != std::string::npos;) {
        s.erase(p, 1);
        size_t close = s.find('%', p);
        // Without a closing '%' the key is empty. Otherwise it is the upper-cased text between the
        // two signs.
        std::string key = close == std::string::npos ? std::string() : platform::UpperLatin(s.substr(p, close - p));
        if (key.size() > 25) key.resize(25);
        s.erase(p, key.size() + 1);

        std::string value;
        if (key == "NAME") {
            value = ClassName_;
        } else if (key == "AUTO") {
            // With AutoCounter 7, "Item%auto%" gives "Item7" and leaves the counter at 8.
            value = std::to_string(static_cast<int32_t>(static_cast<uint32_t>(AutoCounter)));
            ++AutoCounter;
        } else if (key == "THIS") {
            value = Parent ? Parent->ClassName() : std::string();
        } else if (key == "DATE") {
            value = platform::DateToText(platform::Today());
        } else if (key == "TIME") {
            value = platform::TimeToText(platform::Now());
        } else {
            // An unknown key becomes its upper-cased text: "a%foo%b" gives "aFOOb".
            value = key;
        }
        s.insert(p, value);
    }
    Name = s;
}

void TreeClass::GetPath(std::string& S) const {
    std::vector<const TreeClass*> ancestors;
    for (const TreeClass* p = Parent; p; p = p->Parent) ancestors.push_back(p);
    S.clear();
    // The last ancestor is the root, which the path leaves out.
    for (size_t i = ancestors.size(); i-- > 1;) {
        // For root R > A > B > node N, ancestors holds [B, A, R]; i runs 2 then 1 and adds A and
        // then B, which gives "A\B\N".
        S += ancestors[i - 1]->Name;
        S += '\\';
    }
    S += Name;
}

bool TreeClass::MatchMask(const std::string& Text, const std::string& Mask) {
    if (Mask.empty()) return true;
    // '?' moves t on without checking the text, '*' only marks that the next literal is to be
    // searched for, and '\' makes the next mask character literal.
    size_t t = 1;  // 1-based position in Text
    bool star = false, escape = false;
    auto at = [&](size_t pos) -> int {
        // Outside the text the lambda gives -1, which equals no byte, so every test at that place
        // fails.
        return pos >= 1 && pos <= Text.size() ? static_cast<unsigned char>(Text[pos - 1]) : -1;
    };
    for (size_t m = 0; m < Mask.size(); ++m) {
        const auto c = static_cast<unsigned char>(Mask[m]);
        bool literal = escape;
        escape = false;
        if (!literal) {
            if (c == '?') {
                ++t;
                continue;
            }
            if (c == '*') {
                star = true;
                continue;
            }
            if (c == '\\') {
                escape = true;
                continue;
            }
            if (c == '#') {
                int ch = at(t);
                if (!(ch >= '0' && ch <= '9')) return false;
            } else if (c == '@') {
                int ch = at(t);
                // Bytes from 192 up count as letters along with ASCII letters.
                if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch >= 192)) return false;
            } else {
                literal = true;
            }
        }
        if (literal) {
            // The search stops at the first occurrence and does not backtrack: "*bc" fails on
            // "abbc", because the b at position 2 is taken and 'c' is then compared with 'b'.
            if (star) {
                while (t <= Text.size() && at(t) != c) ++t;
                star = false;
            }
            if (at(t) != c) return false;
        }
        // step on
        ++t;
        // Running out of text with mask left fails, but text left over after the mask does not:
        // mask "ab" matches "abc".
        if (t > Text.size() && m + 1 < Mask.size()) return false;
    }
    return true;
}

void TreeClass::GetText(int32_t, const std::string&, std::string& Text) const { Text = Name; }

void TreeClass::SetText(const std::string&, const std::string&, const std::string&) {}

void TreeClass::ApplyFilter(const std::string& Mask) {
    // Without this guard an empty name would match masks such as "*".
    Matched = (Name.empty() && !Mask.empty()) ? false : MatchMask(Name, Mask);
}

TreeClass* TreeClass::CloneTo(TreeClass* Dest) {
    // A new node has no parent and gets Data null and no OnDraw. Its name passes through SetName
    // again.
    if (!Dest) Dest = new TreeClass(nullptr, Name);
    // A group keeps Count equal to its own child list.
    if (!AsGroup(Dest)) Dest->Count = Count;
    Dest->Matched = Matched;
    Dest->Shown = Shown;
    Dest->Row = Row;
    return Dest;
}

bool TreeClass::ClickAt(int32_t, int32_t) { return true; }

void TreeClass::SetState(NodeState) {}

void TreeClass::GetState(NodeState& State) const { State = NodeState{}; }

bool TreeClass::IsExpanderHit(int32_t) const { return false; }

// ---------------------------------------------------------------------------
// TreeDir

TreeClass* TreeDir::GetItem(int32_t Index) const {
    if (Index == 0) return const_cast<TreeDir*>(this);
    // A negative Index turns into a huge unsigned value and gives null. With Count 3, GetItem(3)
    // is Items[2] and GetItem(4) is null.
    if (static_cast<uint32_t>(Index) > Items.size()) return nullptr;
    return Items[Index - 1];
}

int32_t TreeDir::IndexOfName(const std::string& ChildName) const {
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i] && NamesEqualIgnoringLatinCase(Items[i]->Name, ChildName)) return static_cast<int32_t>(i + 1);
    return 0;
}

int32_t TreeDir::LastIndexOfName(const std::string& ChildName) const {
    for (size_t i = Items.size(); i > 0; --i)
        if (Items[i - 1] && NamesEqualIgnoringLatinCase(Items[i - 1]->Name, ChildName))
            return static_cast<int32_t>(i);
    return 0;
}

void TreeDir::Add(TreeClass* Node) {
    Items.push_back(Node);
    SyncCount();
    // The node is not taken out of a list that it is already in.
    if (Node) Node->Parent = this;
}

void TreeDir::Insert(int32_t Index, TreeClass* Node) {
    // A negative Index, or Count+1 and more, appends. With 3 children, Insert(3) puts the node
    // third and moves the old third to 4, while Insert(4) appends.
    if (static_cast<uint32_t>(Index) > Items.size()) {
        Add(Node);
        return;
    }
    size_t at = Index == 0 ? 0 : static_cast<size_t>(Index) - 1;
    Items.insert(Items.begin() + static_cast<std::ptrdiff_t>(at), Node);
    SyncCount();
    if (Node) Node->Parent = this;
}

void TreeDir::DeleteItem(int32_t Index) {
    if (Items.empty()) return;
    // With 3 children, DeleteItem(0), DeleteItem(-1) and DeleteItem(9) each remove the third
    // child.
    size_t at = (Index == 0 || static_cast<uint32_t>(Index) > Items.size()) ? Items.size() - 1
                                                                            : static_cast<size_t>(Index) - 1;
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(at));
    SyncCount();
}

void TreeDir::ClearItems() {
    Items.clear();
    SyncCount();
}

void TreeDir::FreeAll() {
    for (TreeClass* child : Items) {
        if (!child) continue;
        // A group's subtree is destroyed before the group itself.
        if (TreeDir* g = AsGroup(child)) g->FreeAll();
        delete child;
    }
    ClearItems();
}

int32_t TreeDir::CountShown() const {
    int32_t n = 0;
    for (TreeClass* child : Items) {
        if (!child || !child->Shown) continue;
        ++n;
        // A hidden group's subtree is not counted, even when its children are Shown.
        if (TreeDir* g = AsGroup(child)) n += g->CountShown();
    }
    return n;
}

int32_t TreeDir::CountAll() const {
    // Count includes null slots. Every group is descended, shown or not.
    int32_t n = static_cast<int32_t>(Count);
    for (TreeClass* child : Items)
        if (TreeDir* g = AsGroup(child)) n += g->CountAll();
    return n;
}

TreeClass* TreeDir::CurrentItem() const {
    // A negative Cursor turns into a large unsigned value and gives null.
    return static_cast<uint32_t>(Cursor) < Items.size() ? Items[static_cast<uint32_t>(Cursor)] : nullptr;
}

bool TreeDir::Exhausted() const {
    // With Count 0 the bound is -1, so a Cursor of 0 is already exhausted. Only the last child is
    // looked at further.
    if (static_cast<int64_t>(Cursor) < static_cast<int64_t>(Count) - 1) return false;
    TreeDir* last = Items.empty() ? nullptr : AsGroup(Items.back());
    return !last || last->Exhausted();
}

// The search keeps its place in the cursors: after a match below a group,
// the group's Cursor is on the child that holds it; SearchAtSelf_ marks a
// group that matched by its own name, so that resuming goes on with its
// first child instead of stepping over it or returning it again.
TreeClass* TreeDir::FindNext(const std::string& SearchName, bool Continue) {
    if (Continue) return FindNextResume(SearchName);
    // Names are compared here with case, unlike IndexOfName.
    SearchAtSelf_ = Name == SearchName;
    if (SearchAtSelf_) return this;
    Cursor = 0;
    return FindNextFrom(0, SearchName);
}

TreeClass* TreeDir::FindNextResume(const std::string& SearchName) {
    if (SearchAtSelf_) {
        SearchAtSelf_ = false;
        Cursor = 0;
        return FindNextFrom(0, SearchName);
    }
    const int64_t at = Cursor;
    // The child group that holds the last match is searched on first; only when it has no further
    // match does the search move on to the next sibling.
    if (at >= 0 && at < static_cast<int64_t>(Items.size())) {
        if (TreeDir* g = AsGroup(Items[static_cast<size_t>(at)]))
            if (TreeClass* found = g->FindNextResume(SearchName)) return found;
    }
    return FindNextFrom(at + 1 < 0 ? 0 : static_cast<size_t>(at + 1), SearchName);
}

TreeClass* TreeDir::FindNextFrom(size_t Start, const std::string& SearchName) {
    for (size_t pos = Start; pos < Items.size(); ++pos) {
        // Cursor is set before descending, so that after a match it names the child that holds it.
        Cursor = static_cast<int32_t>(pos);
        TreeClass* child = Items[pos];
        if (!child) continue;
        if (TreeDir* g = AsGroup(child)) {
            // The child group tests its own name first, so groups match as well as leaves.
            if (TreeClass* found = g->FindNext(SearchName, false)) return found;
        } else if (child->Name == SearchName) {
            return child;
        }
    }
    return nullptr;
}

void TreeDir::MatchAll() {
    Matched = true;
    for (TreeClass* child : Items) {
        if (!child) continue;
        if (TreeDir* g = AsGroup(child))
            g->MatchAll();
        else
            child->Matched = true;
    }
}

void TreeDir::ApplyFilter(const std::string& Mask) {
    TreeClass::ApplyFilter(Mask);
    if (Matched) {
        // Once a group's own name matches, its whole subtree is marked matched without being
        // tested.
        MatchAll();
        return;
    }
    bool any = false;
    for (TreeClass* child : Items) {
        if (!child) continue;
        child->ApplyFilter(Mask);
        any = any || child->Matched;
    }
    // A group whose name fails stays matched only when at least one child matched.
    if (any) Matched = true;
}

void TreeDir::CopyGroupTo(TreeDir& Dest) const {
    // The clone holds the same child pointers, and their Parent still names the source group.
    Dest.Items = Items;
    Dest.SyncCount();
    Dest.Cursor = Cursor;
    Dest.Expanded = Expanded;
}

TreeClass* TreeDir::CloneTo(TreeClass* Dest) {
    TreeDir* group = Dest ? AsGroup(Dest) : new TreeDir(nullptr, Name);
    // A Dest that is not a group throws. The group fields are copied first, and the base copy then
    // leaves Count, already synced, as it is.
    if (!group) throw TreeCastError();
    CopyGroupTo(*group);
    return TreeClass::CloneTo(group);
}

bool TreeDir::ClickAt(int32_t DX, int32_t ClickRow) {
    bool result = true;
    // Only shown and matched children are asked, in order, and the first false ends the loop.
    for (size_t i = 0; i < Items.size() && result; ++i) {
        TreeClass* child = Items[i];
        if (child && child->Shown && child->Matched) result = child->ClickAt(DX, ClickRow);
    }
    return result;
}

TreeClass* TreeDir::FindByPath(const std::string& Path) {
    const size_t sep = Path.find('\\');
    const std::string first = Path.substr(0, sep);
    // The 1-based position is stored as a 0-based Cursor, so Cursor lands on the next child.
    Cursor = IndexOfName(first);
    if (Cursor == 0) return nullptr;
    TreeClass* child = Items[static_cast<size_t>(Cursor) - 1];
    if (!child) return nullptr;
    const std::string rest = sep == std::string::npos ? std::string() : Path.substr(sep + 1);
    if (!rest.empty())
        if (TreeDir* g = AsGroup(child)) return g->FindByPath(rest);
    return child;
}

void TreeDir::ReplaceByPath(const std::string& Path, TreeClass* Node) {
    const size_t sep = Path.find('\\');
    const std::string first = Path.substr(0, sep);
    const std::string rest = sep == std::string::npos ? std::string() : Path.substr(sep + 1);
    Cursor = IndexOfName(first);
    TreeClass* child = Cursor == 0 ? nullptr : Items[static_cast<size_t>(Cursor) - 1];
    if (!child) {
        // The log line shows a Cursor of 0 as -1. Node is not stored anywhere.
        WriteTreeErrorLog("[" + Name + "].SetFn(" + rest + "," + (Node ? Node->ClassName() : "nil") +
                          "){nul element ar<" + std::to_string(Cursor - 1) + "> /\"nil\"}");
        return;
    }
    if (!rest.empty())
        if (TreeDir* g = AsGroup(child)) {
            g->ReplaceByPath(rest, Node);
            return;
        }
    // The old child is not freed, and Node's Parent is not set.
    Items[static_cast<size_t>(Cursor) - 1] = Node;
}

void TreeDir::CollectData(VPArray& Out) {
    Out.clear();
    for (TreeClass* child : Items) {
        if (!child) continue;
        if (TreeDir* g = AsGroup(child)) {
            VPArray part;
            // A separate vector is needed because each call first clears its own Out, so passing
            // Out down would wipe what was gathered before. A group adds only its leaves' Data,
            // never its own.
            g->CollectData(part);
            AppendPointers(Out, part);
        } else {
            Out.push_back(child->Data);
        }
    }
}

// ---------------------------------------------------------------------------
// TTreeDir

TTreeDir::TTreeDir(TreeDir* ParentNode, const std::string& NewName, const char* ClassName)
    : TreeDir(ParentNode, NewName, ClassName) {
    // The handler is bound to this node. A clone made through CloneTo gets its own handler from
    // its constructor.
    OnDraw = [this](int32_t Height, int32_t X, int32_t& Y, int32_t DrawRow, int32_t SelectedRow,
                    int32_t& SelectedX) { return DrawItem(Height, X, Y, DrawRow, SelectedRow, SelectedX); };
}

TreeClass* TTreeDir::CloneTo(TreeClass* Dest) {
    // Any kind of group is accepted as Dest; without one, a TTreeDir is made.
    TreeDir* group = Dest ? AsGroup(Dest) : new TTreeDir(nullptr, Name);
    if (!group) throw TreeCastError();
    CopyGroupTo(*group);
    return TreeClass::CloneTo(group);
}

// ---------------------------------------------------------------------------
// TTree

TTree::TTree(TreeCanvas* TreeCanvasRef, TreeScrollBar* HorizontalBar, TreeScrollBar* VerticalBar,
             const std::string& NewName, const char* ClassName)
    : TreeDir(nullptr, NewName, ClassName), ScrollX(HorizontalBar), ScrollY(VerticalBar), Canvas(TreeCanvasRef) {
    if (Canvas) Canvas->SetPixel(0, 0, kTreeWhite);
    for (TreeScrollBar* bar : {ScrollX, ScrollY}) {
        if (!bar) continue;
        // Both bars report their changes to Change with the sender class "TScrollBar".
        bar->SetOnChange([this] { Change("TScrollBar"); });
    }
    if (ScrollX) ScrollX->SetMax(2048);
}

TreeClass* TTree::FindWithHolder(const std::string& FullPath, TreeDir*& Holder, bool Strict) const {
    Holder = nullptr;
    TreeClass* node = const_cast<TTree*>(this);
    if (FullPath.empty()) return node;

    std::string path = FullPath;
    // A leading '>' reads the first component as a child number, and each later '>' does the same
    // for the component after it.
    bool number = path[0] == '>';
    if (number) path.erase(0, 1);
    if (!path.empty() && path[0] == '\\') path.erase(0, 1);

    while (!path.empty()) {
        int32_t pos = 1;
        const char sep = FindFirstOf(path, pos, ">\\");
        std::string component;
        bool nextNumber = false;
        // With "A\B" the first pass cuts "A" at the '\'. With a trailing separator, as in "A\",
        // the last branch drops the separator and keeps "A".
        if (pos != 0 && static_cast<size_t>(pos) < path.size()) {
            component = path.substr(0, static_cast<size_t>(pos) - 1);
            path.erase(0, static_cast<size_t>(pos));
            nextNumber = sep == '>';
        } else {
            component = pos != 0 ? path.substr(0, path.size() - 1) : path;
            path.clear();
        }
        TreeDir* group = AsGroup(node);
        if (!group) break;  // a leaf, or nothing: the rest is dropped
        // An unknown name, or a number that is 0 or not a number, gives index 0, which is the
        // group itself, so the walk stays there. A number beyond Count gives null, and the next
        // pass stops on it.
        const int32_t index = number ? IntOrZero(component) : group->IndexOfName(component);
        if (Strict && !number && index == 0) return nullptr;
        TreeClass* next = group->GetItem(index);
        // Staying on the same group leaves Holder unchanged.
        if (next != group) Holder = group;
        node = next;
        number = nextNumber;
    }
    return node;
}

TreeClass* TTree::Find(const std::string& Path) const {
    TreeDir* holder;
    return FindWithHolder(Path, holder);
}

bool TTree::Insert(int32_t Index, TreeClass* Node, const std::string& Path, void* NodeData) {
    // Data is set only when both are given. LastAdded is set even when the insert fails.
    if (Node && NodeData) Node->Data = NodeData;
    LastAdded = Node;
    if (Path.empty()) {
        TreeDir::Insert(Index, Node);
        return true;
    }
    TreeDir* holder;
    TreeClass* target = FindWithHolder(Path, holder, StrictInsertPaths);
    if (!target) return false;
    // When a non-strict path names nothing, target is the root or the group reached, and Node goes
    // into it.
    if (TreeDir* group = AsGroup(target)) {
        group->Insert(Index, Node);
        return true;
    }
    if (!holder) return false;
    holder->Insert(Index, Node);  // beside the leaf, in the group that holds it
    return true;
}

bool TTree::Add(TreeClass* Node, const std::string& Path, void* NodeData) {
    // An Index of -1 is beyond Count when read as unsigned, so the node is appended.
    return Insert(-1, Node, Path, NodeData);
}

TreeClass* TTree::AddNewAt(int32_t Index, const std::string& NewName, const std::string& Path, bool IsGroup) {
    // Because the node is built with the tree as its parent, %THIS% in NewName expands to the
    // tree's class name; Insert sets the real Parent afterwards.
    TreeClass* node = IsGroup ? static_cast<TreeClass*>(new TTreeDir(this, NewName))
                              : static_cast<TreeClass*>(new TTreeFile(this, NewName));
    if (!Insert(Index, node, Path, nullptr)) {
        delete node;
        LastAdded = nullptr;
        return nullptr;
    }
    return node;
}

TreeClass* TTree::AddNew(const std::string& NewName, const std::string& Path, bool IsGroup) {
    return AddNewAt(-1, NewName, Path, IsGroup);
}

TreeClass* TTree::CloneTo(TreeClass* Dest) {
    // Dest has to be a TTree. FormatHandlers, SelectedX, LastAdded, EmptyNameTakesRow and
    // StrictInsertPaths are not copied.
    TTree* tree = Dest ? dynamic_cast<TTree*>(Dest) : new TTree(Canvas, ScrollX, ScrollY, Name);
    if (!tree) throw TreeCastError();
    tree->RowCounter = RowCounter;
    tree->HeightRef = HeightRef;
    tree->WidthRef = WidthRef;
    tree->SelectedRow = SelectedRow;
    tree->Selected = Selected;
    tree->OnAfterDraw = OnAfterDraw;
    tree->OnBeforeDraw = OnBeforeDraw;
    CopyGroupTo(*tree);
    return TreeClass::CloneTo(tree);
}

// Unlike TreeDir::FindByPath, this accepts '>' numbers, stays on the group at an unknown name and
// leaves every Cursor unchanged.
TreeClass* TTree::FindByPath(const std::string& Path) { return Find(Path); }

void TTree::ReplaceByPath(const std::string& Path, TreeClass* Node) {
    TreeDir* holder;
    TreeClass* target = FindWithHolder(Path, holder);
    // Since an unknown last name stays on its group, "A\X" with no child X replaces A itself in
    // the root's list.
    if (!target || target == this || !holder) return;
    for (TreeClass*& slot : holder->Items)
        if (slot == target) {
            slot = Node;
            return;
        }
}

// ---------------------------------------------------------------------------

char FindFirstOf(const std::string& S, int32_t& Pos, const std::string& Chars) {
    // With S "ab\c", Pos 1 and Chars "\", Pos becomes 3 and '\' is returned.
    for (size_t i = Pos < 1 ? 0 : static_cast<size_t>(Pos) - 1; i < S.size(); ++i)
        if (Chars.find(S[i]) != std::string::npos) {
            Pos = static_cast<int32_t>(i + 1);
            return S[i];
        }
    Pos = 0;
    return '\0';
}

// Src is appended after what Dest already holds.
void AppendPointers(VPArray& Dest, const VPArray& Src) { Dest.insert(Dest.end(), Src.begin(), Src.end()); }
