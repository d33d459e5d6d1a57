// The text of a table's dump, kept between dumps. The trace writes the
// scope's tables before every instruction, and nearly all of that text is
// what it was one instruction earlier, so each item's text is kept with
// what it was made from (TextSource) and made again only when that no
// longer holds. Only values whose text follows from their own storage
// alone (nil, integer, number, boolean, text and array) are kept; the text
// of any other value is made at every dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/values/var.h"

class GrafVarArray;
struct TGraf;

// What a value's text was made from, enough to tell later whether the
// value's text is still the same without making it again:
//  - no value: its text never changes;
//  - an integer, a number, a boolean, nil: the type and the bits of the
//    storage (the text follows from them alone, so a value changed back,
//    or another value of the same content, still holds);
//  - a text: its change stamp (stamps are never handed out twice);
//  - an array: its table and the number of the table's dump the text was
//    copied from, which holds while that dump is still the table's dump.
struct TextSource {
    enum class Kind : uint8_t { NotKept, NoValue, Int, Float, Bool, Nil, Text, Array };
    Kind How = Kind::NotKept;
    const _Type_* Type = nullptr;
    const GrafVarArray* Table = nullptr;
    uint64_t Key = 0;

    // The source of the text of no value.
    static TextSource OfNoValue() {
        TextSource s;
        s.How = Kind::NoValue;
        return s;
    }

    // Whether V's text is still the one this source was taken of.
    bool Holds(const _VAR_* V) const {
        if (How == Kind::NoValue) return !V;
        if (!V || V->ValueType != Type) return false;
        switch (How) {
            case Kind::Int:
            case Kind::Float:
            case Kind::Bool: return StorageBits(V) == Key;
            case Kind::Nil: return true;
            case Kind::Text: return V->Stamp() == Key;
            case Kind::Array: return ArrayHolds(V);
            default: return false;
        }
    }

    // The bits of a scalar's storage (none stands for 0, 0.0 and False).
    uint64_t StorageBits(const _VAR_* V) const {
        if (!V->Data) return 0;
        if (How == Kind::Bool) return *static_cast<const bool*>(V->Data) ? 1 : 0;
        uint64_t bits = 0;
        std::memcpy(&bits, V->Data, sizeof bits);  // an int64_t or a double
        return bits;
    }

private:
    bool ArrayHolds(const _VAR_* V) const;
};

// V's text appended to OUT: for an array its table's dump, made straight
// into OUT (the array type's text slot makes the same dump). Returns the
// source of the text.
TextSource AppendText(std::string& Out, _VAR_* V);

class DumpCache {
public:
    // The dump of TABLE: "<cursor/count:True|False> ", then
    // "name => Tag:[ text ]; " per item, made again where TABLE changed
    // since the last dump.
    const std::string& Refresh(GrafVarArray& Table) {
        if (!Holds(Table)) Remake(Table);
        return text_;
    }
    // Whether the dump kept is still TABLE's dump.
    bool Holds(const GrafVarArray& Table) const;
    // The dump kept.
    const std::string& Text() const { return text_; }
    // Whether the dump last made may be kept (then Holds is true until
    // the table changes).
    bool Kept() const { return allKept_; }
    // A number given to each dump made, never given twice.
    uint64_t Number() const { return number_; }

private:
    struct Item {
        const TGraf* Node = nullptr;
        TextSource Source;
        std::size_t End = 0;  // where the item's text ends in text_
    };

    // Makes the dump again, copying the items that still hold.
    void Remake(GrafVarArray& Table);

    std::vector<Item> items_;
    std::string text_;
    uint64_t number_ = 0;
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
