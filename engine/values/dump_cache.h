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
    // The value's type; for an array its table.
    const void* Ref = nullptr;
    uint64_t Key = 0;
    Kind How = Kind::NotKept;

    // The source of the text of no value.
    static TextSource OfNoValue() {
        TextSource s;
        s.How = Kind::NoValue;
        return s;
    }

    // Whether V's text is still the one this source was taken of.
    bool Holds(const _VAR_* V) const {
        if (How == Kind::NoValue) return !V;
        if (!V) return false;
        if (How == Kind::Array) return ArrayHolds(V);
        if (V->ValueType != Ref) return false;
        switch (How) {
            case Kind::Int:
            case Kind::Float:
            case Kind::Bool: return StorageBits(V) == Key;
            case Kind::Nil: return true;
            case Kind::Text: return V->Stamp() == Key;
            default: return false;
        }
    }

    // The bits of a scalar's storage (none stands for 0, 0.0 and False).
    uint64_t StorageBits(const _VAR_* V) const {
        if (How == Kind::Bool) return StoredScalar<bool>(V) ? 1 : 0;
        return StoredScalar<uint64_t>(V);  // an int64_t or a double
    }

    // The T of a scalar V: in its Data field, or where Data points for a
    // type that keeps it apart (none is zero).
    template <class T>
    static T StoredScalar(const _VAR_* V) {
        T v{};
        if (V->ValueType->DataIsBits)
            std::memcpy(&v, &V->Data, sizeof v);
        else if (V->Data)
            std::memcpy(&v, V->Data, sizeof v);
        return v;
    }

private:
    bool ArrayHolds(const _VAR_* V) const;
};

// V's text appended to OUT: for an array its table's dump, made straight
// into OUT (the array type's text slot makes the same dump). Returns the
// source of the text.
TextSource AppendText(std::string& Out, _VAR_* V);

// The dump of the array V made (or found kept) by its table, and the
// source of that text: not kept when the table does not keep its dump.
TextSource ArrayDumpSource(_VAR_* V);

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
    // What an item's text was made of: its value's text (Source), its
    // name's size (the name itself opens the text) and the text's size.
    // Nodes are not kept: a node freed and another made at its address
    // would pass for it; the name and the value's text are what count.
    struct Item {
        TextSource Source;
        uint32_t NameSize = 0;
        uint32_t Size = 0;
    };
    // Whether the kept item at BEGIN in text_ is the text of the node N.
    bool ItemHolds(const Item& item, std::size_t begin, const TGraf* n) const;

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
    // Whether the items' sizes are those of the text (none too large).
    bool reusable_ = true;
    // The buffers of the dump made before, reused by the next Remake while
    // they are small.
    static constexpr std::size_t kSpareLimit = 64 * 1024;
    std::vector<Item> spareItems_;
    std::string spareText_;
};
