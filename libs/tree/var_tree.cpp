/*
 * Implements the script type Tree. Its values hold a node pointer plus a weak life token, so a
 * value over a destroyed node reads as null. A Registry records the roots made by NewTreeStoreVar,
 * the LastAdded each root last noted, and the nodes scripts dropped from child lists; ParentOf,
 * TopOf and PathOf climb through it instead of trusting Parent. Groups are walked by their own
 * cursors with an explicit stack. Data values belong to nodes and are released before the nodes
 * are destroyed, and VarTreeShutdown destroys every live root and every live dropped node.
 */
#include "libs/tree/var_tree.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/values/array_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "foundation/tree/tree_file.h"
#include "foundation/tree/tree_store.h"

namespace {

// Storage of one Tree value.
struct TreeRef {
    // The node the value names, used only while Life has not expired.
    TreeClass* Node = nullptr;
    // Expires once the node is destroyed; Node() checks it before each use.
    std::weak_ptr<const void> Life;
};

using Life = std::weak_ptr<const void>;

// What scripts made and dropped, so that climbing from a node never steps
// onto a destroyed group and the process end frees every node.
//
// Nodes are destroyed only with their group's subtree, and a node that
// lives is in the child list of a group that lives, except when a script
// dropped it (Delete, Clear, Load). Such a node keeps its stale Parent;
// it is recorded here with its parent's life token, and climbing stops at
// it once that parent is gone. Dropped nodes are never destroyed before
// the process ends, since no child list holds them.
struct Registry {
    // A dropped node with its token, kept in drop order so shutdown can destroy each one still
    // alive.
    struct Held {
        TreeClass* Node;
        Life NodeLife;
    };
    // The node's own token tells a reused address apart; the parent's token stops climbing once
    // the parent is gone.
    struct Dropped {
        Life NodeLife;
        Life ParentLife;
    };
    // A root made by NewTreeStoreVar; TreeLife tells whether it has been destroyed since.
    struct Root {
        TTree* Tree;
        Life TreeLife;
        // LastAdded as this module last set it, with its life token.
        TreeClass* LastAdded = nullptr;
        Life LastAddedLife;
    };
    std::vector<Root> roots;
    std::unordered_map<const TreeClass*, Dropped> dropped;
    std::vector<Held> droppedOrder;  // in the order they were dropped
};

Registry& Reg() {
    // Made on first use.
    static Registry r;
    return r;
}

// gInstance points at the type object while it is started, and gOwned owns it.
varTree* gInstance = nullptr;
std::unique_ptr<varTree> gOwned;

bool Alive(const Life& l) { return !l.expired(); }

// A linear search that skips entries whose tree is gone, so a new tree at an old tree's address
// never matches the old entry.
Registry::Root* RootEntry(const TreeClass* tree) {
    for (Registry::Root& r : Reg().roots)
        if (r.Tree == tree && Alive(r.TreeLife)) return &r;
    return nullptr;
}

// Called after anything that may set tree->LastAdded, so LastAddedOf can later check that node's
// life.
void NoteLastAdded(TTree* tree) {
    if (Registry::Root* r = RootEntry(tree)) {
        r->LastAdded = tree->LastAdded;
        r->LastAddedLife = tree->LastAdded ? tree->LastAdded->Life() : Life();
    }
}

// The tree's LastAdded, none once that node is destroyed.
TreeClass* LastAddedOf(TTree* tree) {
    Registry::Root* r = RootEntry(tree);
    if (!r || !tree->LastAdded) return nullptr;
    // A LastAdded that changed without being noted here is not trusted.
    if (r->LastAdded != tree->LastAdded) return nullptr;
    return Alive(r->LastAddedLife) ? tree->LastAdded : nullptr;
}

void NoteDropped(TreeClass* child, const TreeClass* parent) {
    if (!child) return;
    Registry& reg = Reg();
    auto it = reg.dropped.find(child);
    // A node already recorded and still alive keeps its first parent and its single place in
    // droppedOrder.
    if (it != reg.dropped.end() && Alive(it->second.NodeLife)) return;
    // This overwrites any entry left by a destroyed node at the same address.
    reg.dropped[child] = {child->Life(), parent->Life()};
    reg.droppedOrder.push_back({child, child->Life()});
}

// Parent, unless N was dropped from a group that is gone since.
TreeClass* ParentOf(TreeClass* n) {
    Registry& reg = Reg();
    auto it = reg.dropped.find(n);
    if (it != reg.dropped.end()) {
        if (!Alive(it->second.NodeLife))
            reg.dropped.erase(it);  // a new node at the address of an old one
        else if (!Alive(it->second.ParentLife))
            return nullptr;
    }
    return n->Parent;
}

TreeClass* TopOf(TreeClass* n) {
    while (TreeClass* p = ParentOf(n)) n = p;
    return n;
}

// TreeClass::GetPath with the climbing above.
std::string PathOf(TreeClass* n) {
    std::vector<TreeClass*> chain;
    // chain runs from N up to its top. The loop takes indices size-2 down to 1, leaving out both
    // the top and N: for b under a under top T, chain is [b, a, T], only a is added, and the
    // result is "a\b". A top alone gives its own name.
    for (TreeClass* p = n; p; p = ParentOf(p)) chain.push_back(p);
    std::string path;
    for (size_t i = chain.size() - 1; i-- > 1;) path += chain[i]->Name + "\\";
    return path + n->Name;
}

_VAR_* DataOf(const TreeClass* n) { return static_cast<_VAR_*>(n->Data); }

void ReleaseData(TreeClass* n) {
    if (_VAR_* v = DataOf(n)) {
        // Data is cleared before the value is freed, so the node never points at a freed value.
        n->Data = nullptr;
        v->FreeOwned();
    }
}

// Visits every node below N depth first, a node before its children. The
// cursors move as the walk goes: N's and those of the groups entered end
// at their ends. The way back goes by a stack, never by Parent.
template <class F>
void WalkBelow(TreeDir* n, F act) {
    std::vector<TreeDir*> stack{n};
    n->Cursor = 0;
    while (!stack.empty()) {
        TreeDir* g = stack.back();
        if (g->CursorAtEnd()) {
            stack.pop_back();
            continue;
        }
        TreeClass* child = g->CurrentItem();
        // A null child is skipped but still moves the cursor, and only a group with children is
        // entered.
        if (child) act(child);
        g->CursorNext();
        auto* sub = dynamic_cast<TreeDir*>(child);
        if (sub && sub->Count > 0) {
            sub->Cursor = 0;
            stack.push_back(sub);
        }
    }
}

// Releases the data values below N and destroys every node below it.
void DestroyBelow(TreeDir* n) {
    // The data values go first, through the walk; then FreeAll destroys the nodes below, while N
    // itself stays.
    WalkBelow(n, [](TreeClass* c) { ReleaseData(c); });
    n->FreeAll();
}

// Destroys N with everything below it and all data values.
void DestroyNode(TreeClass* n) {
    if (auto* g = dynamic_cast<TreeDir*>(n)) DestroyBelow(g);
    // Everything below goes first, then N's own data, then N.
    ReleaseData(n);
    delete n;
}

std::string ArgText(GrafVarArray* Args, int64_t Position) {
    VarPtr v(Args->Get(Position));
    return v->AsStr();
}

int32_t ArgInt32(GrafVarArray* Args, int64_t Position) {
    VarPtr v(Args->Get(Position));
    // The integer is narrowed to 32 bits.
    return static_cast<int32_t>(v->AsInt());
}

std::string Decimal(int64_t i) { return std::to_string(i); }

}  // namespace

