// The text of a table's dump, kept between dumps. The trace writes the
// scope's tables before every instruction, and nearly all of that text is
// what it was one instruction earlier, so each item's text is kept with
// what it was made from: the node, the value and the value's change stamp
// (for an array value also its own table's kept dump). An item is made
// again only when one of them differs, and only for values whose text
// follows from their own storage alone (nil, integer, number, boolean,
// text and array); the text of any other value is made at every dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class _VAR_;
class GrafVarArray;
struct TGraf;

// Whether the text of V just made may be kept: V's type is one whose text
// follows from its storage alone, and for an array its table's dump is
// kept. True for no value (its text never changes).
bool TextMayBeKept(const _VAR_* V);
// Whether a text of V that could be kept, made when V's stamp was STAMP,
// is still V's text: the stamp has not moved, and for an array its
// table's dump is still kept.
bool TextStillHolds(const _VAR_* V, uint64_t Stamp);
// The table of V when it is an array, none otherwise.
const GrafVarArray* ArrayTable(const _VAR_* V);
// V's text when it is an array whose table's dump is kept, none otherwise.
const std::string* KeptArrayText(const _VAR_* V);
// V's text appended to OUT: for an array its table's dump, made straight
// into OUT (the array type's text slot makes the same dump). Returns
// TextMayBeKept(V), known by then without testing the table again.
bool AppendText(std::string& Out, _VAR_* V);

class DumpCache {
public:
    // The dump of TABLE: "<cursor/count:True|False> ", then
    // "name => Tag:[ text ]; " per item, appended to OUT; made again where
    // TABLE changed since the last dump. Returns whether the dump may be
    // kept (then Holds is true until TABLE changes).
    bool AppendDump(GrafVarArray& Table, std::string& Out);
    // Whether the dump kept is still TABLE's dump.
    bool Holds(const GrafVarArray& Table) const;
    // The dump kept.
    const std::string& Text() const { return text_; }

private:
    struct Item {
        const TGraf* Node = nullptr;
        const _VAR_* Value = nullptr;
        const GrafVarArray* Table = nullptr;  // the value's, for an array
        uint64_t Stamp = 0;
        std::size_t End = 0;  // where the item's text ends in text_
        bool Kept = false;    // the text may be used again
    };

    // Whether the text kept of an item still holds for NODE.
    static bool ItemHolds(const Item& Kept, const TGraf* Node);
    // Makes the dump again, copying the items that still hold.
    void Remake(GrafVarArray& Table);

    std::vector<Item> items_;
    std::string text_;
    // The table as the dump was made from it.
    uint64_t version_ = 0;
    int32_t cursorIndex_ = -1;
    int32_t count_ = -1;
    bool wrapped_ = false;
    std::size_t headSize_ = 0;
    bool allKept_ = false;
    // The buffers of the dump made before, reused by the next Remake while
    // they are small.
    static constexpr std::size_t kSpareLimit = 64 * 1024;
    std::vector<Item> spareItems_;
    std::string spareText_;
};
