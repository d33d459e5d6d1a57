// The enterprise tree's nodes: leaves (TTreeSys) and groups (TTreeDirSys)
// with a value byte and a kind that says how they are marked and how a
// click acts on them. Setting a node sets its ancestors; setting a group
// passes the state down to its check children while PropagateDown is on; a
// radio node clears its radio siblings.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/tree/tree_store.h"

// Kinds of selectable nodes.
enum : uint8_t { kPlainNode = 0, kRadioNode = 1, kCheckNode = 2, kCounterNode = 3 };
// Given to a plain, radio or check node, a request to set it.
inline constexpr uint8_t kSetRequest = 255;

// Whether a state that a click gives a group goes on to its children. The
// front-end clears it while it handles a right-button click.
extern bool PropagateDown;

// How the selectable tree looks and reads in the earlier form one
// front-end keeps: process-wide, set once when that program starts.
struct SelectableTreeForm {
    bool MarksInText = true;      // "(*t)" / "(#f)" after the name in the text form
    bool DotForChildless = true;  // a group without children shows a dot, not a box
};
SelectableTreeForm& TreeForm();

// Switches the process to the earlier form: no marks in the text form, a
// box for every group, rows of empty names take no height and paths with an
// unknown name insert nothing (on Tree), and a tree error log that writes
// nothing.
void UseEarlierTreeForm(TTree& Tree);

class TTreeSys : public TTreeFile {
public:
    TTreeSys(TreeDir* ParentNode, const std::string& NewName);

    uint8_t Value = 0;
    uint8_t Kind = kPlainNode;

    void GetText(int32_t Depth, const std::string& Prefix, std::string& Text) const override;
    void SetText(const std::string& Prefix, const std::string& Path, const std::string& Text) override;
    TreeClass* CloneTo(TreeClass* Dest) override;
    bool ClickAt(int32_t DX, int32_t Row) override;
    void SetState(NodeState State) override;
    void GetState(NodeState& State) const override;

    int32_t DrawNode(int32_t Height, int32_t X, int32_t& Y, int32_t DrawRow, int32_t SelectedRow,
                     int32_t& SelectedX);
};

class TTreeDirSys : public TTreeDir {
public:
    TTreeDirSys(TreeDir* ParentNode, const std::string& NewName);

    uint8_t Value = 0;
    uint8_t Kind = kPlainNode;

    void GetText(int32_t Depth, const std::string& Prefix, std::string& Text) const override;
    void SetText(const std::string& Prefix, const std::string& Path, const std::string& Text) override;
    TreeClass* CloneTo(TreeClass* Dest) override;
    bool ClickAt(int32_t DX, int32_t Row) override;
    void SetState(NodeState State) override;
    void GetState(NodeState& State) const override;
    // Clicks from the expander box on (DX -13 and right of it) reach the group.
    bool IsExpanderHit(int32_t DX) const override;
    // The Data of the ticked leaves below a ticked group; an unticked
    // selectable node contributes nothing.
    void CollectData(VPArray& Out) override;

    int32_t DrawNode(int32_t Height, int32_t X, int32_t& Y, int32_t DrawRow, int32_t SelectedRow,
                     int32_t& SelectedX);
};

// A new selectable group or leaf without parent; the caller adds it to a
// tree (TTree::Add).
TreeClass* NewSysNode(uint8_t Kind, bool IsGroup, const std::string& Name, uint8_t Value);

// Sets (Value not 0) or clears the direct check children of a group and its
// radio children that are set; propagation follows PropagateDown.
void SetChildrenState(TreeDir& Group, uint8_t Value);
