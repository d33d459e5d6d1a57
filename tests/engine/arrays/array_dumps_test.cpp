// The dumps tables keep between dumps: a table passing the keep limit
// keeps nothing and hands its dump on in pieces, a nested dump is copied
// when small and referred to otherwise, and a kept dump is made again
// exactly when what it shows changed (a cursor move only in its head).
#include <string>
#include <vector>

#include "arrays_fixture.h"

namespace {

using arrays::ArrayTest;
using arrays::Owned;

class ArrayDumps : public ArrayTest {};

// The dump of a table of N integers named by their positions, the cursor
// on the last (where the adds leave it), made by hand.
std::string IntsDump(int n) {
    std::string out = "<" + std::to_string(n - 1) + "/" + std::to_string(n) + ":False> ";
    for (int i = 0; i < n; ++i) out += std::to_string(i) + " => Int:[ " + std::to_string(i) + " ]; ";
    return out;
}

void FillInts(GrafVarArray& t, int n) {
    for (int i = 0; i < n; ++i) t.Add(std::to_string(i), NewIntVar(i));
}

// The pieces a dump is handed on in.
struct Pieces final : DumpSink {
    std::vector<std::string> got;
    void Put(std::string_view Text) override { got.emplace_back(Text); }
    std::string Joined() const {
        std::string out;
        for (const std::string& p : got) out += p;
        return out;
    }
};

// The items of N integers make a text past the keep limit.
constexpr int kLarge = 30000;

TEST_F(ArrayDumps, ATablePastTheKeepLimitKeepsNothingAndWritesTheSameTextInPieces) {
    GrafVarArray t;
    FillInts(t, kLarge);
    const std::string expected = IntsDump(kLarge);
    ASSERT_GT(expected.size(), DumpCache::kKeepLimit);
    EXPECT_EQ(t.Dump(), expected);
    EXPECT_TRUE(t.KeptDump()->Streamed());
    EXPECT_EQ(t.KeptDump()->Text(), "");

    EXPECT_EQ(t.PrepareDump(), DumpCache::kUnknown);
    Pieces pieces;
    EXPECT_EQ(t.WriteDump(pieces), expected.size());
    EXPECT_EQ(pieces.Joined(), expected);
    EXPECT_GT(pieces.got.size(), 1u);
    for (const std::string& p : pieces.got) EXPECT_LE(p.size(), DumpCache::kPieceSize + 64);

    // Small again: kept again from the dump after the one that found it so.
    while (t.Count > 10) t.DeleteAt(t.Count - 1);
    t.Last();
    EXPECT_EQ(t.Dump(), IntsDump(10));
    EXPECT_EQ(t.Dump(), IntsDump(10));
    EXPECT_FALSE(t.KeptDump()->Streamed());
    EXPECT_EQ(t.PrepareDump(), IntsDump(10).size());
}

// Nested arrays: a small one (copied into the holder's text), one past the
// copy limit (referred to) and one past the keep limit (referred to, kept
// by nobody); each changed in turn, the holder's dump follows, and only a
// copy makes the holder's dump again.
TEST_F(ArrayDumps, NestedDumpsAreCopiedWhenSmallAndReferredToOtherwise) {
    struct Case {
        const char* what;
        int count;
        bool copied;
    };
    const Case cases[] = {{"small", 3, true}, {"past the copy limit", 400, false}, {"past the keep limit", kLarge, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrafVarArray holder;
        holder.Add("n", NewIntVar(7));
        holder.Add("x", NewArrayVar());
        auto* held = ArrayItems(holder.Get("x"));
        FillInts(*held, c.count);
        const auto expect = [&](const std::string& dump) {
            return "<1/2:False> n => Int:[ 7 ]; x => Obj:[ " + dump + " ]; ";
        };
        EXPECT_EQ(holder.Dump(), expect(IntsDump(c.count)));
        const bool copied = holder.KeptDump()->Text().find(" 1 => Int:[ 1 ]; ") != std::string::npos;
        EXPECT_EQ(copied, c.copied);
        EXPECT_LE(holder.KeptDump()->Text().size(), c.copied ? DumpCache::kCopyLimit + 64 : 64u);

        // Unchanged: the holder's dump is the one kept.
        const uint64_t number = holder.DumpNumber();
        EXPECT_EQ(holder.Dump(), expect(IntsDump(c.count)));
        EXPECT_EQ(holder.DumpNumber(), number);

        // The nested array changed in place.
        static_cast<_VAR_*>(held->Head->Value)->Assign(Owned(NewIntVar(100)).get());
        std::string changed = IntsDump(c.count);
        changed.replace(changed.find("0 => Int:[ 0 ]"), 14, "0 => Int:[ 100 ]");
        EXPECT_EQ(holder.Dump(), expect(changed));
        EXPECT_EQ(holder.DumpNumber() != number, c.copied);
    }
}

// A dump made again reads the cursor where it is and leaves it there, so
// that the next dump of the unchanged table is the one kept.
TEST_F(ArrayDumps, ADumpMadeAgainIsKeptWhereverTheCursorIs) {
    struct Case {
        const char* what;
        int moves;  // steps from the first item; -1 for where the adds leave it
        const char* head;
    };
    const Case cases[] = {{"on the last", -1, "<2/3:False> "},
                          {"in the middle", 1, "<1/3:False> "},
                          {"wrapped", 3, "<0/3:True> "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrafVarArray t;
        FillInts(t, 3);
        t.Dump();
        if (c.moves >= 0) {
            t.First();
            for (int i = 0; i < c.moves; ++i) t.Next();
        }
        t.Get("2")->Assign(Owned(NewIntVar(5)).get());
        const std::string dump = t.Dump();
        EXPECT_EQ(dump.substr(0, dump.find('>') + 2), c.head);
        const uint64_t number = t.DumpNumber();
        EXPECT_EQ(t.Dump(), dump);
        EXPECT_EQ(t.DumpNumber(), number);
    }
}

// A cursor move on a kept table changes its dump's head alone: the head
// is put in place in the kept text, and a holder that copied the old text
// shows the new head.
TEST_F(ArrayDumps, ACursorMoveRewritesTheHeadInPlace) {
    struct Case {
        const char* what;
        int moves;  // steps from the first item
        const char* head;
    };
    const Case cases[] = {{"to the first", 0, "<0/12:False> "},
                          {"to the middle", 5, "<5/12:False> "},
                          {"wrapped", 12, "<0/12:True> "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrafVarArray holder;
        holder.Add("x", NewArrayVar());
        auto* t = ArrayItems(holder.Get("x"));
        FillInts(*t, 12);
        const std::string items = IntsDump(12).substr(std::string("<11/12:False> ").size());
        EXPECT_EQ(holder.Dump(), "<0/1:False> x => Obj:[ <11/12:False> " + items + " ]; ");
        const char* kept = t->KeptDump()->Text().data();
        t->First();
        for (int i = 0; i < c.moves; ++i) t->Next();
        EXPECT_EQ(t->Dump(), c.head + items);
        EXPECT_EQ(t->KeptDump()->Text().data(), kept);
        EXPECT_EQ(holder.Dump(), "<0/1:False> x => Obj:[ " + std::string(c.head) + items + " ]; ");
    }
}

// A node freed and another made (the pool of a release build hands out
// the freed node's address again) under another name, with a value of the
// same text: the new name is shown.
TEST_F(ArrayDumps, ANodeMadeWhereAFreedOneWasShowsItsOwnName) {
    GrafVarArray t;
    t.Add("a", NewIntVar(1));
    t.Add("b", NewIntVar(2));
    EXPECT_EQ(t.Dump(), "<1/2:False> a => Int:[ 1 ]; b => Int:[ 2 ]; ");
    t.DeleteAt(1);
    t.Add("c", NewIntVar(2));
    EXPECT_EQ(t.Dump(), "<1/2:False> a => Int:[ 1 ]; c => Int:[ 2 ]; ");
}

}  // namespace
