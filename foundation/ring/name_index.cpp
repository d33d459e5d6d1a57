/*
 * Implements the name index as a linear-probing table whose size is a power of two at least twice
 * the number of names, so every probe reaches a free slot and Add and Find end.
 */
#include "foundation/ring/name_index.h"

#include <functional>

#include "foundation/ring/graf_array.h"

namespace {

// Room for N names at a load of at most one half, a power of two.
std::size_t CapacityFor(std::size_t n) {
    // Example: 20 names give 64 slots (16, then 32, then 64 ≥ 40).
    std::size_t capacity = 16;
    while (capacity < 2 * n) capacity *= 2;
    return capacity;
}

}  // namespace

NameIndex::NameIndex(std::size_t expected) : slots_(CapacityFor(expected)) {}

uint32_t NameIndex::HashOf(std::string_view Name) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(Name));
}

void NameIndex::Add(TGraf* Node, int32_t Position) {
    // Growing before the probe keeps the load at one half or less, even for a duplicate name,
    // which then adds nothing.
    if (2 * (used_ + 1) > slots_.size()) Grow();
    const uint32_t hash = HashOf(Node->Name.view());
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Entry& slot = slots_[i];
        if (!slot.Node) {
            slot = Entry{Node, Position, hash};
            ++used_;
            return;
        }
        if (slot.Hash == hash && slot.Node->Name == Node->Name) return;
    }
}

const NameIndex::Entry* NameIndex::Find(std::string_view Name) const {
    const uint32_t hash = HashOf(Name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Entry& slot = slots_[i];
        if (!slot.Node) return nullptr;
        if (slot.Hash == hash && slot.Node->Name == Name) return &slot;
    }
}

void NameIndex::Grow() {
    // Stored hashes place each entry again without hashing its name; names are distinct already,
    // so no match check is needed.
    std::vector<Entry> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Entry& slot : old) {
        if (!slot.Node) continue;
        std::size_t i = slot.Hash & mask;
        while (slots_[i].Node) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}
