#include "engine/values/array_type.h"

#include <charconv>
#include <memory>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/values/int_type.h"
#include "engine/values/literals.h"
#include "engine/values/string_type.h"
#include "foundation/text/text_utils.h"

namespace {

GrafVarArray& ItemsOf(_VAR_* v) { return *static_cast<GrafVarArray*>(v->Data); }

_VAR_* ValueOf(const TGraf* n) { return static_cast<_VAR_*>(n->Value); }

// The node that GrafArray::Locate would stop on (the cursor's when its name
// matches, otherwise the first with the name), without moving the cursor.
TGraf* FindKey(const GrafArray& L, std::string_view Name) {
    if (L.Cursor && L.Cursor->Name == Name) return L.Cursor;
    return L.FindFirst(Name);
}

// The text of KEY as its AsStr gives it (empty for none), read in place
// for a text and written into TEXT for an integer, as a read by key goes
// through these at every step of a walk; through AsStr into TEXT for any
// other value.
std::string_view KeyText(_VAR_* Key, std::string& text) {
    if (!Key || !Key->ValueType) return text;
    const std::type_info& t = typeid(*Key->ValueType);
    if (t == typeid(_String_) && Key->Data) return *static_cast<const std::string*>(Key->Data);
    if (t == typeid(_Int_)) {
        char digits[24];
        const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, Key->IntBits);
        text.assign(digits, r.ptr);
        return text;
    }
    text = Key->AsStr();
    return text;
}

// FindKey of KEY's text (KeyText); an integer in a list named by position
// is its position, read without making its text (the cursor, when its
// name is that text, stands on the same node).
TGraf* FindKeyOf(const GrafArray& L, _VAR_* Key) {
    if (L.NamedByPosition())
        if (const int64_t* position = PlainInt(Key)) return L.FindPosition(*position);
    std::string text;
    const std::string_view name = KeyText(Key, text);
    return L.NamedByPosition() ? L.FindFirst(name) : FindKey(L, name);
}

// Positions of the first and of the last node with the name; -1 if none.
int32_t FirstIndexOfKey(const GrafArray& L, std::string_view Name) {
    const TGraf* n = L.Head;
    for (int32_t i = 0; i < L.Count; ++i, n = n->Next)
        if (n->Name == Name) return i;
    return -1;
}

int32_t LastIndexOfKey(const GrafArray& L, std::string_view Name) {
    const TGraf* n = L.Head ? L.Head->Prev : nullptr;
    for (int32_t i = L.Count - 1; i >= 0; --i, n = n->Prev)
        if (n->Name == Name) return i;
    return -1;
}

TGraf* NodeAt(const GrafArray& L, int32_t Index) {
    TGraf* n = L.Head;
    for (int32_t i = 0; i < Index; ++i) n = n->Next;
    return n;
}

// The key of an element added now under the next position.
std::string PositionalKey(const GrafArray& L) { return std::to_string(L.Count); }

// What a list stores for V: a temporary is taken over, anything else is
// copied. The container itself is always copied, so that no array ever
// holds itself.
_VAR_* Adopted(_VAR_* V, _VAR_* Container) {
    if (!V) return nullptr;  // the list makes a Nil value
    _VAR_* kept = V->IsTemp() && V != Container ? V : V->Clone();
    LoosenOwnerHold(kept, Container);
    return kept;
}

// A copy of V to keep inside CONTAINER.
_VAR_* CopyFor(_VAR_* V, _VAR_* Container) {
    _VAR_* copy = V->Clone();
    LoosenOwnerHold(copy, Container);
    return copy;
}

// The element of X under Key gets V's value, or V is appended under Key;
// the cursor ends on that element. A key that is missing leaves the wrap
// flag alone.
void StoreUnderKey(_VAR_* X, const std::string& Key, _VAR_* V) {
    GrafVarArray& l = ItemsOf(X);
    if (FindKey(l, Key) && l.Locate(Key)) {
        ValueOf(l.Cursor)->Let(V);
        LoosenOwnerHold(ValueOf(l.Cursor), X);
        return;
    }
    l.Add(Key, Adopted(V, X), false);
}

