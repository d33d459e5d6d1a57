// The tree store: an in-memory tree of named nodes. Leaves (TTreeFile) and
// groups (TreeDir, TTreeDir, and the root TTree) derive from TreeClass.
//
// Ownership: a group holds plain references to its children and destroys
// them only in FreeAll. Removing, clearing, replacing and loading without
// keeping drop references; whoever owns the tree keeps track of what it
// must still free. Parent is set when a node is added and never cleared, so
// after a removal or a shallow clone it can be stale: walks go down from a
// known group and never rely on climbing Parent.
//
// Child positions count from 1; a group's Cursor counts from 0.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "foundation/tree/tree_surface.h"

class TreeClass;
class TreeDir;
class TTree;

using VPArray = std::vector<void*>;

// The counter behind the "%AUTO%" name macro; saved in the tree text file.
extern int64_t AutoCounter;

// The state record that selectable nodes exchange through SetState and
// GetState: value, kind, propagate, four unused bytes, skip.
struct NodeState {
    uint8_t Value = 0;
    uint8_t Kind = 0;
    uint8_t Propagate = 0;
    uint8_t Unused[4] = {0, 0, 0, 0};
    uint8_t Skip = 0;
};
static_assert(sizeof(NodeState) == 8);

// One value given to MakeNodeState: a 32-bit integer, a boolean, a
// character, a 64-bit integer, or something else (a number with a
// fraction), which is skipped.
using NodeStateValue = std::variant<int32_t, bool, char, int64_t, double>;

// A state filled from the first byte on: an integer by its low 16 bits, one
// byte when below 256, else two (low byte first); a boolean or a character
// one byte; a 64-bit integer given first fills all eight bytes and ends the
// list, after the first byte it is skipped, as is anything else. Filling
// stops at eight bytes.
NodeState MakeNodeState(std::initializer_list<NodeStateValue> Values);

// Draw handler of a node: (Height, X, var Y, Row, SelectedRow, var
// SelectedX) -> the next free row number.
using TreeDrawHandler = std::function<int32_t(int32_t Height, int32_t X, int32_t& Y, int32_t Row,
                                              int32_t SelectedRow, int32_t& SelectedX)>;

// Sort order: true when A must come after B.
using TreeCompare = std::function<bool(TreeClass* A, TreeClass* B)>;
// Nodes that a sort leaves in their place.
using TreePinned = std::function<bool(const TreeClass* Node)>;

// A node used as a kind it is not (a group expected, a leaf found).
class TreeCastError : public std::runtime_error {
public:
    TreeCastError() : std::runtime_error("Invalid class typecast") {}
};

class TreeClass {
public:
    TreeClass(TreeDir* Parent, const std::string& Name);
    TreeClass(const TreeClass&) = delete;
    TreeClass& operator=(const TreeClass&) = delete;
    virtual ~TreeClass();

    uint32_t Count = 0;  // number of children; 0 for leaves
    std::string Name;
    bool Matched = true;
    TreeDir* Parent = nullptr;
    bool Shown = false;
    int64_t Row = 0;
    TreeDrawHandler OnDraw;
    void* Data = nullptr;  // never owned by the tree

    // The tree the node is drawn in: its parent when that is a TTree, the
    // owner tree of a TTreeDir parent, otherwise none.
    TTree* OwnerTree() const;
    // The owner tree's canvas; without owner tree a line in the tree error
    // log and null.
    TreeCanvas* GetCanvas() const;

    // The class name the node was made as ("TTreeFile", "TTreeDir", ...).
    const std::string& ClassName() const { return ClassName_; }

    // Stores Name with its macros expanded.
    void SetName(const std::string& NewName);
    // The names of the ancestors below the root, each followed by "\", then
    // the node's own name.
    void GetPath(std::string& S) const;

    static bool MatchMask(const std::string& Text, const std::string& Mask);

    // Expires when the node is destroyed, so that a holder of a node the
    // tree may free can tell before using it.
    std::weak_ptr<const void> Life() const { return Life_; }

