// A selectable tree on a recording canvas:
//   R
//     G1 (radio)          G2 (radio)
//       S1 (check): a, b    S3 (check): d
//       S2 (check): c       r1, r2 (radio leaves)
// Leaves carry the address of their letter in `data` as Data.
#pragma once

#include <map>
#include <string>

#include "frontends/common/mark_drawer.h"
#include "frontends/common/selectable_nodes.h"
#include "tests/foundation/tree/tree_draw_fixture.h"

struct SelectableTree : treetest::DrawnTree {
    std::map<std::string, TreeClass*> node;
    std::map<std::string, int> data;

    SelectableTree() {
        SharedDrawer() = TTreeDrawSys{};
        PropagateDown = true;
        Add(kRadioNode, true, "G1", "");
        Add(kCheckNode, true, "S1", "G1");
        Add(kCheckNode, false, "a", "G1\\S1");
        Add(kCheckNode, false, "b", "G1\\S1");
        Add(kCheckNode, true, "S2", "G1");
        Add(kCheckNode, false, "c", "G1\\S2");
        Add(kRadioNode, true, "G2", "");
        Add(kCheckNode, true, "S3", "G2");
        Add(kCheckNode, false, "d", "G2\\S3");
        Add(kRadioNode, false, "r1", "G2");
        Add(kRadioNode, false, "r2", "G2");
    }
    ~SelectableTree() {
        SharedDrawer() = TTreeDrawSys{};
        TreeForm() = SelectableTreeForm{};
        PropagateDown = true;
    }

    void Add(uint8_t kind, bool group, const std::string& name, const std::string& path) {
        TreeClass* n = NewSysNode(kind, group, name, 0);
        data[name] = 0;
        tree->Add(n, path, group ? nullptr : &data[name]);
        node[name] = n;
    }
    uint8_t ValueOf(const std::string& name) const {
        NodeState s;
        node.at(name)->GetState(s);
        return s.Value;
    }
    // The values of the named nodes, as "name=value ...".
    std::string Values(std::initializer_list<const char*> names) const {
        std::string out;
        for (const char* n : names) out += std::string(out.empty() ? "" : " ") + n + "=" + std::to_string(ValueOf(n));
        return out;
    }
    std::string AllValues() const { return Values({"G1", "S1", "a", "b", "S2", "c", "G2", "S3", "d", "r1", "r2"}); }
    TreeDir& Group(const std::string& name) { return *static_cast<TreeDir*>(node.at(name)); }
};