// Argument I of a call (none when absent) and its text (empty when absent).
_VAR_* Arg(GrafVarArray* Args, int32_t I) {
    if (!Args || I < 0 || I >= Args->Count) return nullptr;
    return ValueOf(NodeAt(*Args, I));
}

int32_t ArgCount(GrafVarArray* Args) { return Args ? Args->Count : 0; }

std::string ArgText(GrafVarArray* Args, int32_t I) {
    _VAR_* a = Arg(Args, I);
    return a ? a->AsStr() : std::string();
}

bool IsIntOperand(const _VAR_* V) {
    return V && V->ValueType && V->ValueType == BuiltinTypeObject(BuiltinType::Int);
}

// x & n, x | n, x ^ n with the integer N: whether x has N elements.
_VAR_* CountIs(_VAR_* x, _VAR_* N) {
    const int64_t n = N->AsInt();
    return x->SetBoolValue(ItemsOf(x).Count == n);
}

// Calls F(L, node) for each element of the array OTHER, L being x's list.
// With x itself as OTHER the walk is over a copy, so that it never meets
// its own appends.
template <class F>
void EachOfOther(_VAR_* x, _VAR_* Other, F f) {
    VarPtr own(Other == x ? Other->Clone() : nullptr);
    const GrafVarArray& from = *ArrayItems(own ? own.get() : Other);
    GrafVarArray& l = ItemsOf(x);
    const TGraf* n = from.Head;
    for (int32_t left = from.Count; left > 0; --left, n = n->Next) f(l, n);
}

// Whether x and OTHER differ: OTHER is no array, has another count, or
// ELEMENTDIFFERS(mine, theirs) holds for an element of x and OTHER's element
// under the same key (Nil where it has none). Order does not matter.
template <class ElementDiffers>
bool Differs(_VAR_* x, _VAR_* Other, ElementDiffers elementDiffers) {
    if (!IsArrayValue(Other)) return true;
    const GrafVarArray& a = ItemsOf(x);
    const GrafVarArray& b = *ArrayItems(Other);
    if (a.Count != b.Count) return true;
    const TGraf* n = a.Head;
    for (int32_t left = a.Count; left > 0; --left, n = n->Next) {
        const TGraf* m = FindKey(b, n->Name.view());
        VarPtr nil(m && m->Value ? nullptr : NewNilVar());
        _VAR_* theirs = nil ? nil.get() : ValueOf(m);
        if (elementDiffers(ValueOf(n), theirs)) return true;
    }
    return false;
}

int32_t CompareTexts(void* A, void* B, std::string_view, std::string_view) {
    const std::string a = A ? static_cast<_VAR_*>(A)->AsStr() : std::string();
    const std::string b = B ? static_cast<_VAR_*>(B)->AsStr() : std::string();
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A bound of a slice: a negative integer counts from the end, anything
// else is a key (the first or the last element with that key).
struct SliceBound {
    bool Negative = false;
    int32_t Number = 0;
    std::string Key;
};

SliceBound ReadBound(_VAR_* B) {
    SliceBound out;
    if (!B) return out;
    out.Number = static_cast<int32_t>(static_cast<uint32_t>(B->AsInt()));
    out.Negative = out.Number < 0;
    if (!out.Negative) out.Key = B->AsStr();
    return out;
}

}  // namespace

// ---- construction, storage, text ----

_Array_::_Array_() {
    AddMethod("Push", &MethodOf<_Array_, &_Array_::Push>);
    AddMethod("UnShift", &MethodOf<_Array_, &_Array_::UnShift>);
    AddMethod("IsName", &MethodOf<_Array_, &_Array_::IsName>);
    AddMethod("Join", &MethodOf<_Array_, &_Array_::Join>);
    AddMethod("SplitAll", &MethodOf<_Array_, &_Array_::SplitAll>);
    AddMethod("ReKeys", &MethodOf<_Array_, &_Array_::ReKeys>);
    AddMethod("ReVal", &MethodOf<_Array_, &_Array_::ReVal>);
}

