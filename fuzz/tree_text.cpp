// Tree text files: the input is read into a tree; what is read is saved,
// and the saved file must read back into a tree of the same shape.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "foundation/tree/tree_file.h"
#include "foundation/tree/tree_store.h"
#include "fuzz/fuzz_support.h"

namespace {

// Children and groups as "[...]" per group, names left out: the file
// keeps names as written, the reader trims them and expands macros.
std::string Shape(const TreeDir& group) {
    std::string out = "[";
    for (const TreeClass* child : group.Items) {
        if (!child)
            out += '~';
        else if (auto* g = dynamic_cast<const TreeDir*>(child))
            out += Shape(*g);
        else
            out += '-';
    }
    return out + "]";
}

struct OwnedTree {
    std::unique_ptr<TTree> tree = std::make_unique<TTree>(nullptr, nullptr, nullptr, "fuzz");
    ~OwnedTree() { tree->FreeAll(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string first = fuzzsupport::ScratchFile("first.tree");
    const std::string second = fuzzsupport::ScratchFile("second.tree");
    fuzzsupport::WriteFile(first, std::string(reinterpret_cast<const char*>(data), size));
    const int64_t counter = AutoCounter;

    OwnedTree read;
    try {
        LoadTree(*read.tree, first, 0, false);
    } catch (const std::exception&) {
        AutoCounter = counter;
        return 0;
    }
    SaveTree(*read.tree, second, 0, false);
    OwnedTree again;
    try {
        LoadTree(*again.tree, second, 0, false);
    } catch (const std::exception& e) {
        fuzzsupport::Fault(std::string("a saved tree does not read back: ") + e.what());
    }
    if (Shape(*again.tree) != Shape(*read.tree))
        fuzzsupport::Fault("a saved tree reads back as another shape: " + Shape(*read.tree) + " / " +
                           Shape(*again.tree));
    AutoCounter = counter;
    return 0;
}
