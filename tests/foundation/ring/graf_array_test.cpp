#include "foundation/ring/graf_array.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Variant;

// A ring that owns std::string values, as a subclass with item handlers does.
class TextRing : public GrafArray {
public:
    TextRing() { SetHandlers(&Create, &Free, &Compare, &Copy); }
    static int Live;

    static void Create(void*& slot) {
        slot = new std::string("new");
        ++Live;
    }
    static void Free(void*& slot) {
        delete static_cast<std::string*>(slot);
        slot = nullptr;
        --Live;
    }
    static bool Compare(void* a, void* b) {
        return *static_cast<std::string*>(a) == *static_cast<std::string*>(b);
    }
    static void* Copy(void*& slot) {
        ++Live;
        return new std::string(*static_cast<std::string*>(slot));
    }
};
int TextRing::Live = 0;

void* Text(const std::string& s) {
    ++TextRing::Live;
    return new std::string(s);
}
std::string TextOf(void* v) { return v ? *static_cast<std::string*>(v) : "<none>"; }

// "<cursor index/count:wrapped>" then each node as name=value, the cursor
// node in brackets, "!" at the end when NotFound is set.
std::string Dump(const GrafArray& g) {
    std::string out = "<" + std::to_string(g.CursorIndex) + "/" + std::to_string(g.Count) + ":" +
                      (g.Wrapped ? "T" : "F") + ">";
    const TGraf* n = g.Head;
    for (int i = 0; i < g.Count; ++i, n = n->Next) {
        std::string item = n->Name.str() + "=" + TextOf(n->Value);
        out += " " + (n == g.Cursor ? "[" + item + "]" : item);
    }
    if (g.NotFound) out += " !";
    return out;
}

// Ring order checked from both directions, so a broken back link shows.
void ExpectRingConsistent(const GrafArray& g) {
    if (!g.Head) {
        EXPECT_EQ(g.Count, 0);
        return;
    }
    const TGraf* n = g.Head;
    for (int i = 0; i < g.Count; ++i, n = n->Next) EXPECT_EQ(n->Next->Prev, n);
    EXPECT_EQ(n, g.Head);
}

void Fill(TextRing& r, const std::string& names) {
    for (char c : names) r.Add(std::string(1, c), Text(std::string(1, c - 'a' + '1')));
}

struct SequenceCase {
    const char* title;
    const char* names;  // filled before the operations, values 1, 2, 3 ...
    std::function<void(TextRing&)> ops;
    const char* dump;
};

class RingSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(RingSequence, DumpAfterOperations) {
    const SequenceCase& c = GetParam();
    {
        TextRing r;
        Fill(r, c.names);
        c.ops(r);
        EXPECT_EQ(Dump(r), c.dump);
        ExpectRingConsistent(r);
    }
    EXPECT_EQ(TextRing::Live, 0);
}

