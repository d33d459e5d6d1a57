#include <gtest/gtest.h>

#include "platform/locale/cp1251_literal.h"
#include "tests/foundation/dbf/dbf_test_util.h"

using namespace platform::literals;
using namespace dbftest;
using platform::Variant;

namespace {

struct MemoTable {
    TempFolder t;
    TDBF_Data d;
    explicit MemoTable(bool compact) {
        DBFLogFlag = false;
        CreateBase(t / "m", MakeFields({{"NAME", 'C', 4, 0}, {"MEMO", 'M', 0, 0}}), compact);
        EXPECT_TRUE(d.Open(t / "m", "rw", okOnce, true, true));
        EXPECT_TRUE(d.HasMemoFile());
    }
    std::string Dbt() { return Slurp(t / "m.dbt"); }
    uint32_t Last() {
        std::string s = Dbt();
        return uint8_t(s[0]) | uint8_t(s[1]) << 8 | uint8_t(s[2]) << 16 | uint32_t(uint8_t(s[3])) << 24;
    }
    std::string Block(uint32_t b) { return Dbt().substr(512 * b, 512); }
};

uint32_t LinkOf(const std::string& block) {
    return uint8_t(block[508]) | uint8_t(block[509]) << 8 | uint8_t(block[510]) << 16 |
           uint32_t(uint8_t(block[511])) << 24;
}

std::string Text(size_t n, char c = 'x') { return std::string(n, c); }

}  // namespace

TEST(Memo, StandardSequence) {
    MemoTable m(false);
    EXPECT_EQ(m.d.WriteMemo(0, Text(600)), 1u);
    EXPECT_EQ(m.Last(), 2u);
    // Two 1A bytes end it, as dBase III ends its memos.
    EXPECT_EQ(m.Dbt().size(), 512u + 602);
    EXPECT_EQ(m.Dbt().substr(512 + 600), "\x1A\x1A");
    EXPECT_EQ(m.d.ReadMemo(1), Text(600));

    EXPECT_EQ(m.d.WriteMemo(1, Text(100, 'a')), 1u);  // fits the two blocks it has
    EXPECT_EQ(m.Last(), 2u);
    EXPECT_EQ(m.d.ReadMemo(1), Text(100, 'a'));
    EXPECT_EQ(m.Block(1).substr(102, 10), Text(10));  // old bytes stay after the 1A 1A

    EXPECT_EQ(m.d.WriteMemo(1, Text(1100, 'b')), 3u);  // moves to the end
    EXPECT_EQ(m.Last(), 5u);
    EXPECT_EQ(m.d.ReadMemo(3), Text(1100, 'b'));

    // A rewrite stays in place only when text and end bytes are strictly
    // shorter than the blocks: 509 bytes and two 1A fit one block, 510
    // then need a move.
    uint32_t b = m.d.WriteMemo(0, Text(10, 'c'));
    EXPECT_EQ(b, 6u);
    EXPECT_EQ(m.d.WriteMemo(6, Text(509, 'd')), 6u);
    EXPECT_EQ(m.d.WriteMemo(6, Text(510, 'e')), 7u);
    EXPECT_EQ(m.Last(), 7u);

    // Memos that end with one 1A, as tables written before end them, read
    // up to it.
    std::string dbt = m.Dbt();
    dbt.replace(512 * 6, 8, "old\x1A" "junk");
    m.d.Close();
    Spit(m.t / "m.dbt", dbt);
    ASSERT_TRUE(m.d.Open(m.t / "m", "rw", okOnce, true, true));
    EXPECT_EQ(m.d.ReadMemo(6), "old");
}

TEST(Memo, TargetBlockAndReadsOutsideTheFile) {
    MemoTable m(false);
    EXPECT_EQ(m.d.WriteMemo(0, "a"), 1u);
    EXPECT_EQ(m.d.WriteMemo(9, "b"), 2u);  // above L: a new memo
    EXPECT_EQ(m.d.ReadMemo(0), "");
    EXPECT_EQ(m.d.ReadMemo(3), "");  // above L
    EXPECT_EQ(m.d.ReadMemo(2), "b");
}