    // Slot 0: the text of the node's line in the tree text file.
    virtual void GetText(int32_t Depth, const std::string& Prefix, std::string& Text) const;
    // Slot 1: called on each node the tree text file reader has just added.
    virtual void SetText(const std::string& Prefix, const std::string& Path, const std::string& Text);
    // Slot 2.
    virtual void ApplyFilter(const std::string& Mask);
    // Slot 3: shallow copy into Dest, or into a new node when Dest is null.
    virtual TreeClass* CloneTo(TreeClass* Dest);
    // Slot 4.
    virtual bool ClickAt(int32_t DX, int32_t Row);
    // Slots 5 and 6: the base has no state.
    virtual void SetState(NodeState State);
    virtual void GetState(NodeState& State) const;
    // Slot 7.
    virtual bool IsExpanderHit(int32_t DX) const;

protected:
    // Derived classes pass their own class name, so that the name macros,
    // which run during construction, see the class being made.
    TreeClass(TreeDir* Parent, const std::string& Name, const char* ClassName);

private:
    std::string ClassName_;
    std::shared_ptr<const char> Life_;
};

// Leaf of a tree.
class TTreeFile : public TreeClass {
public:
    TTreeFile(TreeDir* ParentNode, const std::string& NewName) : TTreeFile(ParentNode, NewName, "TTreeFile") {}

protected:
    TTreeFile(TreeDir* ParentNode, const std::string& NewName, const char* ClassName)
        : TreeClass(ParentNode, NewName, ClassName) {}
};

// Group: an ordered list of children (an element may be null), a cursor and
// an expanded flag.
class TreeDir : public TreeClass {
public:
    TreeDir(TreeDir* ParentNode, const std::string& NewName) : TreeDir(ParentNode, NewName, "TreeDir") {}

    std::vector<TreeClass*> Items;  // Count always equals its length
    int32_t Cursor = 0;
    bool Expanded = false;

    // Index 0 is the group itself; beyond Count (as unsigned) null.
    TreeClass* GetItem(int32_t Index) const;
    // 1-based position of the first / last child of that name, Latin letters
    // compared without case; 0 when none.
    int32_t IndexOfName(const std::string& ChildName) const;
    int32_t LastIndexOfName(const std::string& ChildName) const;

    void Add(TreeClass* Node);
    // At position Index (1-based; 0 counts as 1); beyond Count appends.
    void Insert(int32_t Index, TreeClass* Node);
    // Removes without destroying; 0 or beyond Count removes the last child.
    void DeleteItem(int32_t Index);
    void ClearItems();
    // Destroys every node below the group and empties it.
    void FreeAll();

    int32_t CountShown() const;
    int32_t CountAll() const;

    void CursorFirst() { Cursor = 0; }
    void CursorLast() { Cursor = static_cast<int32_t>(Count) - 1; }
    void CursorNext() { ++Cursor; }
    void CursorPrior() { --Cursor; }
    bool CursorAtEnd() const { return static_cast<uint32_t>(Cursor) >= Count; }
    TreeClass* CurrentItem() const;

    // The cursor is at or past the last child and a group there is
    // exhausted too (true for an empty group).
    bool Exhausted() const;

    // Depth-first search for a node named exactly Name: with Continue false
    // the first match (the group itself first, then its subtree in order),
    // with Continue true the next match after the one found last. Successive
    // calls visit every node once; the cursors of the groups on the way hold
    // the position.
    TreeClass* FindNext(const std::string& SearchName, bool Continue);

    void MatchAll();
    // Orders the children so that no neighbour pair is one Compare (by
    // default: names as unsigned bytes) says to swap; equal nodes keep
    // their order, and empty slots stay where they are and part the list
    // into runs that are sorted each on its own. Compare must be a strict
    // order within a run; nodes for which Pinned is true also stay where
    // they are and part the runs, as a Compare that never moves them would
    // have them do.
    void Sort(const TreeCompare& Compare = nullptr, const TreePinned& Pinned = nullptr);
    void SortAll(const TreeCompare& Compare = nullptr, const TreePinned& Pinned = nullptr);

