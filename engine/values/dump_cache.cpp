#include "engine/values/dump_cache.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/values/array_type.h"
#include "engine/values/name_tables.h"
#include "engine/values/scalar_storage.h"

bool TextSource::ArrayHolds(const _VAR_* V) const {
    // The table is alive when it is V's storage and V is an array; its
    // dump numbers are never handed out twice.
    if (V->Data != Ref || !DumpedTable(V)) return false;
    const DumpCache* dump = static_cast<const GrafVarArray*>(Ref)->KeptDump();
    return dump && dump->Number() == Key && dump->Copyable(*static_cast<const GrafVarArray*>(Ref));
}

bool TextSource::TableHolds(const _VAR_* V) const { return V->Data == Ref && DumpedTable(V); }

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

// The source of the text of V, a value of kind HOW other than an array,
// just made.
TextSource SourceFor(const _VAR_* V, Kind How) {
    TextSource s;
    if (How == Kind::NotKept || How == Kind::Array) return s;
    s.How = How;
    s.Ref = V->ValueType;
    if (How == Kind::Text)
        s.Key = V->Stamp();
    else
        s.Key = s.StorageBits(V);
    return s;
}

// The source of a copy of TABLE's dump just prepared, the text of V.
TextSource CopySource(const _VAR_* V, const GrafVarArray& Table) {
    TextSource s;
    const DumpCache* dump = Table.KeptDump();
    if (!dump->Copyable(Table)) return s;
    s.How = Kind::Array;
    s.Ref = V->Data;
    s.Key = dump->Number();
    return s;
}

// V's text, a scalar of kind HOW, appended to OUT. The texts of integers,
// booleans and texts are read straight from their storage (none stands
// for 0, False and the empty text), as their types' text slots make them.
void AppendScalar(std::string& Out, const _VAR_* V, Kind How) {
    if (How == Kind::Int) {
        char digits[24];
        const int64_t n = TextSource::StoredScalar<int64_t>(V);
        Out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    } else if (How == Kind::Bool) {
        Out += TextSource::StoredScalar<bool>(V) ? "True" : "False";
    } else if (How == Kind::Text) {
        if (V->Data) Out += *static_cast<const std::string*>(V->Data);
    } else {
        Out += const_cast<_VAR_*>(V)->AsStr();
    }
}

// The head of TABLE's dump appended to OUT: "<cursor/count:True|False> ".
void AppendHead(std::string& Out, const GrafVarArray& Table) {
    // Each number takes at most 11 characters.
    char head[32] = "<";
    char* at = std::to_chars(head + 1, head + 12, Table.CursorIndex).ptr;
    *at = '/';
    at = std::to_chars(at + 1, at + 12, Table.Count).ptr;
    Out.append(head, at);
    Out += Table.Wrapped ? ":True> " : ":False> ";
}

// The start of node N's item: "name => Tag:[ " (the tag as VarTypeTag
// gives it, read without making a text of it), put in place at once.
void AppendItemHead(std::string& Out, const TGraf* N) {
    const auto* v = static_cast<const _VAR_*>(N->Value);
    const std::string_view tag = v && v->ValueType ? v->ValueType->DumpTag() : "Nil";
    const std::string_view name = N->Name.view();
    const std::size_t at = Out.size();
    Out.resize(at + name.size() + tag.size() + 7);
    char* to = Out.data() + at;
    std::memcpy(to, name.data(), name.size());
    to += name.size();
    std::memcpy(to, " => ", 4);
    std::memcpy(to + 4, tag.data(), tag.size());
    std::memcpy(to + 4 + tag.size(), ":[ ", 3);
}

}  // namespace

GrafVarArray* DumpedTable(const _VAR_* V) {
    return V && V->ValueType == BuiltinTypeObject(BuiltinType::Array) ? static_cast<GrafVarArray*>(V->Data) : nullptr;
}

TextSource AppendText(std::string& Out, _VAR_* V) {
    const Kind how = KindOfType(V->ValueType);
    if (GrafVarArray* table = how == Kind::Array ? DumpedTable(V) : nullptr) {
        const std::size_t size = table->PrepareDump();
        if (size != DumpCache::kUnknown) Out.reserve(Out.size() + size);
        TextSink sink(Out);
        table->WriteDump(sink);
        return CopySource(V, *table);
    }
    AppendScalar(Out, V, how == Kind::Array ? Kind::NotKept : how);
    return SourceFor(V, how);
}