_Array_* _Array_::Instance() { return static_cast<_Array_*>(BuiltinTypeObject(BuiltinType::Array)); }

GrafVarArray& _Array_::List() { return ItemsOf(Current); }

std::string _Array_::GetTypeName() { return "Array"; }

void _Array_::SetCallName() {
    CallObjectName = "Array";
    CallMethodName = "__";
}

void* _Array_::NewData() { return new GrafVarArray; }

void _Array_::FreeData(void*& Data) {
    delete static_cast<GrafVarArray*>(Data);
    Data = nullptr;
}

void _Array_::CopyData(void* Source, void*& Destination) {
    std::unique_ptr<GrafVarArray> copy = Source ? static_cast<GrafVarArray*>(Source)->CloneVars()
                                                : std::make_unique<GrafVarArray>();
    FreeData(Destination);
    Destination = copy.release();
}

std::string _Array_::AsStr() { return List().Dump(); }

void _Array_::SetStr(const std::string&) {}

int32_t _Array_::Size() { return List().Count; }

bool _Array_::IsEmpty() { return List().Count == 0; }

// ---- indexing and slicing ----

_VAR_* _Array_::Index(_VAR_* Key) {
    TGraf* n = FindKeyOf(ItemsOf(Current), Key);
    return n && n->Value ? ValueOf(n) : NewNilVar();
}

void _Array_::SetIndex(_VAR_* Key, _VAR_* V) {
    _VAR_* x = Current;
    const std::string key = Key ? Key->AsStr() : std::string();
    StoreUnderKey(x, key, V);
}

_VAR_* _Array_::Slice(_VAR_* From, _VAR_* To) {
    _VAR_* x = Current;
    const bool exclusive = x->ExclusiveRange;
    x->ExclusiveRange = false;
    const SliceBound a = ReadBound(From);
    const SliceBound b = ReadBound(To);
    VarPtr result(NewArrayVar());
    const GrafVarArray& l = ItemsOf(x);
    const int32_t count = l.Count;
    // Negative positions wrap only on an array that has elements.
    if ((a.Negative || b.Negative) && count == 0) return result.release();
    int64_t lo = a.Negative ? WrapIndex(a.Number, count, false) : FirstIndexOfKey(l, a.Key);
    int64_t hi = b.Negative ? WrapIndex(b.Number, count, false) : LastIndexOfKey(l, b.Key);
    if (exclusive) --hi;
    if (hi >= count) hi = count - 1;
    if (hi < lo) return result.release();
    // Position -1 (a lower key that names nothing) stands for an element
    // with an empty key and a Nil value.
    if (lo < 0) {
        StoreUnderKey(result.get(), std::string(), nullptr);
        lo = 0;
    }
    if (lo > hi) return result.release();
    std::vector<std::pair<std::string, _VAR_*>> picked;
    const TGraf* n = NodeAt(l, static_cast<int32_t>(lo));
    for (int64_t p = lo; p <= hi; ++p, n = n->Next) picked.emplace_back(n->Name.str(), ValueOf(n));
    for (auto& [key, value] : picked) {
        VarPtr copy(value ? value->Clone() : NewNilVar());
        StoreUnderKey(result.get(), key, copy.get());  // moved or taken over
    }
    return result.release();
}

void _Array_::SetSlice(_VAR_* From, _VAR_* To, _VAR_* V) {
    _VAR_* x = Current;
    const std::string fromKey = From ? From->AsStr() : std::string();
    const std::string toKey = To ? To->AsStr() : std::string();
    const GrafVarArray& l = ItemsOf(x);
    int32_t lo = FirstIndexOfKey(l, fromKey);
    const int32_t hi = LastIndexOfKey(l, toKey);
    if (hi <= lo) return;
    if (lo < 0) lo = 0;  // no element stands at position -1
    std::vector<_VAR_*> targets;
    const TGraf* n = NodeAt(l, lo);
    for (int32_t p = lo; p <= hi; ++p, n = n->Next) targets.push_back(ValueOf(n));
    for (_VAR_* target : targets) {
        VarPtr copy(V ? V->Clone() : NewNilVar());
        target->Let(copy.get());
    }
}