const SequenceCase kSequences[] = {
    {"AddAtEnd", "abc", [](TextRing&) {}, "<2/3:F> a=1 b=2 [c=3]"},
    {"AddAtFront", "abc", [](TextRing& r) { r.Add("d", Text("4"), true); },
     "<0/4:F> [d=4] a=1 b=2 c=3"},
    {"AddWithoutValueUsesOnCreate", "a", [](TextRing& r) { r.Add("b", nullptr); },
     "<1/2:F> a=1 [b=new]"},
    {"DuplicateNames", "ab", [](TextRing& r) { r.Add("a", Text("3")); },
     "<2/3:F> a=1 b=2 [a=3]"},
    {"NextPastLastWraps", "abc", [](TextRing& r) { r.Next(); }, "<0/3:T> [a=1] b=2 c=3"},
    {"PriorBeforeFirstWraps", "abc", [](TextRing& r) { r.First(); r.Prior(); },
     "<2/3:T> a=1 b=2 [c=3]"},
    {"FirstClearsWrapped", "abc", [](TextRing& r) { r.Next(); r.First(); },
     "<0/3:F> [a=1] b=2 c=3"},
    {"LastClearsWrapped", "abc", [](TextRing& r) { r.Next(); r.Last(); },
     "<2/3:F> a=1 b=2 [c=3]"},
    {"GoToOutsideSetsNotFound", "abc", [](TextRing& r) { r.GoTo(3); }, "<2/3:F> a=1 b=2 [c=3] !"},
    {"GoToInsideClearsNotFound", "abc", [](TextRing& r) { r.GoTo(3); r.GoTo(1); },
     "<1/3:F> a=1 [b=2] c=3"},
    {"SaveAndRestoreCursor", "abc",
     [](TextRing& r) { r.Next(); r.SaveCursor(); r.GoTo(1); r.RestoreCursor(); },
     "<0/3:T> [a=1] b=2 c=3"},
    {"DeleteAtRemovesAndGoesFirst", "abc", [](TextRing& r) { EXPECT_TRUE(r.DeleteAt(1)); },
     "<0/2:F> [a=1] c=3"},
    {"DeleteAtHead", "abc", [](TextRing& r) { EXPECT_TRUE(r.DeleteAt(0)); },
     "<0/2:F> [b=2] c=3"},
    {"DeleteAtMissingRemovesNothing", "abc", [](TextRing& r) { EXPECT_FALSE(r.DeleteAt(-1)); },
     "<0/3:F> [a=1] b=2 c=3 !"},
    {"DeleteAtLastNode", "a", [](TextRing& r) { EXPECT_TRUE(r.DeleteAt(0)); }, "<0/0:F>"},
    // The cursor node removed: the cursor goes to the head, not to a freed node.
    {"RemoveCursorNodeRehomes", "abcd", [](TextRing& r) { r.GoTo(2); r.Remove(r.Cursor); },
     "<0/3:F> [a=1] b=2 d=4"},
    {"RemoveBeforeCursorKeepsIndex", "abcd", [](TextRing& r) { r.GoTo(2); r.Remove(r.Head); },
     "<1/3:F> b=2 [c=3] d=4"},
    {"RemoveAfterCursorKeepsIndex", "abcd",
     [](TextRing& r) { r.GoTo(1); r.Remove(r.Head->Prev); }, "<1/3:F> a=1 [b=2] c=3"},
    {"RemoveOnlyNode", "a", [](TextRing& r) { r.Remove(r.Head); }, "<-1/0:F>"},
    {"ClearEmpties", "abc", [](TextRing& r) { r.Clear(); }, "<-1/0:F>"},
    {"ReverseKeepsHead", "abcd", [](TextRing& r) { r.Reverse(); }, "<0/4:F> [a=1] d=4 c=3 b=2"},
    {"RotateForward", "abc", [](TextRing& r) { r.Rotate(1); }, "<0/3:F> [b=2] c=3 a=1"},
    {"RotateBack", "abc", [](TextRing& r) { r.Rotate(-1); }, "<0/3:F> [c=3] a=1 b=2"},
    {"SortByName", "bac", [](TextRing& r) { r.SortByName(); }, "<2/3:F> a=1 b=2 [c=3]"},
    // The all-pairs sort is not stable: the two "b" nodes change order.
    {"SortByNameEqualNames", "",
     [](TextRing& r) {
         r.Add("b", Text("1"));
         r.Add("a", Text("2"));
         r.Add("b", Text("3"));
         r.Add("a", Text("4"));
         r.SortByName();
     },
     "<3/4:F> a=2 a=4 b=3 [b=1]"},
    {"SortByValueText", "",
     [](TextRing& r) {
         r.Add("x", Text("b"));
         r.Add("y", Text("a"));
         r.Add("z", Text("c"));
         r.SortBy([](void* a, void* b, std::string_view, std::string_view) {
             return TextOf(a).compare(TextOf(b));
         });
     },
     "<2/3:F> y=a x=b [z=c]"},
    {"SortByWithoutHandler", "ba", [](TextRing& r) { r.SortBy(nullptr); }, "<1/2:F> b=2 [a=1]"},
    {"RemoveValueEveryMatch", "",
     [](TextRing& r) {
         r.Add("p", Text("x"));
         r.Add("q", Text("a"));
         r.Add("r", Text("x"));
         void* probe = Text("x");
         EXPECT_EQ(r.RemoveValue(probe), 2);
         TextRing::Free(probe);
     },
     "<0/1:F> [q=a]"},
    {"RemoveValueAllNodes", "",
     [](TextRing& r) {
         for (const char* n : {"p", "q", "r"}) r.Add(n, Text("x"));
         void* probe = Text("x");
         EXPECT_EQ(r.RemoveValue(probe), 3);
         TextRing::Free(probe);
     },
     "<0/0:F>"},
    {"LocateOnCursorDoesNotMove", "aba", [](TextRing& r) { EXPECT_TRUE(r.Locate("a")); },
     "<2/3:F> a=1 b=2 [a=1]"},
    {"LocateFindsFirst", "abab", [](TextRing& r) { EXPECT_TRUE(r.Locate("a")); },
     "<0/4:F> [a=1] b=2 a=1 b=2"},
    // A failed search restores the cursor but leaves Wrapped set.
    {"LocateMissing", "abc", [](TextRing& r) { r.GoTo(1); EXPECT_FALSE(r.Locate("z")); },
     "<1/3:T> a=1 [b=2] c=3 !"},
    {"FindForwardFromLastFindsNothing", "aba",
     [](TextRing& r) { EXPECT_FALSE(r.Find("a", false, false)); }, "<2/3:F> a=1 b=2 [a=1] !"},
    {"FindForwardFromCursor", "abab",
     [](TextRing& r) { r.First(); EXPECT_TRUE(r.Find("a", false, false)); },
     "<2/4:F> a=1 b=2 [a=1] b=2"},
    {"FindBackwardFromCursor", "abab", [](TextRing& r) { EXPECT_TRUE(r.Find("b", true, false)); },
     "<1/4:F> a=1 [b=2] a=1 b=2"},
    {"FindBackwardFromFirstFindsNothing", "ab",
     [](TextRing& r) { r.First(); EXPECT_FALSE(r.Find("a", true, false)); },
     "<0/2:F> [a=1] b=2 !"},
    {"FindBackwardMissingWraps", "ab", [](TextRing& r) { EXPECT_FALSE(r.Find("z", true, true)); },
     "<1/2:T> a=1 [b=2] !"},
    {"IndexOfNames", "abab",
     [](TextRing& r) {
         EXPECT_EQ(r.IndexOfName("b"), 1);
         EXPECT_EQ(r.LastIndexOfName("a"), 2);
         EXPECT_EQ(r.IndexOfName("z"), -1);
     },
     "<2/4:T> a=1 b=2 [a=1] b=2 !"},
    {"NameAt", "abc", [](TextRing& r) { EXPECT_EQ(r.NameAt(1), "b"); EXPECT_EQ(r.NameAt(5), ""); },
     "<1/3:F> a=1 [b=2] c=3 !"},
    {"GetByKeyNumber", "abc",
     [](TextRing& r) {
         EXPECT_EQ(TextOf(r.GetByKey(Variant::FromInt(2))), "3");
         EXPECT_EQ(r.GetByKey(Variant::FromInt(3)), nullptr);
         EXPECT_EQ(r.GetByKey(Variant::FromInt(-1)), nullptr);
         EXPECT_EQ(TextOf(r.GetByKey(Variant::FromDouble(0.6))), "2");
         EXPECT_EQ(TextOf(r.GetByKey(Variant::FromBool(false))), "1");
         EXPECT_EQ(r.GetByKey(Variant::FromBool(true)), nullptr);  // true counts -1
     },
     "<0/3:F> [a=1] b=2 c=3"},
    {"GetByKeyText", "abc",
     [](TextRing& r) {
         EXPECT_EQ(TextOf(r.GetByKey(Variant::FromString("b"))), "2");
         EXPECT_EQ(r.GetByKey(Variant::FromString("2")), nullptr);  // text is a name
     },
     "<1/3:T> a=1 [b=2] c=3 !"},
    {"SetByKeyAppendsOutsidePosition", "abc",
     [](TextRing& r) { r.SetByKey(Variant::FromInt(5), Text("v")); },
     "<3/4:F> a=1 b=2 c=3 [5=v]"},
    {"SetByKeyTextAppends", "ab", [](TextRing& r) { r.SetByKey(Variant::FromString("z"), Text("v")); },
     "<2/3:T> a=1 b=2 [z=v] !"},
};