TEST(Memo, CompactChains) {
    MemoTable m(true);
    std::string text;
    for (int i = 0; i < 1200; ++i) text += static_cast<char>('a' + i % 26);
    EXPECT_EQ(m.d.WriteMemo(0, text), 1u);
    EXPECT_EQ(m.Last(), 3u);
    EXPECT_EQ(LinkOf(m.Block(1)), 2u);
    EXPECT_EQ(LinkOf(m.Block(2)), 3u);
    EXPECT_EQ(LinkOf(m.Block(3)), 0u);
    EXPECT_EQ(m.Block(3).substr(184, 2), Bytes({0x1A, 0}));
    EXPECT_EQ(m.d.ReadMemo(1), text);

    // Exactly one block of text: no 1A, read back whole.
    EXPECT_EQ(m.d.WriteMemo(0, Text(508, 'q')), 4u);
    EXPECT_EQ(m.Block(4).substr(0, 508), Text(508, 'q'));
    EXPECT_EQ(LinkOf(m.Block(4)), 0u);
    EXPECT_EQ(m.d.ReadMemo(4), Text(508, 'q'));

    // A shorter rewrite reuses the first block and ends the chain there.
    EXPECT_EQ(m.d.WriteMemo(1, Text(100, 'r')), 1u);
    EXPECT_EQ(LinkOf(m.Block(1)), 0u);
    EXPECT_EQ(m.d.ReadMemo(1), Text(100, 'r'));
    EXPECT_EQ(m.Last(), 4u);
    // A longer one continues into new blocks after L.
    EXPECT_EQ(m.d.WriteMemo(1, Text(1000, 's')), 1u);
    EXPECT_EQ(LinkOf(m.Block(1)), 5u);
    EXPECT_EQ(m.d.ReadMemo(1), Text(1000, 's'));
}

// An empty compact memo used to write nothing, leaving the old text.
TEST(Memo, CompactEmptyTextReplacesTheOldOne) {
    MemoTable m(true);
    ASSERT_EQ(m.d.WriteMemo(0, Text(700)), 1u);
    EXPECT_EQ(m.d.WriteMemo(1, ""), 1u);
    EXPECT_EQ(m.d.ReadMemo(1), "");
    EXPECT_EQ(m.Block(1).substr(0, 1), "\x1A");
    EXPECT_EQ(LinkOf(m.Block(1)), 0u);
}

// Compact writes used to follow any link they found, into blocks beyond
// the file's last block or round a cycle.
TEST(Memo, CompactBrokenLinksAreNotFollowed) {
    MemoTable m(true);
    ASSERT_EQ(m.d.WriteMemo(0, Text(1200)), 1u);  // blocks 1, 2, 3
    std::string dbt = m.Dbt();
    dbt[512 * 1 + 508] = 90;  // block 1 links beyond L
    m.d.Close();
    Spit(m.t / "m.dbt", dbt);
    ASSERT_TRUE(m.d.Open(m.t / "m", "rw", okOnce, true, true));
    EXPECT_EQ(m.d.ReadMemo(1), Text(508));  // the read stops at the bad link

    EXPECT_EQ(m.d.WriteMemo(1, Text(1200, 'y')), 1u);
    EXPECT_EQ(LinkOf(m.Block(1)), 4u);  // not 90: a new block
    EXPECT_EQ(m.d.ReadMemo(1), Text(1200, 'y'));
    EXPECT_LE(m.Dbt().size(), 512u * 7);

    // A chain that loops back is read once round and rewritten into new
    // blocks, not over itself.
    dbt = m.Dbt();
    dbt[512 * 4 + 508] = 1;
    dbt[512 * 4 + 509] = 0;
    m.d.Close();
    Spit(m.t / "m.dbt", dbt);
    ASSERT_TRUE(m.d.Open(m.t / "m", "rw", okOnce, true, true));
    EXPECT_EQ(m.d.ReadMemo(1), Text(1016, 'y'));
    EXPECT_EQ(m.d.WriteMemo(1, Text(1600, 'z')), 1u);
    EXPECT_EQ(m.d.ReadMemo(1), Text(1600, 'z'));
}

