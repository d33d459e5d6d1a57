// Trees written as short texts for the tree store tests: "A[x,y],B,~" is a
// group A holding the leaves x and y, then a leaf B, then an empty slot.
// Groups are TTreeDir, leaves TTreeFile.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/tree/tree_store.h"
#include "tests/support/temp_folder.h"

namespace treetest {

// Reads one group's items from text starting at pos, and stops at a "]" or at the end. It leaves
// pos on that "]" so the caller can step over it. Commas are skipped, so ",," adds nothing.
// Example: for "A[x],B" it reads the name "A", sees "[", and recurses to add x. The recursion
// stops on "]", the caller skips it and the comma, and then it adds the leaf B.
inline void BuildInto(TreeDir& group, const std::string& text, size_t& pos) {
    while (pos < text.size() && text[pos] != ']') {
        if (text[pos] == ',') {
            ++pos;
            continue;
        }
        if (text[pos] == '~') {
            // A "~" adds a null item, which Shape writes back as "~".
            group.Add(nullptr);
            ++pos;
            continue;
        }
        // A name runs to the next comma or bracket, so it may hold blanks or any other character.
        size_t end = text.find_first_of(",[]", pos);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '[') {
            auto* child = new TTreeDir(&group, name);
            group.Add(child);
            ++pos;
            BuildInto(*child, text, pos);
            ++pos;  // the "]"
        } else {
            group.Add(new TTreeFile(&group, name));
        }
    }
}

inline void Build(TreeDir& group, const std::string& text) {
    size_t pos = 0;
    BuildInto(group, text, pos);
}

// Writes the items in Items order, in the text form Build reads, so tests can compare trees as
// strings.
inline std::string Shape(const TreeDir& group) {
    std::string out;
    for (size_t i = 0; i < group.Items.size(); ++i) {
        if (i) out += ',';
        const TreeClass* child = group.Items[i];
        if (!child) {
            out += '~';
            continue;
        }
        out += child->Name;
        // Only groups get brackets, so an empty group shows as "A[]" and a leaf shows as "A".
        if (auto* g = dynamic_cast<const TreeDir*>(child)) out += "[" + Shape(*g) + "]";
    }
    return out;
}

struct TreeDeleter {
    // Lets a unique_ptr own a tree or group built here; FreeAll is called on the node first,
    // before it is deleted, and the children added by BuildInto were allocated with new.
    void operator()(TreeDir* t) const {
        t->FreeAll();
        delete t;
    }
};
template <class T>
using Owned = std::unique_ptr<T, TreeDeleter>;
using TreePtr = Owned<TTree>;

inline TreePtr MakeTree(const std::string& name, const std::string& shape = "") {
    TreePtr t(new TTree(nullptr, nullptr, nullptr, name));
    Build(*t, shape);
    return t;
}

inline Owned<TTreeDir> MakeGroup(const std::string& name, const std::string& shape = "") {
    Owned<TTreeDir> g(new TTreeDir(nullptr, name));
    Build(*g, shape);
    return g;
}

inline std::string PathOf(const TreeClass* node) {
    // A null node reads as "nil", so an expectation can name a node that was not found.
    if (!node) return "nil";
    std::string s;
    node->GetPath(s);
    return s;
}

using testsupport::TempFolder;

}  // namespace treetest