// ---- values ----

_VAR_* NewTreeVar(TreeClass* Node) {
    auto* v = new _VAR_(varTree::Instance(), true);
    auto* ref = static_cast<TreeRef*>(v->Data);
    // Without storage or without a node the ref stays empty and the value reads as null.
    if (ref && Node) {
        ref->Node = Node;
        ref->Life = Node->Life();
    }
    return v;
}

_VAR_* NewTreeStoreVar(const std::string& Name) {
    auto* tree = new TTree(nullptr, nullptr, nullptr, Name);
    // Recorded as a root so that shutdown destroys it and LastAddedOf can check its LastAdded.
    Reg().roots.push_back({tree, tree->Life(), nullptr, Life()});
    return NewTreeVar(tree);
}

// ---- the type ----

varTree::varTree() {
    AddMethod("SaveAs", &MethodOf<varTree, &varTree::SaveAs>);
    AddMethod("Load", &MethodOf<varTree, &varTree::Load>);
    AddMethod("Index", &MethodOf<varTree, &varTree::IndexOf>);
    AddMethod("rIndex", &MethodOf<varTree, &varTree::LastIndexOf>);
    AddMethod("Delete", &MethodOf<varTree, &varTree::Delete>);
}

varTree* varTree::Instance() { return gInstance; }