INSTANTIATE_TEST_SUITE_P(Ring, RingSequence, testing::ValuesIn(kSequences),
                         [](const auto& p) { return std::string(p.param.title); });

// A replaced value is not handed to OnFree: the caller keeps it.
TEST(Ring, SetByKeyReplacesWithoutFreeing) {
    TextRing r;
    Fill(r, "abc");
    void* old1 = r.Head->Next->Value;
    r.SetByKey(Variant::FromString("b"), Text("x"));
    void* old2 = r.Head->Value;
    r.SetByKey(Variant::FromInt(0), Text("y"));
    EXPECT_EQ(Dump(r), "<0/3:F> [a=y] b=x c=3");
    EXPECT_EQ(TextOf(old1), "2");
    EXPECT_EQ(TextOf(old2), "1");
    TextRing::Free(old1);
    TextRing::Free(old2);
}

TEST(Ring, EmptyListIsHarmless) {
    TextRing r;
    EXPECT_EQ(Dump(r), "<-1/0:F>");
    EXPECT_EQ(r.NameAt(0), "");
    EXPECT_TRUE(r.NotFound);
    r.First();
    EXPECT_EQ(Dump(r), "<0/0:F> !");
    r.Last();
    EXPECT_EQ(r.CursorIndex, -1);
    r.Next();
    EXPECT_EQ(Dump(r), "<0/0:T> !");
    r.Prior();
    EXPECT_EQ(Dump(r), "<-1/0:T> !");
    r.Rotate(2);
    r.Reverse();
    EXPECT_EQ(r.GetByKey(Variant::FromInt(0)), nullptr);
    EXPECT_EQ(r.GetByKey(Variant::FromString("a")), nullptr);
    EXPECT_FALSE(r.DeleteAt(0));
    EXPECT_FALSE(r.Find("a", false, true));
    EXPECT_EQ(r.RemoveValue(nullptr), 0);
    r.SortByName();
    EXPECT_EQ(r.CurrentValue(), nullptr);
    EXPECT_EQ(r.CurrentName(), "");
}

