/*
 * Gives selectable leaves and groups of the enterprise tree their text form, click handling, state
 * changes and drawing, all built on each node's Value byte and Kind. A click runs ClickMark, which
 * calls the node's SetState and then TellAncestors. SetState runs ApplyState, which clears radio
 * siblings, resolves counters and passes a group's state to its check and set radio children.
 * Drawing runs DrawNode through PrepareDrawer (which points the shared drawer at this tree's
 * canvas), DrawMarkedRow and RowHeight, and a group then draws its children. The drawer, TreeForm
 * and PropagateDown are shared by every node.
 */
#include "frontends/common/selectable_nodes.h"

#include "foundation/tree/tree_file.h"
#include "frontends/common/mark_drawer.h"

// On at start; ClickMark reads it only for groups, and SetChildrenState reads it for each child it
// sets.
bool PropagateDown = true;

SelectableTreeForm& TreeForm() {
    static SelectableTreeForm form;
    return form;
}

void UseEarlierTreeForm(TTree& Tree) {
    TreeForm().MarksInText = false;
    TreeForm().DotForChildless = false;
    Tree.EmptyNameTakesRow = false;
    Tree.StrictInsertPaths = true;
    SetTreeErrorSink([](const std::string&) {});
}

namespace {

std::string Num(int64_t V) { return std::to_string(V); }

NodeState StateOf(uint8_t Value, uint8_t Kind, uint8_t Propagate) {
    NodeState s;
    s.Value = Value;
    s.Kind = Kind;
    s.Propagate = Propagate;
    return s;
}

// A set check node "A" reads "A(#t)" and an unset radio reads "A(*f)"; plain and counter nodes,
// and every node when MarksInText is off, give the bare name.
void TextWithMark(const std::string& Name, uint8_t Value, uint8_t Kind, std::string& Text) {
    Text = Name;
    if (!TreeForm().MarksInText) return;
    const char* c = Value == 0 ? "f)" : "t)";
    if (Kind == kRadioNode) Text += std::string("(*") + c;
    if (Kind == kCheckNode) Text += std::string("(#") + c;
}

// Reverses TextWithMark: the name is cut at the first "(", the next character picks the kind, and
// a "t" after it sets Value, so "P(*t)" is a set radio P. "X(abc)" gives a plain X with Value
// kept, and text without "(" changes nothing.
void ReadMark(TreeClass& Node, uint8_t& Value, uint8_t& Kind, const std::string& Text) {
    if (!TreeForm().MarksInText) return;
    const size_t open = Text.find('(');
    if (open == std::string::npos) return;
    Node.SetName(Text.substr(0, open));
    const char mark = open + 1 < Text.size() ? Text[open + 1] : '\0';
    const bool set = open + 2 < Text.size() && Text[open + 2] == 't';
    if (mark == '#' || mark == '*') {
        Kind = mark == '#' ? kCheckNode : kRadioNode;
        Value = set ? 1 : 0;
    } else {
        Kind = kPlainNode;
    }
}

// Applies a state to a selectable node (Value and Kind are its own). A
// group passes a set state on to its check children and its set radio
// children when the state asks for it.
void ApplyState(TreeClass& Node, uint8_t& Value, uint8_t Kind, NodeState S, TreeDir* AsGroup) {
    if (S.Skip != 0) return;
    if (S.Value == 0) {
        Value = 0;  // a clear is not passed down
        return;
    }
    switch (Kind) {
        case kRadioNode:
            // Each unskipped radio item of the parent is cleared through its own SetState before
            // this node is set, so this node's own clear, should it be among them, comes first.
            if (Node.Parent) {
                for (TreeClass* sibling : Node.Parent->Items) {
                    if (!sibling) continue;
                    NodeState st;
                    sibling->GetState(st);
                    if (st.Kind == kRadioNode && st.Skip == 0) sibling->SetState(MakeNodeState({0}));
                }
                Value = 1;
            }
            break;
        case kCounterNode:
            // Below kSetRequest the value is stored as given; kSetRequest becomes 3 when any of
            // the parent's items is a counter and 0 otherwise, and without a parent nothing
            // changes.
            if (S.Value < kSetRequest) {
                Value = S.Value;
            } else if (Node.Parent) {
                bool anyCounter = false;
                for (TreeClass* sibling : Node.Parent->Items) {
                    if (!sibling) continue;
                    NodeState st;
                    sibling->GetState(st);
                    anyCounter = anyCounter || st.Kind == kCounterNode;
                }
                Value = anyCounter ? 3 : 0;
            }
            break;
        default:
            Value = 1;
            break;
    }
    // Only a group with Propagate set passes S on, with Propagate still set, so it runs down
    // through nested groups; skipped children and unset radio children are left alone.
    if (!AsGroup || S.Propagate == 0) return;
    for (TreeClass* child : AsGroup->Items) {
        if (!child) continue;
        NodeState st;
        child->GetState(st);
        if (st.Skip != 0) continue;
        if (st.Kind == kCheckNode || (st.Kind == kRadioNode && st.Value != 0)) child->SetState(S);
    }
}

// The same state, without propagation, to the parent and on up to the root.
void TellAncestors(TreeClass& Node, uint8_t Value, uint8_t Kind) {
    // Propagate 0 keeps each ancestor from passing the state to its other children; each ancestor
    // applies it by its own Kind, so a radio ancestor clears its radio siblings.
    for (TreeDir* up = Node.Parent; up; up = up->Parent) up->SetState(StateOf(Value, Kind, 0));
}

// A click DX pixels right of where the row's content starts.
void ClickMark(TreeClass& Node, uint8_t& Value, uint8_t Kind, int32_t DX, bool Group) {
    const uint8_t propagate = Group ? (PropagateDown ? 1 : 0) : 1;
    auto apply = [&](uint8_t v) { Node.SetState(StateOf(v, Kind, propagate)); };
    switch (Kind) {
        case kRadioNode:
            // A click on the mark (DX below 15) sets an unset radio and its ancestors; a set radio
            // ignores the click.
            if (DX < 15 && Value == 0) {
                apply(kSetRequest);
                TellAncestors(Node, kSetRequest, Kind);
            }
            break;
        case kCheckNode:
            if (DX < 15) {
                // Value is the node's own field, so after apply it holds the new state: ticking (0
                // to 1) ticks the ancestors too, while unticking (1 to 0) leaves them as they are.
                const uint8_t v = Value ^ 1;
                apply(v);
                if (Value != 0) TellAncestors(Node, v, Kind);
            }
            break;
        case kCounterNode: {
            TreeCanvas* canvas = Node.GetCanvas();
            if (!canvas) break;  // no canvas to measure the number on: nothing
            // A click within the drawn number's width toggles it: non-zero goes to 0, and zero
            // asks for kSetRequest, which ApplyState resolves to 3 or 0.
            if (DX < canvas->TextWidth(std::to_string(Value))) apply(Value != 0 ? 0 : kSetRequest);
            break;
        }
        default:
            break;
    }
}

// Readies the shared drawer for a row; false (with the log line) when there
// is no canvas to draw on. The drawer draws on the canvas of the tree the
// row belongs to, never on one it kept from an earlier tree, which may be
// gone.
bool PrepareDrawer(TreeClass& Node, int32_t Height, int32_t X, int32_t Y, int32_t DrawRow, int32_t SelectedRow) {
    TTreeDrawSys& drawer = SharedDrawer();
    drawer.Canvas = Node.GetCanvas();
    if (drawer.Canvas) return true;
    LogTreeError("[" + Node.Name + "].Draw(" + Num(Height) + "," + Num(X) + "," + Num(Y) + "," + Num(DrawRow) +
                 Num(SelectedRow) + "){#Error: not Canvas}");
    return false;
}

// The mark and the name of a row at (X, Y); X ends past the mark.
void DrawMarkedRow(TreeClass& Node, int32_t& X, int32_t Y, int32_t SelectedRow, int32_t& SelectedX) {
    TTreeDrawSys& drawer = SharedDrawer();
    TreeCanvas& canvas = *drawer.Canvas;
    // Selection by the row this node had on the screen the user saw.
    const bool selected = Node.Row == SelectedRow;
    // The row's start X is handed back and, when the node has an owner tree, that tree's Selected
    // points at this node.
    if (selected) {
        SelectedX = X;
        canvas.SetBrushColour(kTreeHighlight);
        if (TTree* tree = Node.OwnerTree()) tree->Selected = &Node;
    }
    int32_t y = Y;
    drawer.DrawMark(X, y);
    canvas.TextOut(X, Y, Node.Name);
    if (selected) canvas.SetBrushColour(kTreeWhite);
}

// The owner tree's LineHeight decides; a detached node uses its name's height, or the height of
// "T" when the name measures below 1.
int32_t RowHeight(TreeClass& Node, TreeCanvas& Canvas) {
    if (TTree* tree = Node.OwnerTree()) return tree->LineHeight(Canvas, Node.Name);
    const int32_t h = Canvas.TextHeight(Node.Name);
    return h < 1 ? Canvas.TextHeight("T") : h;
}

}  // namespace