// x(k1, k2, ...): whether every argument's text is a key of x.
_VAR_* _Array_::Call(GrafVarArray* Args) {
    _VAR_* x = Current;
    const int32_t n = ArgCount(Args);
    bool all = n > 0;
    for (int32_t i = 0; all && i < n; ++i) {
        const std::string key = ArgText(Args, i);
        all = FindKey(ItemsOf(x), key) != nullptr;
    }
    return NewBoolVar(all);
}

// ---- operators ----

_VAR_* _Array_::Inc() {
    _VAR_* x = Current;
    ItemsOf(x).Rotate(1);
    return x;
}

_VAR_* _Array_::Dec() {
    _VAR_* x = Current;
    ItemsOf(x).Rotate(-1);
    return x;
}

_VAR_* _Array_::Neg() {
    _VAR_* x = Current;
    ItemsOf(x).Reverse();
    return x;
}

_VAR_* _Array_::Add(_VAR_* Other) {
    _VAR_* x = Current;
    ItemsOf(x).AddPositional(Adopted(Other, x));
    return x;
}

_VAR_* _Array_::Sub(_VAR_* Other) {
    _VAR_* x = Current;
    GrafVarArray& l = ItemsOf(x);
    l.Add(PositionalKey(l), Adopted(Other, x), true);
    return x;
}

_VAR_* _Array_::BitAnd(_VAR_* Other) {
    _VAR_* x = Current;
    if (IsIntOperand(Other)) return CountIs(x, Other);
    if (!IsArrayValue(Other) || Other == x) return x;
    GrafVarArray& l = ItemsOf(x);
    const GrafVarArray& keys = *ArrayItems(Other);
    std::vector<TGraf*> gone;
    TGraf* n = l.Head;
    for (int32_t left = l.Count; left > 0; --left, n = n->Next)
        if (!FindKey(keys, n->Name.view())) gone.push_back(n);
    for (TGraf* node : gone) l.Remove(node);  // releases the element
    return x;
}

_VAR_* _Array_::BitOr(_VAR_* Other) {
    _VAR_* x = Current;
    if (IsIntOperand(Other)) return CountIs(x, Other);
    if (!IsArrayValue(Other)) return x;
    EachOfOther(x, Other, [](GrafVarArray& l, const TGraf* n) {
        if (n->Name.empty())
            l.AddPositional(ValueOf(n)->Clone());
        else if (!FindKey(l, n->Name.view()))
            l.Add(n->Name.view(), ValueOf(n)->Clone(), false);
    });
    return x;
}

_VAR_* _Array_::BitXor(_VAR_* Other) {
    _VAR_* x = Current;
    if (IsIntOperand(Other)) return CountIs(x, Other);
    if (!IsArrayValue(Other)) return x;
    EachOfOther(x, Other, [](GrafVarArray& l, const TGraf* n) {
        _VAR_* copy = ValueOf(n)->Clone();
        if (n->Name.empty()) {
            l.AddPositional(copy);
        } else if (FindKey(l, n->Name.view()) && l.Locate(n->Name.view())) {
            // The copy takes the element's place; the element it replaces
            // is released, not left behind.
            _VAR_* old = ValueOf(l.Cursor);
            copy->TakeOver();
            l.Cursor->Value = copy;
            if (old) old->FreeOwned();
        } else {
            l.Add(n->Name.view(), copy, false);
        }
    });
    return x;
}

// Equal: the same count, and every element of x equals the element of the
// other array under the same key (order does not matter).
bool _Array_::IsEqual(_VAR_* Other) {
    return !Differs(Current, Other, [](_VAR_* mine, _VAR_* theirs) { return !mine->IsEqual(theirs); });
}

bool _Array_::IsNotEqual(_VAR_* Other) {
    return Differs(Current, Other, [](_VAR_* mine, _VAR_* theirs) { return mine->IsNotEqual(theirs); });
}

