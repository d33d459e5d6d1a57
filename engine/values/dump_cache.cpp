#include "engine/values/dump_cache.h"

#include <charconv>
#include <utility>

#include "engine/values/name_tables.h"

namespace {

// Dump numbers: one count for all tables, so that no two dumps share one.
uint64_t LastDumpNumber = 0;

}  // namespace

bool TextSource::ArrayHolds(const _VAR_* V) const {
    // V is an array, so its storage is a live table: Table is alive when
    // it is that table.
    return V->Data == Table && Table->DumpNumber() == Key && Table->KeptDump();
}

TextSource SourceOf(const _VAR_* V) {
    using Kind = TextSource::Kind;
    TextSource s;
    if (!V) {
        s.How = Kind::NoValue;
        return s;
    }
    const _Type_* t = V->ValueType;
    if (!t) return s;
    s.Type = t;
    if (t == BuiltinTypeObject(BuiltinType::Int)) {
        s.How = Kind::Int;
    } else if (t == BuiltinTypeObject(BuiltinType::Float)) {
        s.How = Kind::Float;
    } else if (t == BuiltinTypeObject(BuiltinType::Bool)) {
        s.How = Kind::Bool;
    } else if (t == BuiltinTypeObject(BuiltinType::Nil)) {
        s.How = Kind::Nil;
    } else if (t == BuiltinTypeObject(BuiltinType::String)) {
        s.How = Kind::Text;
        s.Key = V->Stamp();
        return s;
    } else if (t == BuiltinTypeObject(BuiltinType::Array) && V->Data) {
        const auto* table = static_cast<const GrafVarArray*>(V->Data);
        if (!table->KeptDump()) return TextSource{};
        s.How = Kind::Array;
        s.Table = table;
        s.Key = table->DumpNumber();
        return s;
    } else {
        return TextSource{};
    }
    s.Key = s.StorageBits(V);
    return s;
}

TextSource AppendText(std::string& Out, _VAR_* V) {
    const _Type_* t = V->ValueType;
    // The texts of integers, booleans and texts are read straight from
    // their storage (none stands for 0, False and the empty text), as their
    // types' text slots make them.
    if (t == BuiltinTypeObject(BuiltinType::Int)) {
        char digits[24];
        const int64_t n = V->Data ? *static_cast<const int64_t*>(V->Data) : 0;
        Out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    } else if (t == BuiltinTypeObject(BuiltinType::Bool)) {
        Out += V->Data && *static_cast<const bool*>(V->Data) ? "True" : "False";
    } else if (t == BuiltinTypeObject(BuiltinType::String)) {
        if (V->Data) Out += *static_cast<const std::string*>(V->Data);
    } else if (t == BuiltinTypeObject(BuiltinType::Array) && V->Data) {
        // The dump just made is still the table's dump exactly when all its
        // items may be kept.
        auto* table = static_cast<GrafVarArray*>(V->Data);
        if (!table->DumpTo(Out)) return TextSource{};
        TextSource s;
        s.How = TextSource::Kind::Array;
        s.Type = t;
        s.Table = table;
        s.Key = table->DumpNumber();
        return s;
    } else {
        Out += V->AsStr();
    }
    return SourceOf(V);
}

bool DumpCache::Holds(const GrafVarArray& Table) const {
    if (!allKept_ || Table.Count != count_ || Table.CursorIndex != cursorIndex_ || Table.Wrapped != wrapped_ ||
        Table.Version() != version_)
        return false;
    const TGraf* n = Table.Head;
    for (const Item& item : items_) {
        if (item.Node != n || !item.Source.Holds(static_cast<const _VAR_*>(n->Value))) return false;
        n = n->Next;
    }
    return true;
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
    bool allKept = true;
    Table.SaveCursor();
    Table.First();
    for (int32_t i = 0; i < Table.Count; ++i) {
        const TGraf* n = Table.Cursor;
        auto* v = static_cast<_VAR_*>(n->Value);
        const auto index = static_cast<std::size_t>(i);
        Item item{n, TextSource{}, 0};
        if (index < items_.size() && items_[index].Node == n && items_[index].Source.Holds(v)) {
            const std::size_t begin = index == 0 ? headSize_ : items_[index - 1].End;
            text.append(text_, begin, items_[index].End - begin);
            item.Source = items_[index].Source;
        } else {
            text += n->Name;
            text += " => ";
            text += VarTypeTag(v);
            text += ":[ ";
            try {
                item.Source = v ? AppendText(text, v) : SourceOf(nullptr);
                text += " ]; ";
            } catch (...) {
                text += "ERROR ];";
            }
        }
        item.End = text.size();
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
    allKept_ = allKept;
    number_ = ++LastDumpNumber;
}