bool DumpCache::ItemsHold(const GrafVarArray& Table) const {
    // The same version is the same nodes with the same names in the same
    // order (versions are never handed out twice).
    if (!allKept_ || Table.Count != count_ || Table.Version() != version_) return false;
    const TGraf* n = Table.Head;
    for (const Item& item : items_) {
        if (!item.Source().Holds(static_cast<const _VAR_*>(n->Value))) return false;
        n = n->Next;
    }
    return true;
}

bool DumpCache::HeadHolds(const GrafVarArray& Table) const {
    return Table.CursorIndex == cursorIndex_ && Table.Wrapped == wrapped_;
}

bool DumpCache::Holds(const GrafVarArray& Table) const { return HeadHolds(Table) && ItemsHold(Table); }

bool DumpCache::ItemHolds(const Item& item, std::size_t begin, const TGraf* n, bool sameNodes) const {
    // Nodes of the version the dump was made from are the ones its items
    // were made of; in another version an item holds for a node of its
    // name.
    if (!sameNodes && (item.NameSize != n->Name.size() ||
                       std::memcmp(text_.data() + begin, n->Name.view().data(), item.NameSize) != 0))
        return false;
    return item.Source().Holds(static_cast<const _VAR_*>(n->Value));
}

void DumpCache::RewriteHead(const GrafVarArray& Table) {
    std::string head;
    AppendHead(head, Table);
    text_.replace(0, headSize_, head);
    for (Ref& ref : refs_) ref.At = ref.At - headSize_ + head.size();
    headSize_ = head.size();
    cursorIndex_ = Table.CursorIndex;
    wrapped_ = Table.Wrapped;
    // Another text: the copies of the one before no longer hold.
    number_ = ++LastDumpNumber;
}

std::size_t DumpCache::Prepare(GrafVarArray& Table) {
    // A table too large to keep stays so until its text is small again.
    if (streamed_ && streamedSize_ > kKeepLimit) return kUnknown;
    // A cursor move changes the head alone.
    if (!ItemsHold(Table))
        Remake(Table);
    else if (!HeadHolds(Table))
        RewriteHead(Table);
    if (streamed_) return kUnknown;
    std::size_t size = text_.size();
    for (const Ref& ref : refs_) {
        const std::size_t inner = ref.Table->PrepareDump();
        size = size == kUnknown || inner == kUnknown ? kUnknown : size + inner;
    }
    return size;
}

std::size_t DumpCache::Write(GrafVarArray& Table, DumpSink& Out) {
    if (streamed_) return Stream(Table, Out);
    const std::string_view text = text_;
    std::size_t at = 0;
    std::size_t written = 0;
    for (const Ref& ref : refs_) {
        Out.Put(text.substr(at, ref.At - at));
        written += ref.Table->WriteDump(Out);
        at = ref.At;
    }
    Out.Put(text.substr(at));
    return written + text.size();
}

std::size_t DumpCache::Stream(GrafVarArray& Table, DumpSink& Out) {
    std::string piece;
    piece.reserve(kPieceSize + 256);
    AppendHead(piece, Table);
    std::size_t own = 0;     // the bytes of this table's own text handed on
    std::size_t nested = 0;  // those of the nested dumps
    const TGraf* n = Table.Head;
    for (int32_t i = 0; i < Table.Count; ++i, n = n->Next) {
        auto* v = static_cast<_VAR_*>(n->Value);
        AppendItemHead(piece, n);
        try {
            const Kind how = v ? KindOfType(v->ValueType) : Kind::NoValue;
            if (how == Kind::Array && v->Data) {
                // The nested dump goes straight on after what came before.
                auto* inner = static_cast<GrafVarArray*>(v->Data);
                own += piece.size();
                Out.Put(piece);
                piece.clear();
                inner->PrepareDump();
                nested += inner->WriteDump(Out);
            } else if (v) {
                AppendScalar(piece, v, how == Kind::Array ? Kind::NotKept : how);
            }
            piece += " ]; ";
        } catch (...) {
            piece += "ERROR ];";
        }
        if (piece.size() >= kPieceSize) {
            own += piece.size();
            Out.Put(piece);
            piece.clear();
        }
    }
    own += piece.size();
    Out.Put(piece);
    streamedSize_ = own;
    return own + nested;
}

