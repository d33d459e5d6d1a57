#include "engine/values/dump_cache.h"

#include <charconv>
#include <utility>

#include "engine/values/name_tables.h"

bool TextMayBeKept(const _VAR_* V) {
    if (!V) return true;
    const _Type_* t = V->ValueType;
    if (!t) return false;
    if (t == BuiltinTypeObject(BuiltinType::Array)) return KeptArrayText(V) != nullptr;
    return t == BuiltinTypeObject(BuiltinType::Int) || t == BuiltinTypeObject(BuiltinType::String) ||
           t == BuiltinTypeObject(BuiltinType::Bool) || t == BuiltinTypeObject(BuiltinType::Float) ||
           t == BuiltinTypeObject(BuiltinType::Nil);
}

bool TextStillHolds(const _VAR_* V, uint64_t Stamp) {
    if (!V) return true;
    // The type was one of those above when the text was made, and a value
    // is retyped only while it is current, which moves its stamp.
    if (V->Stamp() != Stamp) return false;
    return V->ValueType != BuiltinTypeObject(BuiltinType::Array) || KeptArrayText(V);
}

const GrafVarArray* ArrayTable(const _VAR_* V) {
    return V && V->ValueType == BuiltinTypeObject(BuiltinType::Array) ? static_cast<const GrafVarArray*>(V->Data)
                                                                      : nullptr;
}

const std::string* KeptArrayText(const _VAR_* V) {
    const GrafVarArray* table = ArrayTable(V);
    return table ? table->KeptDump() : nullptr;
}

bool AppendText(std::string& Out, _VAR_* V) {
    const _Type_* t = V->ValueType;
    // The texts of integers, booleans and texts are read straight from
    // their storage (none stands for 0, False and the empty text), as their
    // types' text slots make them.
    if (t == BuiltinTypeObject(BuiltinType::Int)) {
        char digits[24];
        const int64_t n = V->Data ? *static_cast<const int64_t*>(V->Data) : 0;
        Out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
        return true;
    }
    if (t == BuiltinTypeObject(BuiltinType::Bool)) {
        Out += V->Data && *static_cast<const bool*>(V->Data) ? "True" : "False";
        return true;
    }
    if (t == BuiltinTypeObject(BuiltinType::String)) {
        if (V->Data) Out += *static_cast<const std::string*>(V->Data);
        return true;
    }
    if (t == BuiltinTypeObject(BuiltinType::Array) && V->Data) {
        // The dump just made is still the table's dump exactly when all its items may be kept.
        return static_cast<GrafVarArray*>(V->Data)->DumpTo(Out);
    }
    Out += V->AsStr();
    return TextMayBeKept(V);
}

bool DumpCache::ItemHolds(const Item& Kept, const TGraf* Node) {
    if (!Kept.Kept || Kept.Node != Node || Kept.Value != Node->Value) return false;
    // As TextStillHolds, with the array's table found when the text was made.
    const _VAR_* v = Kept.Value;
    return !v || (v->Stamp() == Kept.Stamp && (!Kept.Table || (v->Data == Kept.Table && Kept.Table->KeptDump())));
}

bool DumpCache::Holds(const GrafVarArray& Table) const {
    if (!allKept_ || Table.Count != count_ || Table.CursorIndex != cursorIndex_ || Table.Wrapped != wrapped_ ||
        Table.Version() != version_)
        return false;
    const TGraf* n = Table.Head;
    for (const Item& item : items_) {
        if (!ItemHolds(item, n)) return false;
        n = n->Next;
    }
    return true;
}

bool DumpCache::AppendDump(GrafVarArray& Table, std::string& Out) {
    if (!Holds(Table)) Remake(Table);
    Out += text_;
    return allKept_;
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
        Item item{n, v, nullptr, 0, 0, false};
        if (index < items_.size() && ItemHolds(items_[index], n)) {
            const std::size_t begin = index == 0 ? headSize_ : items_[index - 1].End;
            text.append(text_, begin, items_[index].End - begin);
            item.Table = items_[index].Table;
            item.Stamp = items_[index].Stamp;
            item.Kept = true;
        } else {
            text += n->Name;
            text += " => ";
            text += VarTypeTag(v);
            text += ":[ ";
            try {
                const bool kept = !v || AppendText(text, v);
                text += " ]; ";
                item.Stamp = v ? v->Stamp() : 0;
                item.Table = ArrayTable(v);
                item.Kept = kept;
            } catch (...) {
                text += "ERROR ];";
            }
        }
        item.End = text.size();
        allKept = allKept && item.Kept;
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
}