// ---- cursor ----

_VAR_* _Array_::Position() { return NewStrVar(List().CurrentName()); }

void _Array_::SetPosition(_VAR_* V) {
    _VAR_* x = Current;
    const std::string key = V ? V->AsStr() : std::string();
    GrafVarArray& l = ItemsOf(x);
    if (FirstIndexOfKey(l, key) >= 0) l.Find(key, false, true);
}

_VAR_* _Array_::Element() {
    _VAR_* v = List().Current();
    return v ? v : NewNilVar();
}

bool _Array_::Eof() { return List().Wrapped; }
void _Array_::First() { List().First(); }
void _Array_::Next() { List().Next(); }
void _Array_::Prev() { List().Prior(); }
void _Array_::Last() { List().Last(); }

// ---- members ----

namespace {

// The member names that an array answers itself, and the loop's names that
// it answers as the defaults do; None for any other.
enum class ArrayMember : uint8_t {
    None, Low, High, Pop, Shift, Left, Right, LKey, RKey, Keys, Sum, Clone, SortKey, SortVal, Compact,
    Element, Eof, Position
};

// Found by the name's length first, the loop's names first among those of
// their length: a for-in loop reads Element and EOF at every step.
ArrayMember ArrayMemberOf(const std::string& Name) {
    struct Entry {
        const char* Text;
        ArrayMember Which;
    };
    static const Entry k3[] = {{"EOF", ArrayMember::Eof}, {"Low", ArrayMember::Low}, {"Pop", ArrayMember::Pop},
                               {"Sum", ArrayMember::Sum}};
    static const Entry k4[] = {{"High", ArrayMember::High}, {"Left", ArrayMember::Left},
                               {"LKey", ArrayMember::LKey}, {"RKey", ArrayMember::RKey},
                               {"Keys", ArrayMember::Keys}};
    static const Entry k5[] = {{"Shift", ArrayMember::Shift}, {"Right", ArrayMember::Right},
                               {"Clone", ArrayMember::Clone}};
    static const Entry k7[] = {{"Element", ArrayMember::Element}, {"SortKey", ArrayMember::SortKey},
                               {"SortVal", ArrayMember::SortVal}, {"Compact", ArrayMember::Compact}};
    static const Entry k8[] = {{"Position", ArrayMember::Position}};
    auto among = [&](const auto& entries) {
        for (const Entry& e : entries)
            if (Name.compare(e.Text) == 0) return e.Which;
        return ArrayMember::None;
    };
    switch (Name.size()) {
        case 3: return among(k3);
        case 4: return among(k4);
        case 5: return among(k5);
        case 7: return among(k7);
        case 8: return among(k8);
        default: return ArrayMember::None;
    }
}

// Takes Node's element out of L and hands it back as a temporary.
_VAR_* Detach(GrafVarArray& L, TGraf* Node) {
    _VAR_* v = ValueOf(Node);
    Node->Value = nullptr;
    L.Remove(Node);
    L.First();
    if (!v) return NewNilVar();
    v->GiveBack();
    return v;
}

}  // namespace