// From 11 nodes up GoTo starts from the nearest of cursor, head and last
// node; only a start from the head or the last node clears Wrapped.
TEST(Ring, GoToStartingPoint) {
    struct Case {
        int count, from, to;
        bool wrappedAfter;
    };
    const Case cases[] = {
        {10, 0, 1, false},   // up to 10 nodes: always from the head
        {10, 8, 9, false},
        {11, 0, 1, true},    // forward from the cursor
        {11, 0, 6, false},   // from the last node: 6 - 0 is not below 11 - 6
        {11, 0, 5, true},
        {20, 0, 19, false},  // straight to the last node
        {20, 15, 10, true},  // back from the cursor
        {20, 15, 3, false},  // forward from the head
        {20, 10, 5, false},  // 10 - 5 is not below 5: from the head
        {20, 10, 10, true},  // already there: nothing moves
    };
    for (const Case& c : cases) {
        TextRing r;
        for (int i = 0; i < c.count; ++i) r.Add(std::to_string(i), Text(std::to_string(i)));
        r.GoTo(c.from);
        r.Wrapped = true;  // as a walk past the end leaves it
        r.GoTo(c.to);
        SCOPED_TRACE(testing::Message() << c.count << " nodes, " << c.from << " -> " << c.to);
        EXPECT_EQ(r.CursorIndex, c.to);
        EXPECT_EQ(r.CurrentName(), std::to_string(c.to));
        EXPECT_EQ(r.Wrapped, c.wrappedAfter);
    }
    EXPECT_EQ(TextRing::Live, 0);
}

TEST(Ring, CloneCopiesValuesAndKeepsSourceCursor) {
    TextRing r;
    Fill(r, "abc");
    r.GoTo(1);
    auto copy = r.CloneAs<TextRing>();
    EXPECT_EQ(Dump(r), "<1/3:F> a=1 [b=2] c=3");
    EXPECT_EQ(Dump(*copy), "<2/3:F> a=1 b=2 [c=3]");
    EXPECT_NE(copy->Head->Value, r.Head->Value);
    TextRing direct;
    EXPECT_EQ(copy->OnCreate, direct.OnCreate);
    EXPECT_EQ(copy->OnFree, direct.OnFree);
    EXPECT_EQ(copy->OnCompare, direct.OnCompare);
    EXPECT_EQ(copy->OnCopy, direct.OnCopy);
    *static_cast<std::string*>(copy->Head->Value) = "changed";
    EXPECT_EQ(TextOf(r.Head->Value), "1");
}

