// The name index of a ring list: the first node of every name, with its
// position, for the searches by name of a long list whose names are not
// its positions. Without it every search walks the ring from its head, and
// a loop that reads each element by its key walks the list once for each
// element. The list makes the index on its first search, keeps it up while
// nodes are only appended, and drops it on any other change of names or
// order, to be made again when next needed.
#ifndef FOUNDATION_RING_NAME_INDEX_H
#define FOUNDATION_RING_NAME_INDEX_H

#include <cstdint>
#include <string_view>
#include <vector>

struct TGraf;

// The first node of every name of a ring list, with its position: an open
// addressing table of flat slots, so that a lookup touches one slot and the
// node it names instead of a chain of separately allocated entries. Names
// are only added (the first node of a name wins); the list drops the whole
// index on any other change.
class NameIndex {
public:
    struct Entry {
        TGraf* Node = nullptr;  // nullptr: a free slot
        int32_t Position = 0;
        uint32_t Hash = 0;  // of the node's name, kept for probing and growing
    };

    explicit NameIndex(std::size_t expected);

    // Adds Node under its name unless the name is there already.
    void Add(TGraf* Node, int32_t Position);
    // The entry of Name, or nullptr.
    const Entry* Find(std::string_view Name) const;

private:
    void Grow();
    static uint32_t HashOf(std::string_view Name);

    std::vector<Entry> slots_;
    std::size_t used_ = 0;
};

#endif
