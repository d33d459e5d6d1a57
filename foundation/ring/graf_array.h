// The named-value ring list: an ordered list of (name, value) pairs held in
// a circular doubly linked ring, with one cursor that most operations move.
// Names are 8-bit strings compared byte for byte and may repeat; values are
// untyped pointers that four optional item handlers (create, free, compare,
// copy) let a subclass own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/ring/block_pool.h"
#include "foundation/ring/name_index.h"
#include "foundation/ring/node_name.h"
#include "platform/variant/variant.h"

// One node of the ring. Lists are made of many of them: they come from a
// pool of blocks of their size, four words each.
struct TGraf {
    TGraf* Prev = nullptr;
    TGraf* Next = nullptr;
    NodeName Name;
    void* Value = nullptr;

    static void* operator new(std::size_t Size) {
        return Size == sizeof(TGraf) ? BlockPool<sizeof(TGraf)>::Take() : ::operator new(Size);
    }
    static void operator delete(void* P, std::size_t Size) noexcept {
        if (Size == sizeof(TGraf))
            BlockPool<sizeof(TGraf)>::Give(P);
        else
            ::operator delete(P);
    }
};
static_assert(sizeof(TGraf) == 32);

class GrafArray {
public:
    // Fills the value slot of a node added without value.
    using CreateHandler = void (*)(void*& slot);
    // Releases a value when its node is disposed; sets the slot to none.
    using FreeHandler = void (*)(void*& slot);
    // Value equality for RemoveValue.
    using CompareHandler = bool (*)(void* a, void* b);
    // A copy of the value in the slot, for cloning.
    using CopyHandler = void* (*)(void*& slot);
    // Order for SortBy: negative when A belongs before B.
    using SortCompare = int32_t (*)(void* valueA, void* valueB, std::string_view nameA,
                                    std::string_view nameB);

    GrafArray() = default;
    virtual ~GrafArray();
    GrafArray(const GrafArray&) = delete;
    GrafArray& operator=(const GrafArray&) = delete;

    void SetHandlers(CreateHandler onCreate, FreeHandler onFree, CompareHandler onCompare,
                     CopyHandler onCopy);

    // Adding and removing.
    void Add(std::string_view Name, void* Value, bool AtFront = false);
    // Appends Value under the decimal text of its position (Count before).
    void AddPositional(void* Value);
    TGraf* NewNode(void* Value);
    void DisposeNode(TGraf* Node);
    void Remove(TGraf* Node);
    bool DeleteAt(int32_t Index);
    void Clear();
    virtual int32_t RemoveValue(void* Value);

    // Cursor movement.
    void First();
    void Last();
    void Next();
    void Prior();
    void GoTo(int32_t Index);
    void SaveCursor();
    void RestoreCursor();

    // Reading.
    void* CurrentValue() const { return Cursor ? Cursor->Value : nullptr; }
    std::string CurrentName() const { return Cursor ? Cursor->Name.str() : std::string(); }
    std::string NameAt(int32_t Index);
    void* GetByKey(const platform::Variant& Key);
    void SetByKey(const platform::Variant& Key, void* Value);

    // Searching; names compared case-sensitively, whole string.
    // The first node named Name from Head on, none when absent; the cursor
    // is not moved.
    TGraf* FindFirst(std::string_view Name) const;
    // FindFirst of the decimal text of POSITION, without making the text
    // when every name is the text of its position: then it is the node at
    // POSITION, none out of range.
    TGraf* FindPosition(int64_t Position) const;
    // Whether every node is named by the decimal text of its position, so
    // that the node of such a name is the only one of it.
    bool NamedByPosition() const { return positional_; }
    bool Find(std::string_view Name, bool Backward, bool FromStart);
    bool Locate(std::string_view Name);
    int32_t IndexOfName(std::string_view Name);
    int32_t LastIndexOfName(std::string_view Name);

    // Reordering and copying.
    void Reverse();
    void Rotate(int32_t N);
    void SortByName();
    void SortBy(SortCompare Compare);

    // A new list made by L's own constructor (so it carries L's handlers)
    // holding every pair in order, values passed through this list's OnCopy.
    template <class L>
    std::unique_ptr<L> CloneAs() {
        static_assert(std::is_base_of_v<GrafArray, L>);
        auto out = std::make_unique<L>();
        CopyInto(*out);
        return out;
    }
    virtual std::unique_ptr<GrafArray> Clone();

    // A number that changes with every change of the list's names or
    // order (not with cursor moves or values stored in place); no two lists
    // share one, so that a holder of a node can tell whether it still
    // stands where it was found.
    uint64_t Version() const { return version_; }

    // The list's state. Read freely; change only through the operations.
    TGraf* Head = nullptr;
    TGraf* Cursor = nullptr;
    TGraf* SavedCursor = nullptr;
    int32_t CursorIndex = -1;
    int32_t Count = 0;
    int32_t SavedIndex = -1;
    bool NotFound = false;
    bool Wrapped = false;
    bool SavedWrapped = false;
    CreateHandler OnCreate = nullptr;
    FreeHandler OnFree = nullptr;
    CompareHandler OnCompare = nullptr;
    CopyHandler OnCopy = nullptr;

protected:
    // Appends every pair of this list to Out (values through OnCopy); this
    // list's cursor ends where it was, Out's on its last node.
    void CopyInto(GrafArray& Out);

private:
    // Links NODE, named already, in after the last node: a new version,
    // the index kept up, the cursor on it; POSITIONAL tells whether its
    // name is the text of its position.
    void Append(TGraf* Node, bool Positional);
    // Puts NODE into the ring after the last node (the ring's head when
    // the ring is empty); nothing else changes.
    void LinkLast(TGraf* Node);
    // Takes Node out of the ring; the caller marks the change.
    void Unlink(TGraf* Node);
    // Frees Node and its value; the caller marks the change, once for
    // however many nodes it frees.
    void Dispose(TGraf* Node);
    bool LiesBeforeCursor(const TGraf* Node) const;

    // Whether every node is named by the decimal text of its position, as
    // a list filled only by appends under positional names is: then a name
    // is found by reading it as a position, with no index at all.
    bool positional_ = true;
    // The position that NAME names in a positional list, -1 for none.
    int32_t PositionNamed(std::string_view Name) const;
    // The node at INDEX (in range) of a positional list of at least
    // kIndexFrom nodes, fewer than kStride steps on from its mark; the
    // cursor does not move.
    TGraf* NodeAt(int32_t Index) const;
    // Every kStride-th node of a positional list (the node at position
    // k * kStride at k): one word for kStride nodes, against a word a node
    // for a table of them all, and a position still reached in a bounded
    // number of steps whatever the order of the reads. Made on the first
    // search by position and kept up by appends; dropped with the
    // positional state.
    static constexpr int32_t kStride = 8;
    const std::vector<TGraf*>& Marks() const { return marks_ ? *marks_ : MakeMarks(); }
    const std::vector<TGraf*>& MakeMarks() const;
    mutable std::unique_ptr<std::vector<TGraf*>> marks_;

    // The first node of every name with its position, for lists longer than
    // kIndexFrom that are not positional. Made on the first search and kept
    // up by appends; any other change of names or order drops it, to be
    // made again when needed.
    static constexpr int32_t kIndexFrom = 16;
    const NameIndex* Index() const;
    // Names or order changed: a new version, and no index nor marks.
    void Changed();
    mutable std::unique_ptr<NameIndex> index_;
    uint64_t version_ = NextVersion();
    static uint64_t NextVersion();
};