_VAR_* _Array_::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    _VAR_* x = Current;
    GrafVarArray& l = ItemsOf(x);
    if (IsSet) {
        if (FindKey(l, Name) && l.Locate(Name)) {
            _VAR_* element = ValueOf(l.Cursor);
            element->Let(V);
            return element;
        }
        return _Object_::Member(Name, V, IsSet);
    }
    const ArrayMember which = ArrayMemberOf(Name);
    switch (which) {
        case ArrayMember::Low:
        case ArrayMember::LKey:
            l.First();
            return NewStrVar(l.CurrentName());
        case ArrayMember::High:
        case ArrayMember::RKey:
            l.Last();
            return NewStrVar(l.CurrentName());
        case ArrayMember::Pop:
            if (l.Count > 0) return Detach(l, l.Head->Prev);
            break;
        case ArrayMember::Shift:
            if (l.Count > 0) return Detach(l, l.Head);
            break;
        case ArrayMember::Left:
            if (l.Count > 0) {
                l.First();
                return l.Current();
            }
            break;
        case ArrayMember::Right:
            if (l.Count > 0) {
                l.Last();
                return l.Current();
            }
            break;
        case ArrayMember::Keys: {
            VarPtr result(NewArrayVar());
            GrafVarArray& keys = ItemsOf(result.get());
            const TGraf* n = l.Head;
            for (int32_t left = l.Count; left > 0; --left, n = n->Next)
                keys.AddPositional(NewStrVar(n->Name.view()));
            return result.release();
        }
        case ArrayMember::Sum: {
            if (l.Count == 0) return NewNilVar();
            VarPtr sum(ValueOf(l.Head)->Clone());
            const TGraf* n = l.Head->Next;
            for (int32_t left = l.Count - 1; left > 0; --left, n = n->Next) sum->Add(ValueOf(n));
            return sum.release();
        }
        case ArrayMember::Clone: {
            VarPtr result(NewArrayVar());
            CopyData(x->Data, result->Data);
            return result.release();
        }
        case ArrayMember::SortKey: l.SortByName(); return x;
        case ArrayMember::SortVal: l.SortBy(&CompareTexts); return x;
        case ArrayMember::Compact: {
            VarPtr result(NewArrayVar());
            GrafVarArray& kept = ItemsOf(result.get());
            const TGraf* n = l.Head;
            for (int32_t left = l.Count; left > 0; --left, n = n->Next)
                if (!IsNilValue(ValueOf(n))) kept.Add(n->Name.view(), ValueOf(n)->Clone(), false);
            return result.release();
        }
        default: break;
    }
    // A key of x moves the cursor to it. A name that is no key goes to the
    // defaults: a script method, and the names a for-in loop reads at every
    // step (Element, Position, EOF), without a search, since a failed search
    // sets the wrap flag that EOF reports and would end the loop at once;
    // any other name searches, leaving the cursor in place and the wrap
    // flag set. The loop's names are answered here as the defaults answer
    // them.
    if (FindKey(l, Name)) {
        l.Locate(Name);
        return l.Current();
    }
    switch (which) {
        case ArrayMember::Element: return Element();
        case ArrayMember::Eof: return NewBoolVar(Eof());
        case ArrayMember::Position: return Position();
        default: break;
    }
    if (Methods->IndexOfName(Name) < 0) l.Locate(Name);
    return _Object_::Member(Name, V, IsSet);
}

bool _Array_::HasMember(const std::string& Name) {
    // The loop's names are the defaults' members, not the array's own.
    switch (ArrayMemberOf(Name)) {
        case ArrayMember::None:
        case ArrayMember::Element:
        case ArrayMember::Eof:
        case ArrayMember::Position: break;
        default: return true;
    }
    if (FindKey(List(), Name)) return true;
    return _Object_::HasMember(Name);
}

// ---- methods ----

_VAR_* _Array_::Push(GrafVarArray* Args) {
    _VAR_* x = Current;
    GrafVarArray& l = ItemsOf(x);
    const int32_t n = ArgCount(Args);
    for (int32_t i = 0; i < n; ++i) l.AddPositional(CopyFor(Arg(Args, i), x));
    if (n > 0) l.First();
    return x;
}

_VAR_* _Array_::UnShift(GrafVarArray* Args) {
    _VAR_* x = Current;
    GrafVarArray& l = ItemsOf(x);
    for (int32_t i = ArgCount(Args) - 1; i >= 0; --i)
        l.Add(PositionalKey(l), CopyFor(Arg(Args, i), x), true);
    l.First();
    return x;
}

_VAR_* _Array_::IsName(GrafVarArray* Args) {
    _VAR_* x = Current;
    const std::string key = ArgText(Args, 0);
    return NewBoolVar(FindKey(ItemsOf(x), key) != nullptr);
}

_VAR_* _Array_::Join(GrafVarArray* Args) {
    _VAR_* x = Current;
    const std::string sep = ArgText(Args, 0);
    return NewStrVar(ItemsOf(x).JoinValues(sep));
}