// ---------------------------------------------------------------------------
// TTreeSys

TTreeSys::TTreeSys(TreeDir* ParentNode, const std::string& NewName) : TTreeFile(ParentNode, NewName, "TTreeSys") {
    OnDraw = [this](int32_t Height, int32_t X, int32_t& Y, int32_t DrawRow, int32_t SelectedRow,
                    int32_t& SelectedX) { return DrawNode(Height, X, Y, DrawRow, SelectedRow, SelectedX); };
}

void TTreeSys::GetText(int32_t, const std::string&, std::string& Text) const { TextWithMark(Name, Value, Kind, Text); }

void TTreeSys::SetText(const std::string&, const std::string&, const std::string& Text) {
    ReadMark(*this, Value, Kind, Text);
}

// With no Dest a parentless TTreeSys is made; Value and Kind are copied only onto a TTreeSys, so
// any other Dest gets just what TTreeFile::CloneTo copies.
TreeClass* TTreeSys::CloneTo(TreeClass* Dest) {
    if (!Dest) Dest = new TTreeSys(nullptr, Name);
    TTreeFile::CloneTo(Dest);
    if (auto* sys = dynamic_cast<TTreeSys*>(Dest)) {
        sys->Value = Value;
        sys->Kind = Kind;
    }
    return Dest;
}

