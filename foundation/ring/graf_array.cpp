/*
 * Implements the ring list: nodes linked in a circle from Head, with every walk bounded by Count
 * because the ring has no end, and one cursor (Cursor, with its position in CursorIndex) that
 * searches, reads and removals move. Two helpers are made only on demand: marks of every
 * kStride-th node while the list is positional, and a NameIndex otherwise. Append keeps both up
 * for plain appends; any other change of names or order goes through Changed, which drops both,
 * ends the positional state and takes a new version. Values pass through the handlers: OnCreate in
 * NewNode, OnFree in Dispose, OnCompare in RemoveValue, OnCopy in CopyInto.
 */
#include "foundation/ring/graf_array.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

GrafArray::~GrafArray() {
    // Clear runs while OnFree is still set, so the values are released before the handlers are
    // dropped.
    Clear();
    SetHandlers(nullptr, nullptr, nullptr, nullptr);
}

void GrafArray::SetHandlers(CreateHandler onCreate, FreeHandler onFree, CompareHandler onCompare,
                            CopyHandler onCopy) {
    OnCreate = onCreate;
    OnFree = onFree;
    OnCompare = onCompare;
    OnCopy = onCopy;
}

uint64_t GrafArray::NextVersion() {
    // One counter for all lists, so no two lists or two states of one list get the same number.
    static uint64_t last = 0;
    return ++last;
}

void GrafArray::Changed() {
    // Clearing positional_ here is why any change other than an append ends the positional fast
    // paths; only Clear sets it back.
    index_.reset();
    marks_.reset();
    positional_ = false;
    version_ = NextVersion();
}

int32_t GrafArray::PositionNamed(std::string_view Name) const {
    // Positional names are canonical: no sign, no leading zero but "0".
    if (Name.empty() || Name.size() > 10 || (Name.size() > 1 && Name[0] == '0')) return -1;
    // At most 10 digits keeps n within int64_t before the range check: "07" and "-1" give -1, and
    // "3" gives 3 only when Count is above 3.
    int64_t n = 0;
    for (char c : Name) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n < Count ? static_cast<int32_t>(n) : -1;
}

TGraf* GrafArray::NodeAt(int32_t Index) const {
    // Example: Index 19 with kStride 8 starts at mark 2 (the node at 16) and takes 3 steps;
    // Marks() builds the marks on first use.
    TGraf* n = Marks()[static_cast<std::size_t>(Index / kStride)];
    for (int32_t steps = Index % kStride; steps > 0; --steps) n = n->Next;
    return n;
}

const std::vector<TGraf*>& GrafArray::MakeMarks() const {
    auto marks = std::make_unique<std::vector<TGraf*>>();
    // Rounded up: 17 nodes need 3 marks, for positions 0, 8 and 16.
    marks->reserve(static_cast<std::size_t>((Count + kStride - 1) / kStride));
    TGraf* n = Head;
    for (int32_t i = 0; i < Count; ++i, n = n->Next)
        if (i % kStride == 0) marks->push_back(n);
    marks_ = std::move(marks);
    return *marks_;
}

// ---- adding and removing ----

TGraf* GrafArray::NewNode(void* Value) {
    auto* node = new TGraf;
    node->Value = Value;
    // OnCreate runs only for a null value; a value passed in is kept as it is.
    if (!node->Value && OnCreate) OnCreate(node->Value);
    // Count rises before the node is linked, so callers read the new node's position as Count - 1.
    ++Count;
    return node;
}

void GrafArray::DisposeNode(TGraf* Node) {
    Changed();
    // Dispose neither unlinks Node nor moves the cursor; only the change is marked here.
    Dispose(Node);
}

void GrafArray::Dispose(TGraf* Node) {
    if (OnFree) OnFree(Node->Value);
    delete Node;
    // Count drops with each node, which is why loops that free many nodes count down their own
    // copy of Count.
    --Count;
}

void GrafArray::Add(std::string_view Name, void* Value, bool AtFront) {
    TGraf* node = NewNode(Value);
    node->Name = Name;
    if (!AtFront) {
        // Count already includes the new node, so the list stays positional only when Name reads
        // as its own position: after "0", "1", "2", a fourth node named "3" keeps it, while "x" or
        // "7" ends it.
        Append(node, positional_ && PositionNamed(Name) == Count - 1);
        return;
    }
    Changed();
    // On a ring, linking the node last and then making it Head puts it first; every other position
    // shifts by one, hence Changed rather than Append.
    LinkLast(node);
    Head = node;
    Cursor = node;
    CursorIndex = 0;
}

