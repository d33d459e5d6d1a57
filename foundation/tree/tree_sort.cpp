// Sorting a group's children. The order is the one of a bubble sort that
// swaps neighbours when Compare says so and never touches a pair with an
// empty slot: every run between empty slots ends up sorted on its own and
// equal nodes keep their order. A stable merge sort of each run gives that
// order in n log n steps.
#include <algorithm>

#include "foundation/tree/tree_store.h"

bool NameBytesGreater(const std::string& A, const std::string& B) {
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(A[i]), y = static_cast<unsigned char>(B[i]);
        if (x != y) return x > y;
    }
    return A.size() > B.size();
}

void TreeDir::Sort(const TreeCompare& Compare, const TreePinned& Pinned) {
    auto before = [&Compare](TreeClass* a, TreeClass* b) {
        return Compare ? Compare(b, a) : NameBytesGreater(b->Name, a->Name);
    };
    auto barrier = [&Pinned](const TreeClass* node) { return !node || (Pinned && Pinned(node)); };
    auto run = Items.begin();
    while (run != Items.end()) {
        run = std::find_if_not(run, Items.end(), barrier);
        auto end = std::find_if(run, Items.end(), barrier);
        std::stable_sort(run, end, before);
        run = end;
    }
}

void TreeDir::SortAll(const TreeCompare& Compare, const TreePinned& Pinned) {
    Sort(Compare, Pinned);
    for (TreeClass* child : Items)
        if (auto* g = dynamic_cast<TreeDir*>(child)) g->SortAll(Compare, Pinned);
}
