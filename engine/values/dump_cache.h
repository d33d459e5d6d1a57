// The text of a table's dump, kept between dumps. The trace writes the
// scope's tables before every instruction, and nearly all of that text is
// what it was one instruction earlier, so each item's text is kept with
// what it was made from (TextSource) and made again only when that no
// longer holds. Only values whose text follows from their own storage
// alone (nil, integer, number, boolean, text and array) are kept; the text
// of any other value is made at every dump.
//
// A nested array's dump is not kept twice: a small one is copied into the
// holder's text, a larger one is referred to and written from its own
// table at each dump. A table whose own text passes kKeepLimit keeps
// nothing: it is made afresh at each dump and handed on in pieces, so that
// a large array costs the trace no memory per element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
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
//  - an array whose dump was copied: its table and the number of the
//    table's dump the text was copied from, which holds while that dump is
//    still the table's dump;
//  - an array whose dump is referred to: its table, which holds while the
//    value's storage is that table (the text is the table's at each dump).
struct TextSource {
    enum class Kind : uint8_t { NotKept, NoValue, Int, Float, Bool, Nil, Text, Array, Table };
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
    // The source of the text of the array V, its table's dump at each dump.
    static TextSource OfTable(const _VAR_* V) {
        TextSource s;
        s.How = Kind::Table;
        s.Ref = V->Data;
        return s;
    }