TEST(Ring, PlainCloneSharesValues) {
    GrafArray g;
    int a = 1, b = 2;
    g.Add("a", &a);
    g.Add("b", &b);
    std::unique_ptr<GrafArray> copy = g.Clone();
    EXPECT_EQ(copy->Count, 2);
    EXPECT_EQ(copy->Head->Value, &a);
    EXPECT_EQ(copy->Head->Next->Value, &b);
    // Without OnCompare RemoveValue compares pointers.
    EXPECT_EQ(copy->RemoveValue(&b), 1);
    EXPECT_EQ(copy->Count, 1);
}

// For each of NAMES: FindFirst and IndexOfName give the first node of the
// name and its position, as a walk from the head finds them, and Find from
// the start leaves the cursor and the flags as the walk does, the cursor
// standing after position FROM before it.
void ExpectSearchesAsAWalk(TextRing& r, const std::vector<std::string>& names, int32_t from) {
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const TGraf* first = nullptr;
        int32_t position = -1;
        const TGraf* n = r.Head;
        for (int32_t i = 0; i < r.Count && !first; ++i, n = n->Next)
            if (n->Name == name) {
                first = n;
                position = i;
            }
        r.GoTo(from);
        EXPECT_EQ(r.FindFirst(name), first);
        EXPECT_EQ(r.IndexOfName(name), position);
        r.GoTo(from);
        const TGraf* before = r.Cursor;
        r.Next();
        EXPECT_EQ(r.Find(name, false, true), first != nullptr);
        if (first) {
            EXPECT_EQ(r.Cursor, first);
            EXPECT_EQ(r.CursorIndex, position);
            EXPECT_FALSE(r.Wrapped);
            EXPECT_FALSE(r.NotFound);
        } else {
            EXPECT_EQ(r.Cursor, before->Next);
            EXPECT_EQ(r.CursorIndex, from + 1);
            EXPECT_TRUE(r.Wrapped);
            EXPECT_TRUE(r.NotFound);
        }
    }
}

// A change of a list, named for the trace of a failure.
struct Step {
    const char* title;
    std::function<void(TextRing&)> change;
};

// Searches on lists long enough for the name index give what a walk from
// the head gives, after every kind of change of names and order: the first
// node of the name and its position, the cursor and the flags as the walk
// leaves them.
TEST(Ring, LongListSearchesFollowEveryChange) {
    const std::vector<Step> steps = {
        {"filled", [](TextRing&) {}},
        {"appended a repeated name", [](TextRing& r) { r.Add("c", Text("x")); }},
        {"added at the front", [](TextRing& r) { r.Add("c", Text("y"), true); }},
        {"first of a name removed", [](TextRing& r) { r.Remove(r.Head); }},
        {"deleted by position", [](TextRing& r) { r.DeleteAt(3); }},
        {"value removed", [](TextRing& r) { std::string v = "5"; r.RemoveValue(&v); }},
        {"reversed", [](TextRing& r) { r.Reverse(); }},
        {"rotated", [](TextRing& r) { r.Rotate(5); }},
        {"sorted by name", [](TextRing& r) { r.SortByName(); }},
        {"sorted by value", [](TextRing& r) {
             r.SortBy([](void* a, void* b, std::string_view, std::string_view) {
                 return TextOf(a) < TextOf(b) ? -1 : 1;
             });
         }},
        {"appended after the index was made", [](TextRing& r) { r.Add("zz", Text("z")); }},
        {"cleared and filled again", [](TextRing& r) {
             r.Clear();
             Fill(r, "qponmlkjihgfedcbaq");
         }},
    };
    const std::vector<std::string> names = {"a", "c", "h", "q", "zz", "missing"};
    TextRing r;
    Fill(r, "abcdefghijklmnopqrc");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        step.change(r);
        ExpectRingConsistent(r);
        ExpectSearchesAsAWalk(r, names, 2);
    }
}

