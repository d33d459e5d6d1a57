#include "engine/values/dump_cache.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "engine/values/array_type.h"
#include "engine/values/name_tables.h"
#include "engine/values/scalar_storage.h"

bool TextSource::ArrayHolds(const _VAR_* V) const {
    // The table is alive when it is V's storage and V is an array; its
    // dump numbers are never handed out twice.
    if (V->Data != Ref || !IsArrayValue(V)) return false;
    const auto* table = static_cast<const GrafVarArray*>(Ref);
    return table->DumpNumber() == Key && table->KeptDump();
}

namespace {

using Kind = TextSource::Kind;

// Dump numbers: one count for all tables, so that no two dumps share one.
uint64_t LastDumpNumber = 0;

// How a text of a value of type T is kept.
Kind KindOfType(const _Type_* T) {
    if (!T) return Kind::NotKept;
    if (T == BuiltinTypeObject(BuiltinType::Int)) return Kind::Int;
    if (T == BuiltinTypeObject(BuiltinType::String)) return Kind::Text;
    if (T == BuiltinTypeObject(BuiltinType::Array)) return Kind::Array;
    if (T == BuiltinTypeObject(BuiltinType::Bool)) return Kind::Bool;
    if (T == BuiltinTypeObject(BuiltinType::Float)) return Kind::Float;
    if (T == BuiltinTypeObject(BuiltinType::Nil)) return Kind::Nil;
    return Kind::NotKept;
}

// The source of the text of V, a value of kind HOW, just made; for an
// array, KEPT tells whether its table's dump just made may be kept.
TextSource SourceFor(const _VAR_* V, Kind How, bool Kept) {
    TextSource s;
    if (How == Kind::NotKept || (How == Kind::Array && (!V->Data || !Kept))) return s;
    s.How = How;
    s.Ref = V->ValueType;
    if (How == Kind::Text) {
        s.Key = V->Stamp();
    } else if (How == Kind::Array) {
        s.Ref = V->Data;
        s.Key = static_cast<const GrafVarArray*>(V->Data)->DumpNumber();
    } else {
        s.Key = s.StorageBits(V);
    }
    return s;
}

}  // namespace

TextSource AppendText(std::string& Out, _VAR_* V) {
    const Kind how = KindOfType(V->ValueType);
    bool kept = false;
    // The texts of integers, booleans and texts are read straight from
    // their storage (none stands for 0, False and the empty text), as their
    // types' text slots make them; an array's is its table's dump, made
    // straight into OUT (the array type's text slot makes the same dump).
    if (how == Kind::Int) {
        char digits[24];
        const int64_t n = TextSource::StoredScalar<int64_t>(V);
        Out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    } else if (how == Kind::Bool) {
        Out += TextSource::StoredScalar<bool>(V) ? "True" : "False";
    } else if (how == Kind::Text) {
        if (V->Data) Out += *static_cast<const std::string*>(V->Data);
    } else if (how == Kind::Array && V->Data) {
        kept = static_cast<GrafVarArray*>(V->Data)->DumpTo(Out);
    } else {
        Out += V->AsStr();
    }
    return SourceFor(V, how, kept);
}

TextSource ArrayDumpSource(_VAR_* V) {
    auto* table = static_cast<GrafVarArray*>(V->Data);
    table->DumpText();
    return SourceFor(V, Kind::Array, table->KeptDump() != nullptr);
}

bool DumpCache::Holds(const GrafVarArray& Table) const {
    // The same version is the same nodes with the same names in the same
    // order (versions are never handed out twice).
    if (!allKept_ || Table.Count != count_ || Table.CursorIndex != cursorIndex_ || Table.Wrapped != wrapped_ ||
        Table.Version() != version_)
        return false;
    const TGraf* n = Table.Head;
    for (const Item& item : items_) {
        if (!item.Source.Holds(static_cast<const _VAR_*>(n->Value))) return false;
        n = n->Next;
    }
    return true;
}

bool DumpCache::ItemHolds(const Item& item, std::size_t begin, const TGraf* n) const {
    return item.NameSize == n->Name.size() && text_.compare(begin, item.NameSize, n->Name.view()) == 0 &&
           item.Source.Holds(static_cast<const _VAR_*>(n->Value));
}

void DumpCache::Remake(GrafVarArray& Table) {
    std::vector<Item>& items = spareItems_;
    std::string& text = spareText_;
    items.clear();
    text.clear();
    // Each number takes at most 11 characters.
    char head[32] = "<";
    char* at = std::to_chars(head + 1, head + 12, Table.CursorIndex).ptr;
    *at = '/';
    at = std::to_chars(at + 1, at + 12, Table.Count).ptr;
    text.append(head, at);
    text += Table.Wrapped ? ":True> " : ":False> ";
    const std::size_t headSize = text.size();
    // Room for what the dump held before (most of it is there again) and
    // for one item per node, so that a large dump is not grown by doubling.
    items.reserve(static_cast<std::size_t>(Table.Count));
    text.reserve(std::max(text_.size(), headSize + 8 * static_cast<std::size_t>(Table.Count)));
    bool allKept = true;
    bool reusable = true;
    std::size_t oldBegin = headSize_;  // where the kept item at INDEX begins in text_
    Table.SaveCursor();
    Table.First();
    for (int32_t i = 0; i < Table.Count; ++i) {
        // A first dump of a large table: room for the rest at the size of
        // the items so far, so that the text is not grown by doubling.
        if (i == 64 && text.capacity() < text.size() / 64 * static_cast<std::size_t>(Table.Count))
            text.reserve(text.size() / 64 * static_cast<std::size_t>(Table.Count) * 9 / 8);
        const TGraf* n = Table.Cursor;
        auto* v = static_cast<_VAR_*>(n->Value);
        const auto index = static_cast<std::size_t>(i);
        const std::size_t begin = text.size();
        Item item;
        if (reusable_ && index < items_.size() && ItemHolds(items_[index], oldBegin, n)) {
            text.append(text_, oldBegin, items_[index].Size);
            item = items_[index];
        } else {
            text += n->Name.view();
            text += " => ";
            text += VarTypeTag(v);
            text += ":[ ";
            try {
                item.Source = v ? AppendText(text, v) : TextSource::OfNoValue();
                text += " ]; ";
            } catch (...) {
                text += "ERROR ];";
            }
        }
        if (index < items_.size()) oldBegin += items_[index].Size;
        // An item is kept when its value's text is; the items are not used
        // again when one of them is too large for its field.
        const std::size_t size = text.size() - begin;
        if (size > UINT32_MAX) {
            reusable = false;
            item.Source = TextSource{};
        }
        item.NameSize = static_cast<uint32_t>(n->Name.size());
        item.Size = static_cast<uint32_t>(size);
        allKept = allKept && item.Source.How != TextSource::Kind::NotKept;
        items.push_back(item);
        Table.Next();
    }
    Table.RestoreCursor();
    std::swap(items_, spareItems_);
    std::swap(text_, spareText_);
    // A large table's old dump is not worth its memory.
    if (spareText_.capacity() > kSpareLimit) std::string().swap(spareText_);
    if (spareItems_.capacity() * sizeof(Item) > kSpareLimit) std::vector<Item>().swap(spareItems_);
    version_ = Table.Version();
    count_ = Table.Count;
    cursorIndex_ = Table.CursorIndex;
    wrapped_ = Table.Wrapped;
    headSize_ = headSize;
    allKept_ = allKept && reusable;
    reusable_ = reusable;
    number_ = ++LastDumpNumber;
}