void GrafArray::AddPositional(void* Value) {
    char digits[16];
    // The text is made before NewNode raises Count, so the first value is named "0"; 16 bytes hold
    // any int32_t.
    const auto end = std::to_chars(digits, digits + sizeof digits, Count).ptr;
    TGraf* node = NewNode(Value);
    node->Name = std::string_view(digits, static_cast<std::size_t>(end - digits));
    Append(node, true);
}

void GrafArray::LinkLast(TGraf* Node) {
    if (!Head) {
        Node->Prev = Node->Next = Node;
        Head = Node;
        return;
    }
    Node->Next = Head;
    Node->Prev = Head->Prev;
    Head->Prev->Next = Node;
    Head->Prev = Node;
}

void GrafArray::Append(TGraf* Node, bool Positional) {
    version_ = NextVersion();
    // positional_ is updated before the marks are looked at, so a non-positional append drops
    // them; a positional one records the node only when its position, Count - 1, is a multiple of
    // kStride, such as 8 or 16.
    positional_ = positional_ && Positional;
    if (index_) index_->Add(Node, Count - 1);
    if (marks_ && !positional_)
        marks_.reset();
    else if (marks_ && (Count - 1) % kStride == 0)
        marks_->push_back(Node);
    LinkLast(Node);
    Cursor = Node;
    CursorIndex = Count - 1;
}

void GrafArray::Unlink(TGraf* Node) {
    // A node linked to itself is the only one left.
    if (Node->Next == Node) {
        Head = nullptr;
    } else {
        Node->Prev->Next = Node->Next;
        Node->Next->Prev = Node->Prev;
        if (Head == Node) Head = Node->Next;
    }
}

bool GrafArray::LiesBeforeCursor(const TGraf* Node) const {
    const TGraf* n = Head;
    // The i < Count bound keeps the walk within one round of the ring.
    for (int32_t i = 0; n && i < CursorIndex && i < Count; ++i, n = n->Next)
        if (n == Node) return true;
    return false;
}

void GrafArray::Remove(TGraf* Node) {
    if (!Head || !Node) return;
    // Both flags are read while Node is still linked, as LiesBeforeCursor walks the ring. Example:
    // with the cursor at 5, removing the node at 2 leaves the cursor on the same node, now at 4.
    const bool wasCursor = Node == Cursor;
    const bool beforeCursor = !wasCursor && Cursor && LiesBeforeCursor(Node);
    Changed();
    Unlink(Node);
    Dispose(Node);
    if (!Head) {
        Cursor = nullptr;
        CursorIndex = -1;
        return;
    }
    // The cursor must never point at a disposed node, and its index must
    // keep naming its position.
    if (wasCursor)
        First();
    else if (beforeCursor)
        --CursorIndex;
}

bool GrafArray::DeleteAt(int32_t Index) {
    // For an index out of range GoTo sets NotFound and leaves the cursor; either way the cursor
    // ends on the first node.
    GoTo(Index);
    const bool exists = !NotFound;
    if (exists) Remove(Cursor);
    First();
    return exists;
}

void GrafArray::Clear() {
    Changed();
    TGraf* n = Head;
    // left starts from the original Count, since Dispose lowers Count and the ring has no null
    // link to stop on.
    for (int32_t left = Count; n && left > 0; --left) {
        TGraf* next = n->Next;
        Dispose(n);
        n = next;
    }
    Head = nullptr;
    Cursor = nullptr;
    CursorIndex = -1;
    Count = 0;
    // An empty list counts as positional again, so a refill by AddPositional gets the fast paths
    // back.
    positional_ = true;
}