_VAR_* _Array_::SplitAll(GrafVarArray* Args) {
    _VAR_* x = Current;
    const std::string sep = ArgText(Args, 0);
    _VAR_* keyFlag = Arg(Args, 1);
    const bool firstIsKey = keyFlag && keyFlag->AsBool();
    VarPtr result(NewArrayVar());
    GrafVarArray& out = ItemsOf(result.get());
    const Ars texts = ItemsOf(x).ToStrings();
    for (const std::string& text : texts) {
        const Ars pieces = SplitString(text, sep);
        VarPtr row(NewArrayVar());
        GrafVarArray& cells = ItemsOf(row.get());
        std::size_t first = 0;
        std::string key = PositionalKey(out);
        if (firstIsKey && !pieces.empty()) {
            key = pieces[0];
            first = 1;
        }
        for (std::size_t i = first; i < pieces.size(); ++i)
            cells.AddPositional(NewStrVar(pieces[i]));
        out.Add(key, row.release(), false);
    }
    return result.release();
}

_VAR_* _Array_::Rekeyed(GrafVarArray* Args, bool KeysFromText) {
    _VAR_* x = Current;
    const int32_t n = ArgCount(Args);
    std::vector<std::pair<std::string, _VAR_*>> items;
    const GrafVarArray& l = ItemsOf(x);
    const TGraf* node = l.Head;
    for (int32_t left = l.Count; left > 0; --left, node = node->Next)
        items.emplace_back(node->Name.str(), ValueOf(node));
    VarPtr result(NewArrayVar());
    GrafVarArray& out = ItemsOf(result.get());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string key = KeysFromText ? items[i].second->AsStr() : items[i].first;
        _VAR_* value = n > 0 ? Arg(Args, static_cast<int32_t>(i % n))->Clone() : NewNilVar();
        out.Add(key, value, false);
    }
    return result.release();
}

_VAR_* _Array_::ReKeys(GrafVarArray* Args) { return Rekeyed(Args, true); }

_VAR_* _Array_::ReVal(GrafVarArray* Args) { return Rekeyed(Args, false); }

// ---- helpers for other components ----

_VAR_* NewArrayVar() { return new _VAR_(RequireBuiltinType(BuiltinType::Array), true); }

bool IsArrayValue(const _VAR_* V) {
    return V && V->ValueType && dynamic_cast<const _Array_*>(V->ValueType) != nullptr;
}

GrafVarArray* ArrayItems(const _VAR_* V) {
    return IsArrayValue(V) ? static_cast<GrafVarArray*>(V->Data) : nullptr;
}


std::optional<int64_t> PlainArraySize(_VAR_* V) {
    if (!IsPlainArray(V)) return std::nullopt;
    GrafVarArray& l = *static_cast<GrafVarArray*>(V->Data);
    static const std::string kSize = "Size";
    // (A list named by position has no key of letters.)
    if (!l.NamedByPosition() && FindKey(l, kSize)) return std::nullopt;
    V->MarkChanged();  // as a member read through the value does
    // The search of Member for a name that is neither a key nor a method;
    // whether the method table has one is asked again only when its names
    // have changed.
    static uint64_t withoutSize = 0;
    GrafFuncArray& methods = *V->ValueType->Methods;
    if (methods.Version() != withoutSize) {
        if (methods.IndexOfName(kSize) >= 0) return l.Count;
        withoutSize = methods.Version();
    }
    l.Locate(kSize);
    return l.Count;
}

_VAR_* PlainArrayElement(_VAR_* V, _VAR_* Key) {
    V->MarkChanged();  // as a read through the value does
    TGraf* n = FindKeyOf(ItemsOf(V), Key);
    return n ? ValueOf(n) : nullptr;
}

std::optional<bool> PlainArrayEof(const _VAR_* V) {
    if (!IsPlainArray(V)) return std::nullopt;
    const GrafVarArray& l = *static_cast<const GrafVarArray*>(V->Data);
    if (FindKey(l, "EOF")) return std::nullopt;
    return l.Wrapped;
}