std::string varTree::GetTypeName() { return "Tree"; }

void varTree::SetCallName() {
    CallObjectName = "Tree";
    CallMethodName.clear();
}

void* varTree::NewData() { return new TreeRef(); }

void varTree::FreeData(void*& Data) {
    delete static_cast<TreeRef*>(Data);
    Data = nullptr;
}

void varTree::CopyData(void* Source, void*& Destination) {
    if (!Destination) Destination = new TreeRef();
    *static_cast<TreeRef*>(Destination) = Source ? *static_cast<TreeRef*>(Source) : TreeRef();
}

TreeClass* varTree::Node() {
    auto* ref = static_cast<TreeRef*>(Current->Data);
    // A ref whose node has died is reset, so later calls return null at once.
    if (!ref || !ref->Node) return nullptr;
    if (!Alive(ref->Life)) {
        *ref = TreeRef();
        return nullptr;
    }
    return ref->Node;
}

// Null for a leaf and for a dead value.
TreeDir* varTree::Group() { return dynamic_cast<TreeDir*>(Node()); }

bool varTree::IsNull() { return Node() == nullptr; }

_VAR_* varTree::Index(_VAR_* Key) {
    TreeClass* n = Node();
    if (!n) return _Object_::Index(Key);
    const std::string name = Key ? Key->AsStr() : std::string();
    TreeClass* found = nullptr;
    // A group looks the name up with FindNext (flag false, where Slice passes true); a leaf
    // matches only its own name; no match gives nil.
    if (TreeDir* g = dynamic_cast<TreeDir*>(n))
        found = g->FindNext(name, false);
    else if (n->Name == name)
        found = n;
    return found ? NewTreeVar(found) : NewNilVar();
}

_VAR_* varTree::Slice(_VAR_* From, _VAR_* To) {
    TreeClass* n = Node();
    if (!n) return _Object_::Slice(From, To);
    TreeDir* g = dynamic_cast<TreeDir*>(n);
    // Only From is used; To is ignored, and a leaf always gives nil.
    TreeClass* found = g ? g->FindNext(From ? From->AsStr() : std::string(), true) : nullptr;
    return found ? NewTreeVar(found) : NewNilVar();
}

std::string varTree::AsStr() {
    TreeClass* n = Node();
    if (!n) return _Object_::AsStr();
    TreeDir* g = dynamic_cast<TreeDir*>(n);
    // The cursor is shown one-based and a leaf shows 1/0: a group at cursor 2 whose CountAll is 10
    // gives Tree(3/10, "a\b").
    const int64_t position = (g ? g->Cursor : 0) + int64_t{1};
    const int64_t all = g ? g->CountAll() : 0;
    return "Tree(" + Decimal(position) + "/" + Decimal(all) + ", \"" + PathOf(n) + "\")";
}

int32_t varTree::Size() {
    TreeDir* g = Group();
    return g ? g->CountAll() : 0;
}

_VAR_* varTree::Position() {
    if (!Node()) return _Object_::Position();
    TreeDir* g = Group();
    return NewIntVar((g ? g->Cursor : 0) + int64_t{1});
}

void varTree::SetPosition(_VAR_* V) {
    TreeDir* g = Group();
    if (!g || !V) return;
    // Script positions are one-based. The unsigned arithmetic cannot overflow: 5 gives cursor 4,
    // and 0 wraps to all ones, which reads as -1.
    g->Cursor = static_cast<int32_t>(static_cast<uint32_t>(V->AsInt()) - 1u);
}

_VAR_* varTree::Element() {
    if (!Node()) return _Object_::Element();
    TreeDir* g = Group();
    // A leaf has no current item and gives a null Tree value.
    return NewTreeVar(g ? g->CurrentItem() : nullptr);
}

bool varTree::Eof() {
    TreeDir* g = Group();
    // A leaf or a dead value counts as at its end.
    return g ? g->CursorAtEnd() : true;
}

void varTree::First() {
    if (TreeDir* g = Group()) g->CursorFirst();
}

void varTree::Last() {
    if (TreeDir* g = Group()) g->CursorLast();
}

void varTree::Next() {
    if (TreeDir* g = Group()) g->CursorNext();
}

void varTree::Prev() {
    if (TreeDir* g = Group()) g->CursorPrior();
}

