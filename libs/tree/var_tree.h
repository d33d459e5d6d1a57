// Tree values: script values over the nodes of tree stores. The built-in
// Tree makes a tree and a value over its root; calling a value finds or
// adds groups by path, members read and change names, data, children and
// order, methods save and load the tree text file.
//
// A value refers to one node; copies refer to the same node. Nodes live
// until a script destroys them (DestroyList, Close) or the process ends.
// Each value remembers its node's life token, so a value whose node was
// destroyed behaves as a value without node (IsNull true, every operation
// the Object default) instead of touching freed memory. A value over a
// leaf behaves as over a group without children.
//
// A node's Data holds the node's data value: a script value owned by the
// node.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/values/object_type.h"

class TreeClass;
class TreeDir;

class varTree : public _Object_ {
public:
    // Registers the script methods "SaveAs", "Load", "Index", "rIndex" and
    // "Delete".
    varTree();

    // The type object; none before VarTreeStartup.
    static varTree* Instance();

    std::string GetTypeName() override;
    void SetCallName() override;
    void* NewData() override;
    void FreeData(void*& Data) override;
    void CopyData(void* Source, void*& Destination) override;
    bool IsNull() override;

    _VAR_* Index(_VAR_* Key) override;
    _VAR_* Slice(_VAR_* From, _VAR_* To) override;
    std::string AsStr() override;
    int32_t Size() override;
    _VAR_* Position() override;
    void SetPosition(_VAR_* V) override;
    _VAR_* Element() override;
    bool Eof() override;
    void First() override;
    void Last() override;
    void Next() override;
    void Prev() override;
    _VAR_* Call(GrafVarArray* Args) override;
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override;
    bool HasMember(const std::string& Name) override;

    // Script methods.
    _VAR_* SaveAs(GrafVarArray* Args);
    _VAR_* Load(GrafVarArray* Args);
    _VAR_* IndexOf(GrafVarArray* Args);
    _VAR_* LastIndexOf(GrafVarArray* Args);
    _VAR_* Delete(GrafVarArray* Args);

private:
    // The current value's node while it lives; none otherwise.
    TreeClass* Node();
    // The node as a group; none for a leaf or without node.
    TreeDir* Group();
    _VAR_* GetMember(const std::string& Name);
};

// A new temporary Tree value over NODE (none gives a value without node).
_VAR_* NewTreeVar(TreeClass* Node);
// A new temporary Tree value over a new tree store named NAME (its macros
// expanded), without canvas and scroll bars.
_VAR_* NewTreeStoreVar(const std::string& Name);

// Makes the type object once; a second call does nothing.
void VarTreeStartup();
// Destroys every tree the scripts left, with the data values of their
// nodes, then the type object. Runs after the engine's name tables are
// released and before its value types are; a second call does nothing.
void VarTreeShutdown();