int32_t GrafArray::RemoveValue(void* Value) {
    if (!Head) return 0;
    int32_t removed = 0;
    TGraf* n = Head;
    try {
        for (int32_t left = Count; left > 0; --left) {
            TGraf* next = n->Next;
            const bool equal = OnCompare ? OnCompare(n->Value, Value) : n->Value == Value;
            if (equal) {
                // Changed runs once, on the first match, so a list with no match keeps its index,
                // marks and version.
                if (removed == 0) Changed();
                Unlink(n);
                Dispose(n);
                ++removed;
            }
            n = next;
        }
    } catch (...) {
        // A failing comparison: the cursor must not stay on a disposed node.
        First();
        throw;
    }
    if (!Head) {
        Cursor = nullptr;
        CursorIndex = -1;
    }
    // Removed nodes before the cursor would leave its index stale, so the cursor is put on the
    // first node.
    First();
    return removed;
}

// ---- cursor movement ----

void GrafArray::First() {
    // On an empty list this leaves CursorIndex at 0 with no node; GoTo and Find compare the index
    // with Count before using it.
    Cursor = Head;
    CursorIndex = 0;
    Wrapped = false;
}

void GrafArray::Last() {
    Cursor = Head ? Head->Prev : nullptr;
    CursorIndex = Count - 1;
    Wrapped = false;
}

void GrafArray::Next() {
    if (Cursor) Cursor = Cursor->Next;
    ++CursorIndex;
    // Past the last node the index returns to 0 and Wrapped is set; it stays set until First or
    // Last clears it.
    if (CursorIndex >= Count) {
        CursorIndex = 0;
        Cursor = Head;
        Wrapped = true;
    }
}

void GrafArray::Prior() {
    if (Cursor) Cursor = Cursor->Prev;
    --CursorIndex;
    // Before position 0 the cursor goes to the last node, setting Wrapped.
    if (CursorIndex < 0) {
        CursorIndex = Count - 1;
        Cursor = Head ? Head->Prev : nullptr;
        Wrapped = true;
    }
}

void GrafArray::GoTo(int32_t Index) {
    NotFound = Index < 0 || Index >= Count;
    if (NotFound || CursorIndex == Index) return;
    // Short lists always walk forward from the first node.
    if (Count <= 10) {
        First();
        while (CursorIndex != Index) Next();
        return;
    }
    // The walk starts from the nearest of the cursor, the first node and the last node: with Count
    // 100 and the cursor at 10, Index 70 is 60 steps on but 29 back from the last node, so it
    // takes Last and 29 Prior steps; Index 8 takes 2 Prior steps.
    const int32_t c = CursorIndex;
    if (Index > c) {
        if (Index - c < Count - Index) {
            while (CursorIndex != Index) Next();
        } else {
            Last();
            while (CursorIndex != Index) Prior();
        }
    } else {
        if (c - Index < Index) {
            while (CursorIndex != Index) Prior();
        } else {
            First();
            while (CursorIndex != Index) Next();
        }
    }
}

void GrafArray::SaveCursor() {
    // One slot: a second SaveCursor overwrites the first.
    SavedCursor = Cursor;
    SavedIndex = CursorIndex;
    SavedWrapped = Wrapped;
}

void GrafArray::RestoreCursor() {
    Cursor = SavedCursor;
    CursorIndex = SavedIndex;
    Wrapped = SavedWrapped;
}

// ---- reading ----

std::string GrafArray::NameAt(int32_t Index) {
    GoTo(Index);
    return NotFound ? std::string() : CurrentName();
}

namespace {

// A numeric key (integer, floating-point or boolean kinds) as a position;
// false for any other key. Floating-point keys round to the nearest
// integer, halves to even; true counts -1 as the automation convention has it.
bool KeyPosition(const platform::Variant& Key, int64_t& pos) {
    if (Key.IsInteger()) {
        pos = Key.IntValue();
        // An unsigned value above INT64_MAX reads as negative; INT64_MAX makes it fall out of
        // range instead.
        if (Key.IsUnsignedInt() && pos < 0) pos = INT64_MAX;
        return true;
    }
    if (Key.IsFloat() || Key.Kind() == platform::VarKind::Bool) {
        // With the default rounding, 2.5 gives 2 and 3.5 gives 4. The bounds of 9e18 lie inside
        // int64_t's range, so the cast stays defined.
        const double d = std::nearbyint(Key.AsDouble());
        if (!(d >= -9.0e18 && d <= 9.0e18))
            pos = d < 0 ? INT64_MIN : INT64_MAX;  // NaN lands here too
        else
            pos = static_cast<int64_t>(d);
        return true;
    }
    return false;
}

}  // namespace