    // Whether V's text is still the one this source was taken of.
    bool Holds(const _VAR_* V) const {
        if (!V) return How == Kind::NoValue;
        switch (How) {
            case Kind::Int:
            case Kind::Float: return V->ValueType == Ref && StoredScalar<uint64_t>(V) == Key;
            case Kind::Bool: return V->ValueType == Ref && (StoredScalar<bool>(V) ? 1u : 0u) == Key;
            case Kind::Text: return V->ValueType == Ref && V->Stamp() == Key;
            case Kind::Nil: return V->ValueType == Ref;
            case Kind::Array: return ArrayHolds(V);
            case Kind::Table: return TableHolds(V);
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
    bool TableHolds(const _VAR_* V) const;
};

// Where a dump goes: a text, the room of a trace entry, the trace itself.
class DumpSink {
public:
    virtual void Put(std::string_view Text) = 0;

protected:
    ~DumpSink() = default;
};

// A sink that appends to a text.
class TextSink final : public DumpSink {
public:
    explicit TextSink(std::string& Out) : out_(Out) {}
    void Put(std::string_view Text) override { out_ += Text; }

private:
    std::string& out_;
};

// The table whose dump is V's text, when V is an array (of the array
// type itself: a type made from it may make another text); none for any
// other value.
GrafVarArray* DumpedTable(const _VAR_* V);

// V's text appended to OUT: for an array its table's whole dump (the
// array type's text slot makes the same dump). Returns the source of the
// text: for an array, kept only when the dump is a copy that holds.
TextSource AppendText(std::string& Out, _VAR_* V);

class DumpCache {
public:
    // Dumps up to this size are copied into the dump of a table that holds
    // them; larger ones are referred to.
    static constexpr std::size_t kCopyLimit = 4 * 1024;
    // A table whose own text (nested dumps referred to left out) passes
    // this size keeps nothing.
    static constexpr std::size_t kKeepLimit = 250000;
    // The size of the pieces a dump that is not kept is handed on in.
    static constexpr std::size_t kPieceSize = 32 * 1024;
    // The size of a dump that is not known before it is written.
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

    // Makes the dump of TABLE again where TABLE changed since the last dump
    // ("<cursor/count:True|False> ", then "name => Tag:[ text ]; " per item),
    // the dumps it refers to included. Returns its size, kUnknown when it is
    // not kept (it is then made while it is written).
    std::size_t Prepare(GrafVarArray& Table);
    // Writes the dump last prepared (the table unchanged since) to OUT;
    // returns the number of bytes handed on, counted item by item.
    std::size_t Write(GrafVarArray& Table, DumpSink& Out);
    // Whether the dump kept is still TABLE's dump, with every text in it.
    bool Holds(const GrafVarArray& Table) const;
    // Whether the dump kept is a whole text that holds (nothing referred
    // to), which a holder may copy.
    bool Copyable(const GrafVarArray& Table) const { return refs_.empty() && !streamed_ && Holds(Table); }
    // The dump kept, the dumps it refers to left out.
    const std::string& Text() const { return text_; }
    // Whether the table keeps no text and makes its dump when written.
    bool Streamed() const { return streamed_; }
    // The dump last prepared when it is one whole text (nothing referred
    // to), which a writer may take as it is; none otherwise.
    const std::string* WholeText() const { return refs_.empty() && !streamed_ ? &text_ : nullptr; }
    // A number given to each dump made, never given twice.
    uint64_t Number() const { return number_; }

private:
    // What an item's text was made of: its value's text (a TextSource
    // packed), its name's size (the name itself opens the text) and the
    // text's size. An item whose value's dump is referred to (Kind::Table)
    // holds the text around it: the dump goes before its last 4 bytes.
    // Nodes are not kept: a node freed and another made at its address
    // would pass for it; the name and the value's text are what count.
    // The sizes fit: a kept text is never larger than kKeepLimit.
    struct Item {
        const void* Ref = nullptr;
        uint64_t Key = 0;
        uint32_t Size = 0;
        uint32_t NameSize : 24 = 0;
        uint32_t How : 8 = 0;
        TextSource Source() const {
            TextSource s;
            s.Ref = Ref;
            s.Key = Key;
            s.How = static_cast<TextSource::Kind>(How);
            return s;
        }
        void SetSource(const TextSource& s) {
            Ref = s.Ref;
            Key = s.Key;
            How = static_cast<uint8_t>(s.How);
        }
    };
    static_assert(sizeof(void*) != 8 || sizeof(Item) == 24);
    // A dump referred to: the table and where its text goes in text_.
    struct Ref {
        std::size_t At = 0;
        GrafVarArray* Table = nullptr;
    };
    // Whether every item kept still holds, the table's nodes unchanged.
    bool ItemsHold(const GrafVarArray& Table) const;
    // Whether the head kept ("<cursor/count:...> ") is still TABLE's.
    bool HeadHolds(const GrafVarArray& Table) const;
    // Whether the kept item at BEGIN in text_ is the text of the node N;
    // SAMENODES: the table's nodes are those the dump was made from.
    bool ItemHolds(const Item& item, std::size_t begin, const TGraf* n, bool sameNodes) const;
    // Puts TABLE's head in place of the one kept, the items kept as they are.
    void RewriteHead(const GrafVarArray& Table);

    // Makes the dump again, copying the items that still hold; stops and
    // keeps nothing once the text passes kKeepLimit.
    void Remake(GrafVarArray& Table);
    // Makes the dump while handing it on to OUT in pieces.
    std::size_t Stream(GrafVarArray& Table, DumpSink& Out);

    std::vector<Item> items_;
    std::vector<Ref> refs_;
    std::string text_;
    uint64_t number_ = 0;
    // The table as the dump was made from it.
    uint64_t version_ = 0;
    int32_t cursorIndex_ = -1;
    int32_t count_ = -1;
    bool wrapped_ = false;
    std::size_t headSize_ = 0;
    bool allKept_ = false;
    // The table keeps nothing; STREAMEDSIZE_ is its own text's size at the
    // last dump (nested dumps left out), below kKeepLimit a reason to try
    // keeping it again.
    bool streamed_ = false;
    std::size_t streamedSize_ = 0;
    // The buffers of the dump made before, reused by the next Remake while
    // they are small.
    static constexpr std::size_t kSpareLimit = 64 * 1024;
    std::vector<Item> spareItems_;
    std::string spareText_;
};