bool TTreeSys::ClickAt(int32_t DX, int32_t) {
    ClickMark(*this, Value, Kind, DX, false);
    return true;
}

void TTreeSys::SetState(NodeState State) { ApplyState(*this, Value, Kind, State, nullptr); }

void TTreeSys::GetState(NodeState& State) const { State = StateOf(Value, Kind, 0); }

int32_t TTreeSys::DrawNode(int32_t Height, int32_t X, int32_t& Y, int32_t DrawRow, int32_t SelectedRow,
                           int32_t& SelectedX) {
    // Without a canvas neither Y nor Row moves, and the row number comes back unchanged.
    if (!PrepareDrawer(*this, Height, X, Y, DrawRow, SelectedRow)) return DrawRow;
    if (RowVisible(Y, Height)) {
        TTreeDrawSys& drawer = SharedDrawer();
        drawer.IsGroup = false;
        drawer.Value = Value;
        drawer.Kind = Kind;
        DrawMarkedRow(*this, X, Y, SelectedRow, SelectedX);
    }
    // Y and Row advance for an unseen row too, so later rows keep their places.
    Y += RowHeight(*this, *SharedDrawer().Canvas);
    Row = DrawRow;
    return DrawRow + 1;
}

// ---------------------------------------------------------------------------
// TTreeDirSys

TTreeDirSys::TTreeDirSys(TreeDir* ParentNode, const std::string& NewName)
    : TTreeDir(ParentNode, NewName, "TTreeDirSys") {
    OnDraw = [this](int32_t Height, int32_t X, int32_t& Y, int32_t DrawRow, int32_t SelectedRow,
                    int32_t& SelectedX) { return DrawNode(Height, X, Y, DrawRow, SelectedRow, SelectedX); };
}

void TTreeDirSys::GetText(int32_t, const std::string&, std::string& Text) const {
    TextWithMark(Name, Value, Kind, Text);
}

void TTreeDirSys::SetText(const std::string&, const std::string&, const std::string& Text) {
    ReadMark(*this, Value, Kind, Text);
}

TreeClass* TTreeDirSys::CloneTo(TreeClass* Dest) {
    if (!Dest) Dest = new TTreeDirSys(nullptr, Name);
    TTreeDir::CloneTo(Dest);
    if (auto* sys = dynamic_cast<TTreeDirSys*>(Dest)) {
        sys->Value = Value;
        sys->Kind = Kind;
    }
    return Dest;
}