void* GrafArray::GetByKey(const platform::Variant& Key) {
    int64_t pos = 0;
    // A numeric key is a position, never a name: key 5 reads the sixth node whatever it is named,
    // and a key out of range gives null with no name search.
    if (KeyPosition(Key, pos)) {
        if (pos < 0 || pos >= Count) return nullptr;
        GoTo(static_cast<int32_t>(pos));
        return CurrentValue();
    }
    return Locate(Key.ToText()) ? CurrentValue() : nullptr;
}

void GrafArray::SetByKey(const platform::Variant& Key, void* Value) {
    int64_t pos = 0;
    if (KeyPosition(Key, pos)) {
        if (pos >= 0 && pos < Count) {
            GoTo(static_cast<int32_t>(pos));
            // Stored in place: no Changed, so version, index and marks stay, and the old value is
            // not passed to OnFree.
            Cursor->Value = Value;
        } else {
            // The new node is appended at Count - 1 under the key's text, whatever position the
            // key named.
            Add(Key.ToText(), Value, false);
        }
        return;
    }
    const std::string name = Key.ToText();
    if (Locate(name))
        Cursor->Value = Value;
    else
        Add(name, Value, false);
}

// ---- searching ----

const NameIndex* GrafArray::Index() const {
    // Built by walking from Head, so Add's first-wins rule keeps the first node of each name.
    if (Count < kIndexFrom || positional_) return nullptr;
    if (!index_) {
        auto index = std::make_unique<NameIndex>(static_cast<std::size_t>(Count));
        TGraf* n = Head;
        for (int32_t i = 0; i < Count; ++i, n = n->Next) index->Add(n, i);
        index_ = std::move(index);
    }
    return index_.get();
}

TGraf* GrafArray::FindFirst(std::string_view Name) const {
    // Short positional lists fall through to the walk.
    if (positional_ && Count >= kIndexFrom) {
        const int32_t at = PositionNamed(Name);
        return at < 0 ? nullptr : NodeAt(at);
    }
    if (const NameIndex* index = Index()) {
        const NameIndex::Entry* at = index->Find(Name);
        return at ? at->Node : nullptr;
    }
    TGraf* n = Head;
    for (int32_t left = Count; left > 0; --left, n = n->Next)
        if (n->Name == Name) return n;
    return nullptr;
}