_VAR_* varTree::Call(GrafVarArray* Args) {
    TreeClass* n = Node();
    // A dead value gives a null Tree value.
    if (!n) return NewTreeVar(nullptr);
    const int32_t count = Args ? Args->Count : 0;
    auto* tree = dynamic_cast<TTree*>(n);
    // With no arguments, a root gives its last added node (null once that node is destroyed or
    // changed elsewhere), and a group gives its current item.
    if (count == 0) {
        if (tree) return NewTreeVar(LastAddedOf(tree));
        TreeDir* g = Group();
        return NewTreeVar(g ? g->CurrentItem() : nullptr);
    }
    // With one argument it is the path to find; with two the path is the second, and the first
    // goes to AddNew.
    std::string path = ArgText(Args, count == 1 ? 0 : 1);
    // Slashes become backslashes, the separator PathOf uses.
    std::replace(path.begin(), path.end(), '/', '\\');
    TreeClass* from = n;
    // Below a root the path is made absolute, then searched from the top. A leading '>' or '\' is
    // joined directly, and anything else gets a backslash: node a\b with path c gives a\b\c.
    if (!tree) {
        const std::string own = PathOf(n);
        path = (!path.empty() && (path[0] == '>' || path[0] == '\\')) ? own + path : own + "\\" + path;
        from = TopOf(n);
    }
    if (count == 1) {
        auto* g = dynamic_cast<TreeDir*>(from);
        return NewTreeVar(g ? g->FindByPath(path) : nullptr);
    }
    auto* top = dynamic_cast<TTree*>(from);
    if (!top) return NewTreeVar(nullptr);
    // The node AddNew made is read back through LastAdded, which is noted first so that
    // LastAddedOf accepts it.
    top->AddNew(ArgText(Args, 0), path, true);
    NoteLastAdded(top);
    return NewTreeVar(LastAddedOf(top));
}

bool varTree::HasMember(const std::string& Name) {
    static const char* const kNames[] = {"Path", "Data",  "DataClear", "Clear", "DestroyList", "Name",
                                         "Parent", "Base", "Count",   "Sort",  "SortAll",     "List",
                                         "Get",  "Datas", "to_a",     "Close"};
    for (const char* k : kNames)
        if (Name == k) return true;
    return _Object_::HasMember(Name);
}

_VAR_* varTree::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    TreeClass* n = Node();
    if (!n) return _Object_::Member(Name, V, IsSet);
    if (!IsSet) {
        // Reads go to GetMember, and a null from it means this type has no such member.
        if (_VAR_* r = GetMember(Name)) return r;
        return _Object_::Member(Name, V, IsSet);
    }
    if (Name == "Data") {
        // The copy is made first: V may be the data value being replaced.
        _VAR_* own = V ? (V->IsTemp() ? V : V->Clone()) : nullptr;
        // Assigning a node's own data value to it again changes nothing.
        if (own && own == DataOf(n)) return NewNilVar();
        ReleaseData(n);
        if (own) {
            // The node holds the value until ReleaseData frees it.
            own->TakeOver();
            n->Data = own;
        }
        return NewNilVar();
    }
    if (Name == "Name") {
        // A missing value sets the empty name.
        n->SetName(V ? V->AsStr() : std::string());
        return NewNilVar();
    }
    return _Object_::Member(Name, V, IsSet);
}