bool TTreeDirSys::ClickAt(int32_t DX, int32_t) {
    // DX from -14 to -3 is the expander box left of the content and only toggles Expanded; any
    // other click is a mark click that may propagate.
    if (DX >= -14 && DX <= -3) {
        SetExpanded(!Expanded);  // the expander box, and nothing else
        return true;
    }
    ClickMark(*this, Value, Kind, DX, true);
    return true;
}

void TTreeDirSys::SetState(NodeState State) { ApplyState(*this, Value, Kind, State, this); }

void TTreeDirSys::GetState(NodeState& State) const { State = StateOf(Value, Kind, 0); }

bool TTreeDirSys::IsExpanderHit(int32_t DX) const { return DX >= -13; }

void TTreeDirSys::CollectData(VPArray& Out) {
    Out.clear();
    // An unticked or empty group gives nothing. A ticked TTreeSys gives its Data, a ticked
    // TTreeDirSys recurses, other groups collect by their own rule, and any other node gives its
    // Data whatever its state.
    if (Value == 0 || Count == 0) return;
    for (TreeClass* child : Items) {
        if (!child) continue;
        if (auto* leaf = dynamic_cast<TTreeSys*>(child)) {
            if (leaf->Value != 0) Out.push_back(leaf->Data);
        } else if (auto* sys = dynamic_cast<TTreeDirSys*>(child)) {
            if (sys->Value == 0) continue;
            VPArray part;
            sys->CollectData(part);
            AppendPointers(Out, part);
        } else if (auto* group = dynamic_cast<TreeDir*>(child)) {
            VPArray part;
            group->CollectData(part);
            AppendPointers(Out, part);
        } else {
            Out.push_back(child->Data);
        }
    }
}

int32_t TTreeDirSys::DrawNode(int32_t Height, int32_t X, int32_t& Y, int32_t DrawRow, int32_t SelectedRow,
                              int32_t& SelectedX) {
    if (!PrepareDrawer(*this, Height, X, Y, DrawRow, SelectedRow)) return DrawRow;
    if (!RowVisible(Y, Height)) {
        // The children keep the indentation they have when the row is drawn.
        if (Kind == kRadioNode || Kind == kCheckNode) X += 15;
    } else {
        TTreeDrawSys& drawer = SharedDrawer();
        drawer.IsGroup = true;
        // The box shows as expanded when any child is both Shown and Matched, not according to the
        // Expanded flag.
        drawer.Expanded = false;
        for (TreeClass* child : Items)
            if (child && child->Shown && child->Matched) drawer.Expanded = true;
        drawer.Value = Value;
        drawer.Kind = Kind;
        drawer.HasChildren = Count != 0;
        DrawMarkedRow(*this, X, Y, SelectedRow, SelectedX);
    }
    TreeCanvas& canvas = *SharedDrawer().Canvas;
    Y += RowHeight(*this, canvas);
    Row = DrawRow;
    TTree* tree = OwnerTree();
    if (!tree) return DrawRow + 1;
    // Children start one row lower and 20 pixels right of X, which DrawMarkedRow has moved past
    // the mark (or which gained 15 on an unseen radio or check row); without an owner tree none
    // are drawn.
    return DrawChildRows(*tree, canvas, *this, Height, X + 20, Y, DrawRow + 1, SelectedRow, SelectedX, nullptr);
}

// ---------------------------------------------------------------------------

TreeClass* NewSysNode(uint8_t Kind, bool IsGroup, const std::string& Name, uint8_t Value) {
    if (IsGroup) {
        auto* g = new TTreeDirSys(nullptr, Name);
        g->Kind = Kind;
        g->Value = Value;
        return g;
    }
    auto* leaf = new TTreeSys(nullptr, Name);
    leaf->Kind = Kind;
    leaf->Value = Value;
    return leaf;
}

void SetChildrenState(TreeDir& Group, uint8_t Value) {
    for (TreeClass* child : Group.Items) {
        if (!child) continue;
        NodeState st;
        child->GetState(st);
        // wasSet is read before Value is overwritten: each check child and each radio child that
        // was set receives the state. A clear goes one level only, since ApplyState stops on zero
        // before passing anything down.
        const bool wasSet = st.Value != 0;
        st.Value = Value;
        st.Propagate = PropagateDown ? 1 : 0;
        if (st.Skip != 0) continue;
        if (st.Kind == kCheckNode || (st.Kind == kRadioNode && wasSet)) child->SetState(st);
    }
}