TGraf* GrafArray::FindPosition(int64_t Position) const {
    if (positional_) {
        if (Position < 0 || Position >= Count) return nullptr;
        if (Count >= kIndexFrom) return NodeAt(static_cast<int32_t>(Position));
        TGraf* n = Head;
        for (int64_t i = 0; i < Position; ++i) n = n->Next;
        return n;
    }
    // 24 bytes hold any int64_t. In a list that is not positional the position is only a name: the
    // first node named "3" is found wherever it stands.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, Position).ptr;
    return FindFirst(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

bool GrafArray::Find(std::string_view Name, bool Backward, bool FromStart) {
    // This also catches the empty list.
    NotFound = CursorIndex < 0 || CursorIndex >= Count;
    if (NotFound) return false;
    TGraf* savedNode = Cursor;
    const int32_t savedIndex = CursorIndex;
    // Fast paths serve only a forward search from the first node, the one search that wants the
    // first node of the name; a miss on them leaves the cursor where it was.
    if (FromStart && !Backward && positional_ && Count >= kIndexFrom) {
        // As the index below, the position read from the name.
        const int32_t at = PositionNamed(Name);
        if (at >= 0) {
            Cursor = NodeAt(at);
            CursorIndex = at;
            Wrapped = false;
            return true;
        }
        Wrapped = true;
        NotFound = true;
        return false;
    }
    if (FromStart && !Backward) {
        if (const NameIndex* index = Index()) {
            // What the walk from the first node does, without the walk: on
            // the first node of the name with the wrap flag clear, or back
            // where it was, the whole list walked (wrapped).
            if (const NameIndex::Entry* at = index->Find(Name)) {
                Cursor = at->Node;
                CursorIndex = at->Position;
                Wrapped = false;
                return true;
            }
            Wrapped = true;
            NotFound = true;
            return false;
        }
    }
    if (FromStart) {
        if (Backward)
            Last();
        else
            First();
    } else if (Backward) {
        // Without FromStart the search begins one node past the cursor and does not go round:
        // forward from the last node, CursorIndex becomes Count and no step is taken.
        Cursor = Cursor->Prev;
        --CursorIndex;
    } else {
        Cursor = Cursor->Next;
        ++CursorIndex;
    }
    if (Backward) {
        for (int32_t steps = CursorIndex + 1; steps > 0; --steps) {
            if (Cursor->Name == Name) return true;
            Prior();
        }
    } else {
        // Example: Count 5 and the cursor at 1, forward, checks positions 2, 3 and 4; after the
        // last miss Next wraps, setting Wrapped, and the cursor is put back.
        for (int32_t steps = Count - CursorIndex; steps > 0; --steps) {
            if (Cursor->Name == Name) return true;
            Next();
        }
    }
    // Wrapped is left as the walk set it.
    NotFound = true;
    Cursor = savedNode;
    CursorIndex = savedIndex;
    return false;
}

bool GrafArray::Locate(std::string_view Name) {
    NotFound = false;
    // The cursor's own node is tried first, so repeated reads of one name cost no search; with
    // repeated names this can settle on a later node than a search from the start would.
    if (Cursor && Cursor->Name == Name) return true;
    return Find(Name, false, true);
}

int32_t GrafArray::IndexOfName(std::string_view Name) {
    return Find(Name, false, true) ? CursorIndex : -1;
}

int32_t GrafArray::LastIndexOfName(std::string_view Name) {
    return Find(Name, true, true) ? CursorIndex : -1;
}

// ---- reordering and copying ----

void GrafArray::Reverse() {
    if (!Head) return;
    Changed();
    // Swapping each node's two links turns the ring around while Head stays the same node; next is
    // saved before the swap.
    TGraf* n = Head;
    for (int32_t left = Count; left > 0; --left) {
        TGraf* next = n->Next;
        std::swap(n->Prev, n->Next);
        n = next;
    }
    First();
}

void GrafArray::Rotate(int32_t N) {
    if (!Head) return;
    Changed();
    // Each step moves Head by one node, with N not reduced modulo Count: Rotate(1) on A B C gives
    // B C A.
    for (; N > 0; --N) Head = Head->Next;
    for (; N < 0; ++N) Head = Head->Prev;
    First();
}

void GrafArray::SortByName() {
    Changed();
    TGraf* a = Head;
    // An exchange over all Count × Count pairs that moves names and values between nodes while
    // nodes and links stay put; swap on NodeName exchanges words without copying text.
    for (int32_t i = 0; i < Count; ++i, a = a->Next) {
        TGraf* b = Head;
        for (int32_t j = 0; j < Count; ++j, b = b->Next) {
            if (a->Name < b->Name) {
                swap(a->Name, b->Name);
                std::swap(a->Value, b->Value);
            }
        }
    }
}

void GrafArray::SortBy(SortCompare Compare) {
    if (!Compare) return;
    Changed();
    TGraf* a = Head;
    // Pairs move when Compare returns a negative number, as in SortByName.
    for (int32_t i = 0; i < Count; ++i, a = a->Next) {
        TGraf* b = Head;
        for (int32_t j = 0; j < Count; ++j, b = b->Next) {
            if (Compare(a->Value, b->Value, a->Name.view(), b->Name.view()) < 0) {
                swap(a->Name, b->Name);
                std::swap(a->Value, b->Value);
            }
        }
    }
}

void GrafArray::CopyInto(GrafArray& Out) {
    SaveCursor();
    // Positional names copied onto the positions they name need no reading.
    const bool positional = positional_ && Out.Count == 0;
    TGraf* n = Head;
    for (int32_t i = 0; i < Count; ++i, n = n->Next) {
        // The copy comes from this list's OnCopy; a null copy is then filled by Out's OnCreate in
        // NewNode.
        void* value = OnCopy ? OnCopy(n->Value) : n->Value;
        if (positional) {
            TGraf* node = Out.NewNode(value);
            node->Name = n->Name.view();
            Out.Append(node, true);
        } else {
            Out.Add(n->Name.view(), value, false);
        }
    }
    RestoreCursor();
}

std::unique_ptr<GrafArray> GrafArray::Clone() { return CloneAs<GrafArray>(); }