    // Expanded := Value, and Shown := Value for every present child.
    void SetExpanded(bool Value);

    void ApplyFilter(const std::string& Mask) override;
    TreeClass* CloneTo(TreeClass* Dest) override;
    bool ClickAt(int32_t DX, int32_t Row) override;

    // Slot 8: a path of names separated by "\"; leaves Cursor on the child
    // after the one named by the first component.
    virtual TreeClass* FindByPath(const std::string& Path);
    // Slot 9: puts Node in the place of the child that Path names.
    virtual void ReplaceByPath(const std::string& Path, TreeClass* Node);
    // Slot 10: the Data of the leaves below the group, depth first.
    virtual void CollectData(VPArray& Out);

protected:
    TreeDir(TreeDir* ParentNode, const std::string& NewName, const char* ClassName)
        : TreeClass(ParentNode, NewName, ClassName) {}
    // Copies the group fields into Dest, then the base fields.
    void CopyGroupTo(TreeDir& Dest) const;

private:
    void SyncCount() { Count = static_cast<uint32_t>(Items.size()); }
    TreeClass* FindNextResume(const std::string& SearchName);
    TreeClass* FindNextFrom(size_t Start, const std::string& SearchName);
    bool SearchAtSelf_ = false;  // the last match of FindNext was the group itself
};

// Group that draws itself.
class TTreeDir : public TreeDir {
public:
    TTreeDir(TreeDir* ParentNode, const std::string& NewName) : TTreeDir(ParentNode, NewName, "TTreeDir") {}
    TreeClass* CloneTo(TreeClass* Dest) override;

    // The draw handler: the group's own row, then its children.
    int32_t DrawItem(int32_t Height, int32_t X, int32_t& Y, int32_t DrawRow, int32_t SelectedRow,
                     int32_t& SelectedX);

protected:
    TTreeDir(TreeDir* ParentNode, const std::string& NewName, const char* ClassName);
};

// Save and load procedures of an extra file format (kinds 2 and up).
struct TreeFormatHandler {
    std::function<void(TreeClass& Node, const std::string& FileName)> Save;
    std::function<void(TreeClass& Node, const std::string& FileName)> Load;
};

// Root of a drawable tree. It owns neither its canvas, nor its scroll bars,
// nor the two size integers, nor any Data.
class TTree : public TreeDir {
public:
    TTree(TreeCanvas* TreeCanvasRef, TreeScrollBar* HorizontalBar, TreeScrollBar* VerticalBar,
          const std::string& NewName)
        : TTree(TreeCanvasRef, HorizontalBar, VerticalBar, NewName, "TTree") {}

    TreeScrollBar* ScrollX = nullptr;
    TreeScrollBar* ScrollY = nullptr;
    int32_t RowCounter = 0;
    int32_t SelectedX = 0;
    std::vector<TreeFormatHandler> FormatHandlers;
    int32_t* HeightRef = nullptr;
    int32_t* WidthRef = nullptr;
    int32_t SelectedRow = -1;  // -1: no row chosen
    TreeClass* Selected = nullptr;
    TreeCanvas* Canvas = nullptr;
    std::function<void(TTree&)> OnAfterDraw;
    std::function<void(TTree&)> OnBeforeDraw;
    TreeClass* LastAdded = nullptr;
    // A row whose name has no height takes the height of "T"; when false it
    // takes none and the next row is drawn on the same line.
    bool EmptyNameTakesRow = true;
    // Insert and Add put nothing in when a name in the path names no child;
    // when false, such a name stays on the group reached, as Find does.
    bool StrictInsertPaths = false;