// Lists filled by appends under their positions' names ("0", "1", ...)
// find a name by reading it as a position: the same as a walk for every
// name that is no canonical position of the list, wherever the cursor
// stands, and once the names stop being positions; so do their copies,
// which take the names over without reading them.
TEST(Ring, PositionalListSearchesAsAWalk) {
    const std::vector<std::string> names = {"0",  "5",  "17", "38", "39", "40", "05", "-1",
                                            "+1", " 1", "x",  "",   "7",  "4294967296"};
    TextRing r;
    for (int i = 0; i < 20; ++i) r.Add(std::to_string(i), Text("v"));
    for (int i = 20; i < 40; ++i) r.AddPositional(Text("v"));
    for (int32_t from : {0, 20, 37}) {
        SCOPED_TRACE(from);
        ExpectSearchesAsAWalk(r, names, from);
        ExpectSearchesAsAWalk(*r.CloneAs<TextRing>(), names, from);
    }
    r.Add("40", Text("v"));
    ExpectSearchesAsAWalk(r, names, 30);
    r.Add("7", Text("again"));  // a repeated name: no longer positional
    ExpectSearchesAsAWalk(r, names, 30);
    ExpectSearchesAsAWalk(*r.CloneAs<TextRing>(), names, 30);
    r.AddPositional(Text("v"));  // "42", after the repeated name
    EXPECT_EQ(r.Head->Prev->Name.view(), "42");
    ExpectSearchesAsAWalk(r, names, 30);
    r.Clear();
    for (int i = 0; i < 20; ++i) r.Add(std::to_string(i), Text("v"));
    r.Add("5", Text("front"), true);  // every position moves
    ExpectSearchesAsAWalk(r, names, 10);
}

// A long positional list read by position in any order, with the lookups
// made before the change below and checked after it: every name that is a
// position, or one past the end, or no position at all, finds what a walk
// from the head finds, the cursor staying where it was; then the searches
// that move the cursor do as a walk does, from several places.
TEST(Ring, PositionalReadsInAnyOrderFollowEveryChange) {
    const std::vector<Step> steps = {
        {"filled", [](TextRing&) {}},
        {"appended across marks", [](TextRing& r) {
             for (int i = 0; i < 21; ++i) r.AddPositional(Text("a"));
         }},
        {"appended under the position's text", [](TextRing& r) {
             for (int i = 0; i < 9; ++i) r.Add(std::to_string(r.Count), Text("b"));
         }},
        {"a text name appended", [](TextRing& r) { r.Add("x", Text("c")); }},
        {"a repeated name appended", [](TextRing& r) { r.Add("100", Text("again")); }},
        {"a name past the end appended", [](TextRing& r) { r.Add("300", Text("far")); }},
        {"removed in the middle", [](TextRing& r) { r.Remove(r.FindFirst("100")); }},
        {"deleted by position", [](TextRing& r) { r.DeleteAt(8); }},
        {"added at the front", [](TextRing& r) { r.Add("0", Text("front"), true); }},
        {"renamed by a sort of the values", [](TextRing& r) {
             r.SortBy([](void* a, void* b, std::string_view, std::string_view) {
                 return TextOf(a) < TextOf(b) ? -1 : 1;
             });
         }},
        {"reversed", [](TextRing& r) { r.Reverse(); }},
        {"rotated", [](TextRing& r) { r.Rotate(7); }},
        {"cleared and filled again", [](TextRing& r) {
             r.Clear();
             for (int i = 0; i < 150; ++i) r.AddPositional(Text("d"));
         }},
    };
    constexpr int kCount = 203;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        TextRing r;
        for (int i = 0; i < kCount; ++i) r.AddPositional(Text("v" + std::to_string(1000 + i)));
        // Reads of every position, from both ends and across, before the change.
        for (int i = 0; i < kCount; ++i) ASSERT_NE(r.FindFirst(std::to_string((i * 37) % kCount)), nullptr);
        r.GoTo(50);
        step.change(r);
        ExpectRingConsistent(r);

        std::vector<std::string> names;
        for (int i = 0; i <= r.Count; ++i) names.push_back(std::to_string((i * 61) % (r.Count + 1)));
        for (const char* other : {"x", "300", "007", "-1", ""}) names.push_back(other);
        std::vector<const TGraf*> walked;
        for (const std::string& name : names) {
            const TGraf* n = r.Head;
            const TGraf* first = nullptr;
            for (int32_t i = 0; i < r.Count && !first; ++i, n = n->Next)
                if (n->Name == name) first = n;
            walked.push_back(first);
        }
        const TGraf* cursor = r.Cursor;
        const int32_t cursorIndex = r.CursorIndex;
        for (std::size_t k = 0; k < names.size(); ++k) {
            EXPECT_EQ(r.FindFirst(names[k]), walked[k]) << names[k];
        }
        EXPECT_EQ(r.Cursor, cursor);
        EXPECT_EQ(r.CursorIndex, cursorIndex);
        for (int32_t from : {0, r.Count / 2, r.Count - 2}) {
            SCOPED_TRACE(from);
            ExpectSearchesAsAWalk(r, names, from);
        }
    }
}