TEST(Memo, FieldsHoldTheFirstBlock) {
    for (bool compact : {false, true}) {
        MemoTable m(compact);
        m.d.Append(true);
        m.d.SetFieldByName("MEMO", Variant::FromString(std::string("Дом"_cp1251)));  // 1251, stored in 866
        const ar_buf& b = m.d.GetBuffer();
        std::string field(b.begin() + 5, b.begin() + 5 + (compact ? 4 : 10));
        EXPECT_EQ(field, compact ? Bytes({1, 0, 0, 0}) : std::string("         1"));
        EXPECT_EQ(m.Dbt().substr(512, 4), "\x84\xAE\xAC\x1A");
        EXPECT_EQ(m.d.GetFieldByName("memo").StringValue(), "Дом"_cp1251);
        // The same field again rewrites its memo in place.
        m.d.SetFieldByName("MEMO", Variant::FromString("two"));
        EXPECT_EQ(m.Last(), 1u);
        EXPECT_EQ(m.d.GetFieldByName("memo").StringValue(), "two");
        // An empty text leaves no memo and the memo file alone.
        const std::string dbt = m.Dbt();
        m.d.SetFieldByName("MEMO", Variant::FromString(""));
        field.assign(b.begin() + 5, b.begin() + 5 + (compact ? 4 : 10));
        EXPECT_EQ(field, compact ? std::string(4, '\0') : std::string(10, ' '));
        EXPECT_EQ(m.Dbt(), dbt);
        EXPECT_EQ(m.d.GetFieldByName("memo").StringValue(), compact ? "" : std::string(10, ' '));
    }
}

// Memo writes without a memo file used to be dropped without a word.
TEST(Memo, WritesWithoutAMemoFileRaise) {
    TempFolder t;
    DBFLogFlag = false;
    CreateBase(t / "m", MakeFields({{"MEMO", 'M', 0, 0}}), false);
    fs::remove(t / "m.dbt");
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "m", "rw", okOnce, true, true));
    EXPECT_FALSE(d.HasMemoFile());
    EXPECT_THROW(d.WriteMemo(0, "text"), EInOutError);
    EXPECT_THROW(d.SetFieldByName("MEMO", Variant::FromString("text")), EInOutError);
    EXPECT_EQ(d.GetBuffer()[1], ' ');
    d.SetFieldByName("MEMO", Variant::FromString(""));  // no memo to write: fine
    EXPECT_EQ(d.ReadMemo(7), "7");
    // A field that names a block reads as its number.
    ar_buf rec(12, ' ');
    std::string n = "         7";
    std::copy(n.begin(), n.end(), rec.begin() + 1);
    d.Append(false);
    ASSERT_TRUE(d.WriteRecord(rec, true));
    d.ReadCurrent(true, false);
    EXPECT_EQ(d.GetFieldByName("MEMO").StringValue(), "7");
}

TEST(Memo, JournalLineGoesOutAtOnce) {
    MemoTable m(false);
    m.d.Close();
    Spit(m.t / "m.log", "");
    ASSERT_TRUE(m.d.Open(m.t / "m", "rw", okOnce, true, true));
    m.d.Append(true);
    m.d.SetFieldByName("MEMO", Variant::FromString("hi"));
    EXPECT_EQ(JournalLines(m.t / "m.log"), std::vector<std::string>{" 1|||MemoWrite :> {[hi]}"});
    ASSERT_TRUE(m.d.WriteCurrent(true, false));
    EXPECT_EQ(JournalLines(m.t / "m.log"), (std::vector<std::string>{
                                               " 1|||MemoWrite :> {[hi]}",
                                               " 1|||Insert",
                                               " 1|||Edit MEMO{[hi]} => {[]}",
                                               " 1|||Write Data",
                                           }));
}

// An append that failed after its memo went to the memo file used to leave
// that memo there, counted in block 0, with no record naming it.
TEST(Memo, AFailedAppendTakesBackItsMemos) {
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact);
        FaultyFiles faults;
        MemoTable m(compact);
        m.d.Append(true);
        m.d.SetFieldByName("MEMO", Variant::FromString(Text(700, 'a')));
        ASSERT_TRUE(m.d.WriteCurrent(false, false));
        const std::string before = m.Dbt();
        CurrentFaults().writeTarget = "m.dbf";
        CurrentFaults().writesLeft = 0;
        m.d.Append(true);
        // Two memos of the record: the second rewrites the first one's blocks.
        m.d.SetFieldByName("MEMO", Variant::FromString(Text(1500, 'b')));
        m.d.SetFieldByName("MEMO", Variant::FromString(Text(900, 'c')));
        EXPECT_FALSE(m.d.WriteCurrent(true, false));
        EXPECT_EQ(m.Dbt(), before);
        // Tried again once the disk takes writes, the record gets its memo.
        CurrentFaults().writesLeft = -1;
        m.d.SetFieldByName("MEMO", Variant::FromString(Text(900, 'd')));
        ASSERT_TRUE(m.d.WriteCurrent(true, false));
        EXPECT_EQ(m.d.GetFieldByName("MEMO").StringValue(), Text(900, 'd'));
        EXPECT_EQ(m.Dbt().substr(4, before.size() - 4), before.substr(4));  // its blocks follow the old ones
    }
}