    // Drawing and mouse handling. None of them raises: what goes wrong is
    // written to the tree error log, and a failing log is ignored.
    // The scroll bars' change event: draws the view they select.
    void Change(const std::string& SenderClass);
    // The whole tree, its content shifted by (DX, DY).
    void Draw(int32_t DX, int32_t DY);
    void Refresh();
    // A selected group opens or closes.
    void ToggleSelected();
    // Selects the row under (X, Y) of the drawing area and redraws.
    void MouseUp(int32_t X, int32_t Y);
    // Selects as MouseUp, then hands the click to the node's mark or
    // expander.
    void Click(int32_t X, int32_t Y);
    // One scroll step up for Delta > 0, down for Delta < 0.
    void MouseWheel(int32_t Delta);
    // The height of a row that shows Text.
    int32_t LineHeight(TreeCanvas& Canvas, const std::string& Text) const;
    // The pixels of one vertical scroll step, about half a row:
    // TextWidth("T") when twice that is within a pixel of the height of
    // "T", else half that height rounded up.
    int32_t ScrollUnit(TreeCanvas& Canvas) const;

    // A path of names and, after ">", 1-based child numbers; an unknown
    // name stays on the same group. Changes no cursor.
    TreeClass* Find(const std::string& Path) const;

    using TreeDir::Add;
    using TreeDir::Insert;
    // Sets Node's Data (when both are given) and LastAdded, then inserts
    // Node into the group Path names (into the parent of a leaf it names).
    // False when Path names nothing: Node is then not inserted.
    bool Insert(int32_t Index, TreeClass* Node, const std::string& Path, void* NodeData);
    bool Add(TreeClass* Node, const std::string& Path, void* NodeData);
    // A new TTreeDir or TTreeFile, made with the tree as parent and inserted
    // as above; it becomes LastAdded. When Path names nothing the new node is
    // destroyed again, LastAdded is null and so is the result.
    TreeClass* AddNewAt(int32_t Index, const std::string& NewName, const std::string& Path, bool IsGroup);
    TreeClass* AddNew(const std::string& NewName, const std::string& Path, bool IsGroup);

    TreeClass* CloneTo(TreeClass* Dest) override;
    TreeClass* FindByPath(const std::string& Path) override;
    void ReplaceByPath(const std::string& Path, TreeClass* Node) override;

protected:
    TTree(TreeCanvas* TreeCanvasRef, TreeScrollBar* HorizontalBar, TreeScrollBar* VerticalBar,
          const std::string& NewName, const char* ClassName);

private:
    // The row under Y, or false when the click cannot be placed.
    bool RowAt(int32_t Y, int32_t& Row, int32_t& VisibleRow);
    void DrawUnguarded(int32_t DX, int32_t DY);
    // Find, also giving the group whose child list holds the node reached.
    // With Strict, a name that names no child ends the walk with null.
    TreeClass* FindWithHolder(const std::string& Path, TreeDir*& Holder, bool Strict = false) const;
};

// The first character of S at position Pos or later (1-based; below 1 starts
// at the first) that is one of Chars; Pos becomes its position. None: Pos 0
// and the character 0.
char FindFirstOf(const std::string& S, int32_t& Pos, const std::string& Chars);

void AppendPointers(VPArray& Dest, const VPArray& Src);

// Names compared as unsigned bytes; a proper prefix is smaller.
bool NameBytesGreater(const std::string& A, const std::string& B);

// Writes Line to the tree error log; a log that fails is ignored, since
// the drawing and the mouse handlers that call it must not raise.
void LogTreeError(const std::string& Line) noexcept;

// The rows of a group's children, as TTree::Draw and the draw handlers of
// groups walk them: handler-drawn children draw themselves, plain ones get
// their row and their name. Rows outside -19 <= y < Height are numbered
// but not drawn. EmptySlotLog gives the log line of an empty slot (with
// the x and the next row); with none, empty slots are skipped silently.
int32_t DrawChildRows(TTree& Tree, TreeCanvas& Canvas, const TreeDir& Group, int32_t Height, int32_t X,
                      int32_t& Y, int32_t NextRow, int32_t SelectedRow, int32_t& SelectedX,
                      const std::function<std::string(int32_t X, int32_t Y, int32_t Next)>& EmptySlotLog);

// Whether a row at Y is on a drawing area of that height.
inline bool RowVisible(int32_t Y, int32_t Height) { return Y >= -19 && Y < Height; }