// The index made on the first search is kept up by the appends that follow,
// through many growths of its table; repeated names keep their first node.
TEST(Ring, IndexKeptUpByManyAppends) {
    TextRing r;
    auto nameOf = [](int i) { return "n" + std::to_string(i % 1500); };
    for (int i = 0; i < 20; ++i) r.Add(nameOf(i), Text("v"));
    ASSERT_EQ(r.FindFirst("missing"), nullptr);  // makes the index
    for (int i = 20; i < 4000; ++i) {
        r.Add(nameOf(i), Text("v"));
        if (i % 997 != 0 && i != 3999) continue;
        SCOPED_TRACE(i);
        for (int k : {0, 7, 19, 20, 1499, 1500, i / 2, i}) {
            const std::string name = nameOf(k);
            const int32_t first = k % 1500;
            EXPECT_EQ(r.IndexOfName(name), first <= i ? first : -1);
            const TGraf* n = r.FindFirst(name);
            if (first > i) {
                EXPECT_EQ(n, nullptr);
                continue;
            }
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->Name, name);
        }
        EXPECT_EQ(r.FindFirst("n1500"), nullptr);
        EXPECT_EQ(r.IndexOfName(""), -1);
    }
}

// Names of both forms (kept in the node, or in a block of their own past
// seven bytes) and of every byte value are found again by name, walked on
// a short list and through the index on a long one, and no two of them
// are taken for one another.
TEST(Ring, NamesOfEveryFormAndByte) {
    std::vector<std::string> names = {"",
                                      std::string(1, '\0'),
                                      std::string("a\0", 2),
                                      "\xC0\xE1\xE2",
                                      std::string(7, '\0'),
                                      std::string(8, '\0'),
                                      "1234567",
                                      "12345678",
                                      "12345679",
                                      std::string(40, '\xFF')};
    const std::size_t shortList = names.size();
    for (int b = 1; b < 256; ++b) names.push_back(std::string(1, static_cast<char>(b)));
    for (int b = 0; b < 256; ++b) names.push_back(std::string(7, 'x') + static_cast<char>(b));
    for (std::size_t count : {shortList, names.size()}) {
        SCOPED_TRACE(count);
        TextRing r;
        for (std::size_t i = 0; i < count; ++i) r.Add(names[i], Text("v"));
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& name = names[i];
            const auto at = static_cast<int32_t>(i);
            ASSERT_EQ(r.IndexOfName(name), at);
            EXPECT_EQ(r.CurrentName(), name);
            EXPECT_EQ(r.NameAt(at), name);
            const TGraf* n = r.FindFirst(name);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->Name.view(), name);
            EXPECT_EQ(r.LastIndexOfName(name), at);
        }
        EXPECT_EQ(r.IndexOfName(std::string(9, '\0')), -1);
        EXPECT_EQ(r.IndexOfName("\xC0\xE1"), -1);
        std::unique_ptr<TextRing> copy = r.CloneAs<TextRing>();
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(copy->NameAt(static_cast<int32_t>(i)), names[i]);
    }
}

}  // namespace