void DumpCache::Remake(GrafVarArray& Table) {
    std::vector<Item>& items = spareItems_;
    std::string& text = spareText_;
    items.clear();
    text.clear();
    refs_.clear();
    // The head is the one kept while the cursor, the count and the wrap are.
    if (headSize_ > 0 && Table.CursorIndex == cursorIndex_ && Table.Count == count_ && Table.Wrapped == wrapped_)
        text.append(text_, 0, headSize_);
    else
        AppendHead(text, Table);
    const std::size_t headSize = text.size();
    // Room for what the dump held before (most of it is there again) and
    // for one item per node (an item takes at least 14 bytes of a text that
    // is kept), so that a dump is not grown by doubling.
    const auto count = static_cast<std::size_t>(Table.Count);
    items.reserve(std::min(count, kKeepLimit / 14 + 1));
    text.reserve(std::min(kKeepLimit, std::max(text_.size(), headSize + 8 * count)));
    bool allKept = true;
    bool tooLarge = false;
    std::size_t oldBegin = headSize_;  // where the kept item at INDEX begins in text_
    const bool sameNodes = Table.Version() == version_ && Table.Count == count_;
    // The nodes are walked without the cursor: the dump reads the cursor
    // as it is and leaves it so.
    const TGraf* n = Table.Head;
    for (std::size_t index = 0; index < count; ++index, n = n->Next) {
        // A first dump of a large table: room for the rest at the size of
        // the items so far, so that the text is not grown by doubling.
        if (index == 64 && text.capacity() < text.size() / 64 * count)
            text.reserve(std::min(kKeepLimit, text.size() / 64 * count * 9 / 8));
        auto* v = static_cast<_VAR_*>(n->Value);
        if (!streamed_ && index < items_.size() && ItemHolds(items_[index], oldBegin, n, sameNodes)) {
            // The item's text is copied and the item kept as it was (one
            // that holds is always kept).
            const Item& held = items_[index];
            text.append(text_, oldBegin, held.Size);
            oldBegin += held.Size;
            if (text.size() > kKeepLimit) {
                tooLarge = true;
                break;
            }
            if (static_cast<Kind>(held.How) == Kind::Table)
                refs_.push_back({text.size() - 4, static_cast<GrafVarArray*>(v->Data)});
            items.push_back(held);
            continue;
        }
        const std::size_t begin = text.size();
        Item item;
        TextSource source;
        {
            AppendItemHead(text, n);
            try {
                const Kind how = v ? KindOfType(v->ValueType) : Kind::NoValue;
                auto* inner = how == Kind::Array ? static_cast<GrafVarArray*>(v->Data) : nullptr;
                if (!v) {
                    source = TextSource::OfNoValue();
                } else if (inner) {
                    // A small nested dump that holds is copied, any other
                    // referred to.
                    const std::size_t size = inner->PrepareDump();
                    if (size <= kCopyLimit && inner->KeptDump()->Copyable(*inner)) {
                        text += inner->KeptDump()->Text();
                        source = CopySource(v, *inner);
                    } else {
                        source = TextSource::OfTable(v);
                    }
                } else {
                    AppendScalar(text, v, how == Kind::Array ? Kind::NotKept : how);
                    source = SourceFor(v, how);
                }
                text += " ]; ";
            } catch (...) {
                source = TextSource{};
                text += "ERROR ];";
            }
        }
        if (index < items_.size()) oldBegin += items_[index].Size;
        if (text.size() > kKeepLimit) {
            tooLarge = true;
            break;
        }
        if (source.How == Kind::Table) refs_.push_back({text.size() - 4, static_cast<GrafVarArray*>(v->Data)});
        item.SetSource(source);
        item.NameSize = static_cast<uint32_t>(n->Name.size());
        item.Size = static_cast<uint32_t>(text.size() - begin);
        allKept = allKept && source.How != Kind::NotKept;
        items.push_back(item);
    }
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
    allKept_ = allKept && !tooLarge;
    streamed_ = tooLarge;
    number_ = ++LastDumpNumber;
    if (tooLarge) {
        // Kept nothing: made afresh at each dump from now on.
        std::vector<Item>().swap(items_);
        std::vector<Ref>().swap(refs_);
        std::string().swap(text_);
        streamedSize_ = kKeepLimit + 1;
    }
}