// The members read; none for a name this type does not answer itself.
_VAR_* varTree::GetMember(const std::string& Name) {
    _VAR_* x = Current;
    TreeClass* n = Node();
    TreeDir* g = dynamic_cast<TreeDir*>(n);
    if (Name == "Path") return NewStrVar(PathOf(n));
    if (Name == "Data") return DataOf(n);
    if (Name == "DataClear") {
        ReleaseData(n);
        return x;
    }
    if (Name == "Clear") {
        if (g) {
            // Each child is recorded as dropped before the list is emptied, so values over them
            // still climb safely and shutdown frees them.
            for (TreeClass* c : g->Items) NoteDropped(c, g);
            g->ClearItems();
        }
        return x;
    }
    if (Name == "DestroyList") {
        // Unlike Clear this destroys the children, so values over them then read as null.
        if (g) DestroyBelow(g);
        return x;
    }
    if (Name == "Name") return NewStrVar(n->Name);
    if (Name == "Parent") return NewTreeVar(ParentOf(n));
    if (Name == "Base") return NewTreeVar(TopOf(n));
    if (Name == "Count") return NewIntVar(n->Count);
    if (Name == "Sort" || Name == "SortAll") {
        if (g) {
            if (Name == "Sort")
                g->Sort();
            else
                g->SortAll();
        }
        return x;
    }
    if (Name == "List" || Name == "Get" || Name == "Datas") {
        VarPtr result(NewArrayVar());
        GrafVarArray* items = ArrayItems(result.get());
        if (g)
            for (TreeClass* c : g->Items) {
                if (!c) continue;
                // List keys are 0, 1, 2 in order. Get and Datas key by child name; Datas skips
                // children without data and clones each data value.
                if (Name == "List")
                    items->Add(Decimal(items->Count), NewStrVar(c->Name));
                else if (Name == "Get")
                    items->Add(c->Name, NewTreeVar(c));
                else if (_VAR_* d = DataOf(c))
                    items->Add(c->Name, d->Clone());
            }
        return result.release();
    }
    if (Name == "to_a") {
        VarPtr result(NewArrayVar());
        GrafVarArray* items = ArrayItems(result.get());
        if (g) {
            // The walk leaves cursors at their ends. Only this group's cursor is restored; those
            // of the groups below stay at their ends.
            const int32_t saved = g->Cursor;
            WalkBelow(g, [&](TreeClass* c) {
                if (_VAR_* d = DataOf(c)) items->Add(c->Name, d->Clone());
            });
            g->Cursor = saved;
        }
        return result.release();
    }
    if (Name == "Close") {
        auto* tree = dynamic_cast<TTree*>(n);
        // Only a root closes; on other nodes Member then answers as for a name this type lacks.
        if (!tree) return nullptr;
        // The tree's own data value goes with it: nothing could reach it.
        DestroyNode(tree);
        // The value becomes a plain _Type_ value, so it no longer names the freed tree.
        x->ConvertTo(_Type_::Instance());
        return x;
    }
    return nullptr;
}

// ---- methods ----

_VAR_* varTree::SaveAs(GrafVarArray* Args) {
    // On anything but a root this does nothing.
    if (auto* tree = dynamic_cast<TTree*>(Node())) SaveTree(*tree, ArgText(Args, 0), 0, false);
    return nullptr;
}

_VAR_* varTree::Load(GrafVarArray* Args) {
    auto* tree = dynamic_cast<TTree*>(Node());
    if (!tree) return nullptr;
    const std::string file = ArgText(Args, 0);
    // The children present before loading are recorded as dropped, since loading drops them.
    for (TreeClass* c : tree->Items) NoteDropped(c, tree);
    try {
        LoadTree(*tree, file, 0, false);
    } catch (...) {
        NoteLastAdded(tree);
        throw;
    }
    NoteLastAdded(tree);
    return nullptr;
}

_VAR_* varTree::IndexOf(GrafVarArray* Args) {
    TreeDir* g = Group();
    // A leaf or a dead value gives 0.
    return NewIntVar(g ? g->IndexOfName(ArgText(Args, 0)) : 0);
}

_VAR_* varTree::LastIndexOf(GrafVarArray* Args) {
    TreeDir* g = Group();
    return NewIntVar(g ? g->LastIndexOfName(ArgText(Args, 0)) : 0);
}

_VAR_* varTree::Delete(GrafVarArray* Args) {
    _VAR_* x = Current;
    if (TreeDir* g = Group()) {
        const int32_t index = ArgInt32(Args, 0);
        if (g->Count > 0) {
            // Index 0, a negative index or one past the count records the last child. Other
            // indices are one-based, so 2 records Items[1]. DeleteItem gets the index as given.
            const bool last = index == 0 || static_cast<uint32_t>(index) > g->Count;
            NoteDropped(last ? g->Items.back() : g->Items[static_cast<size_t>(index) - 1], g);
        }
        g->DeleteItem(index);
    }
    return x;
}

// ---- start-up and shut-down ----

void VarTreeStartup() {
    // A second call does nothing.
    if (gInstance) return;
    gOwned = std::make_unique<varTree>();
    gInstance = gOwned.get();
}

void VarTreeShutdown() {
    if (!gInstance) return;
    Registry& reg = Reg();
    // Roots go first, then dropped nodes in drop order. The life checks skip any node already
    // destroyed earlier in these loops.
    for (Registry::Root& r : reg.roots)
        if (Alive(r.TreeLife)) DestroyNode(r.Tree);
    for (Registry::Held& h : reg.droppedOrder)
        if (Alive(h.NodeLife)) DestroyNode(h.Node);
    reg.roots.clear();
    reg.dropped.clear();
    reg.droppedOrder.clear();
    // Cleared before the type object is freed, so Instance gives null from here on.
    gInstance = nullptr;
    gOwned.reset();
}
