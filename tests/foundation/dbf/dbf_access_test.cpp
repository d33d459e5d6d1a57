#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/foundation/dbf/dbf_test_util.h"

using namespace dbftest;
using platform::Variant;

namespace {

// A standard table A C 3 with records "r1".."rN" (record length 4).
void MakeTable(const std::string& base, int records) {
    DBFLogFlag = false;
    CreateBase(base, MakeFields({{"A", 'C', 3, 0}}), false);
    TDBF_Data d;
    ASSERT_TRUE(d.Open(base, "rw", okOnce, true, true));
    for (int i = 1; i <= records; ++i) {
        d.Append(true);
        d.SetFieldByName("A", Variant::FromString("r" + std::to_string(i)));
        ASSERT_TRUE(d.WriteCurrent(true, false));
    }
    ASSERT_TRUE(d.Close());
}

std::string Current(TDBF_Data& d) { return d.GetFieldByName("A").StringValue(); }

uint32_t HeaderCount(const std::string& path) {
    std::string s = Slurp(path);
    return uint8_t(s[4]) | uint8_t(s[5]) << 8 | uint8_t(s[6]) << 16 | uint32_t(uint8_t(s[7])) << 24;
}

// Counts the attempts to open table files.
struct CountingFile : TFile {
    static int& Opens() {
        static int n = 0;
        return n;
    }
    bool Open(const std::string& name, int mode) override {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".dbf") ++Opens();
        return TFile::Open(name, mode);
    }
};

// Counts the reads of any file.
struct ReadCountingFile : TFile {
    static int& Reads() {
        static int n = 0;
        return n;
    }
    int Read(void* b, int c) override {
        ++Reads();
        return TFile::Read(b, c);
    }
};

}  // namespace

TEST(Open, MissingTableAndModes) {
    TempFolder t;
    Spit(t / "none.dbt", std::string(512, '\0'));
    TDBF_Data d;
    EXPECT_FALSE(d.Open(t / "none", "rw", okOnce, true, true));
    EXPECT_FALSE(d.IsOpen());
    EXPECT_NE(d.ErrorText().find("does not exist"), std::string::npos);
    EXPECT_EQ(d.GetFieldByName("A").StringValue(), "");

    MakeTable(t / "t", 3);
    struct Case {
        const char* mode;
        bool writable;
    } cases[] = {{"r", false}, {"", false}, {"x", false}, {"rw", true}, {"RW", true}, {"Wr", true}, {"w", true}};
    for (const Case& c : cases) {
        auto tab = TDBF_Data::CreateOpen(t / "t", c.mode, okOnce, true, true);
        ASSERT_TRUE(tab->IsOpen()) << c.mode;
        EXPECT_EQ(tab->IsWritable(), c.writable) << c.mode;
        EXPECT_EQ(Current(*tab), "r1 ");
    }
}

TEST(Open, ReadOnlyModeChangesNothing) {
    TempFolder t;
    MakeTable(t / "t", 3);
    std::string before = Slurp(t / "t.dbf");
    {
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "t", "r", okOnce, true, true));
        d.Append(true);
        EXPECT_EQ(d.RecNo(), 1u);
        d.SetFieldByName("A", Variant::FromString("zz"));
        EXPECT_FALSE(d.WriteCurrent(true, false));
        EXPECT_FALSE(d.WriteRecord(d.GetBuffer(), true));
        EXPECT_EQ(Current(d), "r1 ");
        d.Close();
    }
    EXPECT_EQ(Slurp(t / "t.dbf"), before);  // header untouched too
}

// Mode "w" used to open write-only: the header could not be read and
// closing wrote an empty header over the table.
TEST(Open, WriteModeKeepsTheTableReadable) {
    TempFolder t;
    MakeTable(t / "t", 2);
    {
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "t", "w", okOnce, true, true));
        EXPECT_EQ(d.RecordCount(), 2u);
        EXPECT_EQ(d.FieldCount(), 1);
        EXPECT_EQ(Current(d), "r1 ");
        d.SetFieldByName("A", Variant::FromString("w1"));
        EXPECT_TRUE(d.WriteCurrent(true, false));
        EXPECT_TRUE(d.Close());
    }
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "t", "r", okOnce, true, true));
    EXPECT_EQ(d.RecordCount(), 2u);
    EXPECT_EQ(Current(d), "w1 ");
}

TEST(OpenKinds, SecondOpenInTheSameProcessConflicts) {
    TempFolder t;
    MakeTable(t / "t", 1);
    TDBF_Data a, b;
    ASSERT_TRUE(a.Open(t / "t", "r", okOnce, true, true));
    EXPECT_FALSE(b.Open(t / "t", "r", okOnce, true, true));
    EXPECT_NE(b.ErrorText().find("in use by this run"), std::string::npos);
    EXPECT_EQ(b.FieldCount(), 0);
    a.Close();
    EXPECT_TRUE(b.Open(t / "t", "r", okOnce, true, true));
}

TEST(OpenKinds, AttemptCounts) {
    TempFolder t;
    MakeTable(t / "t", 1);
    TDBF_Data holder;
    ASSERT_TRUE(holder.Open(t / "t", "r", okOnce, true, true));
    UsingFiles<CountingFile> counting;
    CountingFile::Opens() = 0;
    struct Case {
        int kind;
        uint32_t timeout, retries;
        int attempts;
    } cases[] = {
        {okOnce, 0, 5, 1}, {okRetries, 0, 2, 3}, {okRetries, 0, 0, 1}, {okDelayed, 1, 0, 0},
        {okDelayed, 1, 3, 3}, {okTimeout, 0, 0, 1}, {17, 0, 9, 1},
    };
    for (const Case& c : cases) {
        CountingFile::Opens() = 0;
        TDBF_Data d;
        d.Timeout = c.timeout;
        d.Retries = c.retries;
        EXPECT_FALSE(d.Open(t / "t", "r", c.kind, true, true));
        EXPECT_EQ(CountingFile::Opens(), c.attempts) << "kind " << c.kind;
    }
}

// The notices of the table layer, while an object of this type lives.
struct CapturedNotices {
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }
    CapturedNotices() {
        Texts().clear();
        TableNotice = [](const std::string& text) { Texts().push_back(text); };
    }
    ~CapturedNotices() { TableNotice = nullptr; }
};

// Open kind 1 used to try for 5 seconds whatever the failure, so a table
// of this process's own waited those 5 seconds in vain. It now makes one
// attempt for what no wait mends; a table this process holds is named in
// a notice.
TEST(OpenKinds, KindOneMakesOneAttemptForWhatNoWaitMends) {
    TempFolder t;
    MakeTable(t / "ro", 1);
    ::chmod((t / "ro.dbf").c_str(), 0444);
    MakeTable(t / "t", 1);
    TDBF_Data holder;
    ASSERT_TRUE(holder.Open(t / "t", "r", okOnce, true, true));
    const struct Case {
        std::string base;
        const char* mode;
        const char* says;
        bool notice;
    } cases[] = {
        {t / "ro", "rw", "read-only", false},
        {t / "t", "r", "in use by this run", true},
    };
    UsingFiles<CountingFile> counting;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        CapturedNotices notices;
        CountingFile::Opens() = 0;
        TDBF_Data d;
        EXPECT_FALSE(d.Open(c.base, c.mode, okWait, true, true));
        EXPECT_EQ(CountingFile::Opens(), 1);
        EXPECT_NE(d.ErrorText().find(c.says), std::string::npos) << d.ErrorText();
        if (c.notice) {
            ASSERT_EQ(notices.Texts().size(), 1u);
            EXPECT_EQ(notices.Texts()[0], "Warning: " + d.ErrorText());
            EXPECT_NE(notices.Texts()[0].find(c.base + ".dbf"), std::string::npos);
        } else {
            EXPECT_TRUE(notices.Texts().empty());
        }
    }
    // Kind 2 keeps its bound.
    TDBF_Data d;
    d.Timeout = 150;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(d.Open(t / "ro", "rw", okTimeout, true, true));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    // Reading needs no write access.
    EXPECT_TRUE(d.Open(t / "ro", "r", okWait, true, true));
}

// Kind 1 used to give up after 5 seconds. It waits while another process
// holds the table, and says so once when the wait passes a second.
TEST(OpenKinds, KindOneWaitsForAnotherProcessAndSaysSoOnce) {
    TempFolder t;
    MakeTable(t / "t", 1);
    HoldingProcess holder(t / "t.dbf", 1500);
    ASSERT_TRUE(holder.Holds());
    TDBF_Data busy;
    EXPECT_FALSE(busy.Open(t / "t", "r", okOnce, true, true));
    EXPECT_NE(busy.ErrorText().find("in use by another process"), std::string::npos) << busy.ErrorText();
    busy.Timeout = 50;
    EXPECT_FALSE(busy.Open(t / "t", "r", okTimeout, true, true));  // times out
    CapturedNotices notices;
    TDBF_Data waiting;
    EXPECT_TRUE(waiting.Open(t / "t", "rw", okWait, true, true));
    EXPECT_EQ(notices.Texts(),
              std::vector<std::string>{"Waiting for the table " + t / "t.dbf" + ": another process has it open"});
}

TEST(Cursor, MovesWithinTheirBounds) {
    TempFolder t;
    MakeTable(t / "t", 3);
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "t", "r", okOnce, true, true));
    EXPECT_EQ(d.RecNo(), 1u);
    EXPECT_FALSE(d.Eof());
    d.Next(true);
    EXPECT_EQ(Current(d), "r2 ");
    d.Next(true);
    d.Next(true);
    EXPECT_EQ(d.RecNo(), 4u);
    EXPECT_TRUE(d.Eof());
    d.Next(true);
    EXPECT_EQ(d.RecNo(), 5u);
    d.Next(true);
    EXPECT_EQ(d.RecNo(), 5u);
    d.GoTo(4);  // outside 1..3: nothing
    EXPECT_EQ(d.RecNo(), 5u);
    d.Prior(true);
    d.Last(true);  // CurRec 4 is beyond the count: nothing
    EXPECT_EQ(d.RecNo(), 4u);
    d.Prior(true);
    EXPECT_EQ(d.RecNo(), 3u);
    EXPECT_EQ(Current(d), "r3 ");
    d.GoTo(2);
    EXPECT_EQ(Current(d), "r2 ");
    d.Last(true);
    EXPECT_EQ(Current(d), "r3 ");
    d.First(true);
    d.Prior(true);
    EXPECT_EQ(d.RecNo(), 1u);
    EXPECT_EQ(Current(d), "r1 ");
    // A read without staying moves on.
    d.ReadCurrent(false, false);
    EXPECT_EQ(d.RecNo(), 2u);
}

TEST(Records, AppendCountsInTheHeaderAtOnce) {
    TempFolder t;
    MakeTable(t / "t", 3);
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "t", "rw", okOnce, true, true));
    d.Append(true);
    EXPECT_EQ(d.RecNo(), 4u);
    d.SetFieldByName("A", Variant::FromString("r4"));
    ASSERT_TRUE(d.WriteCurrent(true, false));
    EXPECT_EQ(d.RecordCount(), 4u);
    EXPECT_EQ(d.RecNo(), 4u);
    // The new table's padding after its terminator stays behind the records.
    EXPECT_EQ(Slurp(t / "t.dbf").substr(65 + 12, 6), " r4 \x1A" + Bytes({0}));
    EXPECT_EQ(HeaderCount(t / "t.dbf"), 4u);
    const std::array<uint8_t, 32> header = d.GetHeader();
    EXPECT_EQ(std::string(header.begin(), header.end()), Slurp(t / "t.dbf").substr(0, 32));
    ASSERT_TRUE(d.Close());
    EXPECT_EQ(HeaderCount(t / "t.dbf"), 4u);
}

// A table destroyed while open for writing used to leave appended records
// out of its header.
TEST(Records, DestroyingAWritableTableWritesItsHeader) {
    TempFolder t;
    MakeTable(t / "t", 1);
    {
        auto d = TDBF_Data::CreateOpen(t / "t", "rw", okOnce, true, true);
        d->Append(true);
        ASSERT_TRUE(d->WriteCurrent(false, false));
    }
    EXPECT_EQ(HeaderCount(t / "t.dbf"), 2u);
}

TEST(Records, MarksAndBlankedDeletedRecords) {
    TempFolder t;
    MakeTable(t / "t", 2);
    {
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "t", "rw", okOnce, true, true));
        d.SetDeleted(true);
        EXPECT_TRUE(d.IsDeleted());
        ASSERT_TRUE(d.WriteCurrent(true, false));
        d.Next(true);
        ASSERT_TRUE(d.WriteCurrent(true, true));  // marks it deleted
    }
    std::string file = Slurp(t / "t.dbf");
    EXPECT_EQ(file.substr(65, 8), "*r1 *r2 ");
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "t", "rw", okOnce, true, true));
    EXPECT_TRUE(d.IsDeleted());
    d.ReadCurrent(true, true);
    EXPECT_FALSE(d.IsDeleted());
    EXPECT_EQ(Current(d), "   ");
    d.SetDeleted(false);
    ASSERT_TRUE(d.WriteCurrent(true, false));
    d.Close();
    EXPECT_EQ(Slurp(t / "t.dbf").substr(65, 8), "    *r2 ");
}

// A record write that failed used to count the record and move the cursor.
TEST(Records, FailedWriteIsReportedAndCountsStay) {
    TempFolder t;
    MakeTable(t / "t", 2);
    FaultyFiles faults;
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "t", "rw", okOnce, true, true));
    CurrentFaults().writeTarget = "t.dbf";
    CurrentFaults().writesLeft = 0;
    d.Append(true);
    EXPECT_FALSE(d.WriteCurrent(false, false));
    EXPECT_NE(d.ErrorText().find("could not be written"), std::string::npos);
    EXPECT_EQ(d.RecordCount(), 2u);
    EXPECT_EQ(d.RecNo(), 3u);
    // The record itself written, its end mark not: still a failure.
    CurrentFaults().shortWrites = true;
    EXPECT_FALSE(d.WriteCurrent(false, false));
    EXPECT_EQ(d.RecordCount(), 2u);
    CurrentFaults().writesLeft = -1;
    EXPECT_TRUE(d.WriteCurrent(false, false));
    EXPECT_EQ(d.RecordCount(), 3u);
    EXPECT_EQ(d.RecNo(), 4u);
}

TEST(Records, ByteAfterTheLastRecordReadsAsALiveRecord) {
    TempFolder t;
    MakeTable(t / "t", 1);
    Spit(t / "t.dbf", Slurp(t / "t.dbf").substr(0, 65 + 4 + 1));
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "t", "r", okOnce, true, true));
    d.SetDeleted(true);  // only the buffer
    d.Next(true);        // record 2 is the 1A byte and nothing more
    EXPECT_FALSE(d.IsDeleted());
    EXPECT_EQ(d.GetBuffer()[0], ' ');
    EXPECT_EQ(Current(d), "r1 ");  // the rest keeps the bytes read before
    ar_buf target(5, '#');
    EXPECT_FALSE(d.ReadRecord(target, true));
    EXPECT_EQ(std::string(target.begin(), target.end()), " ####");
}

TEST(Cache, ReadsAlignedBlocksAndKeepsThem) {
    TempFolder t;
    MakeTable(t / "t", 25);
    UsingFiles<ReadCountingFile> counting;
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "t", "rw", okOnce, true, true));
    d.CacheSize = 10;
    ReadCountingFile::Reads() = 0;
    d.GoTo(15);
    EXPECT_EQ(ReadCountingFile::Reads(), 1);  // records 11 to 20 in one read
    EXPECT_EQ(Current(d), "r15");
    for (int i = 16; i <= 20; ++i) {
        d.Next(true);
        EXPECT_EQ(Current(d), "r" + std::to_string(i));
    }
    EXPECT_EQ(ReadCountingFile::Reads(), 1);
    d.GoTo(11);
    EXPECT_EQ(ReadCountingFile::Reads(), 1);
    // A write updates the cached copy as well as the file.
    d.SetFieldByName("A", Variant::FromString("new"));
    ASSERT_TRUE(d.WriteCurrent(true, false));
    d.GoTo(12);
    d.GoTo(11);
    EXPECT_EQ(Current(d), "new");
    // The last block reaches past the end: zeros there.
    d.GoTo(25);
    EXPECT_EQ(Current(d), "r25");
    d.Next(true);
    d.Next(true);
    EXPECT_EQ(d.GetBuffer()[1], 0);
    // Appending through the cache.
    d.Append(true);
    d.SetFieldByName("A", Variant::FromString("r26"));
    ASSERT_TRUE(d.WriteCurrent(true, false));
    d.GoTo(26);
    EXPECT_EQ(Current(d), "r26");
    ASSERT_TRUE(d.Close());
    EXPECT_EQ(Slurp(t / "t.dbf").substr(65 + 25 * 4), " r26\x1A");
}

// Without the cache, one read of the file serves the records after it, and
// whatever this object writes is read back from the file.
TEST(Cache, WithoutItRecordsComeThroughAReadAheadWindow) {
    TempFolder t;
    MakeTable(t / "t", 25);
    UsingFiles<ReadCountingFile> counting;
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "t", "rw", okOnce, true, true));
    ReadCountingFile::Reads() = 0;
    d.First(true);
    EXPECT_EQ(Current(d), "r1 ");
    for (int i = 2; i <= 25; ++i) {
        d.Next(true);
        std::string want = "r" + std::to_string(i);
        want.resize(3, ' ');
        EXPECT_EQ(Current(d), want);
    }
    // The read that opening made for the first record serves them all.
    EXPECT_EQ(ReadCountingFile::Reads(), 0);
    d.GoTo(3);
    d.SetFieldByName("A", Variant::FromString("new"));
    ASSERT_TRUE(d.WriteCurrent(true, false));
    d.GoTo(4);
    EXPECT_EQ(Current(d), "r4 ");
    d.GoTo(3);
    EXPECT_EQ(Current(d), "new");
    // An appended record is read from the file, not from the window.
    d.Append(true);
    d.SetFieldByName("A", Variant::FromString("r26"));
    ASSERT_TRUE(d.WriteCurrent(true, false));
    d.GoTo(25);
    d.Next(true);
    EXPECT_EQ(Current(d), "r26");
    d.Next(true);
    EXPECT_FALSE(d.ReadCurrent(true, false));  // past the end, as read record by record
}

TEST(Journal, RecordLinesExact) {
    TempFolder t;
    MakeTable(t / "t", 3);
    Spit(t / "t.log", "");
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "t", "rw", okOnce, true, true));
    d.GoTo(2);
    d.SetDeleted(true);
    ASSERT_TRUE(d.WriteCurrent(true, false));
    d.SetDeleted(true);
    d.ReadCurrent(true, false);  // drops the pending line
    ASSERT_TRUE(d.WriteCurrent(true, false));  // nothing pending: no line
    d.SetDeleted(false);
    d.SetFieldByName("a", Variant::FromString(" xy "));
    ASSERT_TRUE(d.WriteCurrent(true, false));
    d.Append(true);
    ASSERT_TRUE(d.WriteCurrent(true, false));
    d.Close();
    std::vector<std::string> expected = {
        " 2|||Del",
        " 2|||Write Data",
        " 2|||ReDel",
        " 2|||Edit A{[xy]} => {[r2]}",
        " 2|||Write Data",
        " 4|||Insert",
        " 4|||Write Data",
    };
    EXPECT_EQ(JournalLines(t / "t.log"), expected);
}

TEST(Journal, NeverCreatedByOpenAndOnlyForWritableTables) {
    TempFolder t;
    MakeTable(t / "t", 1);
    {
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "t", "rw", okOnce, true, true));
        d.SetDeleted(true);
        ASSERT_TRUE(d.WriteCurrent(true, false));
    }
    EXPECT_FALSE(fs::exists(t / "t.log"));
    Spit(t / "t.log", "");
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "t", "r", okOnce, true, true));
    d.SetDeleted(true);
    d.Close();
    EXPECT_EQ(Slurp(t / "t.log"), "");
}

TEST(Journal, UnwritableJournalRaises) {
    TempFolder t;
    MakeTable(t / "t", 1);
    Spit(t / "t.log", "");
    ::chmod((t / "t.log").c_str(), 0444);  // exists, cannot be appended to
    TDBF_Data d;
    EXPECT_THROW(d.Open(t / "t", "rw", okOnce, true, true), EInOutError);
    EXPECT_FALSE(d.IsOpen());
}

// Headers whose counts do not fit their fields used to be read past the
// record buffer.
TEST(Damaged, TablesWhoseHeaderDoesNotFitAreRefused) {
    TempFolder t;
    CreateBase(t / "t", MakeFields({{"NAME", 'C', 20, 0}, {"SUM", 'N', 10, 2}}), false);
    const std::string good = Slurp(t / "t.dbf");
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    std::string shortRecord = good;
    shortRecord[10] = 20;  // record length 20 for 31 bytes of fields
    std::string shortHeader = good;
    shortHeader[8] = 40;  // records would overlap the descriptors
    std::string many = good.substr(0, 32);
    for (int i = 0; i < 256; ++i) many += good.substr(32, 32);
    many[8] = (32 * 257 + 1) & 0xFF;  // a header length that holds them
    many[9] = (32 * 257 + 1) >> 8;
    many[10] = static_cast<char>(0xFF);
    many[11] = static_cast<char>(0xFF);
    Case cases[] = {
        {"truncated header", good.substr(0, 20), "header is incomplete"},
        {"record length", shortRecord, "record length 20"},
        {"header length", shortHeader, "header length 40"},
        {"256 descriptors", many, "more than 255"},
        {"zero record length", good.substr(0, 10) + Bytes({0, 0}) + good.substr(12, 20), "record length"},
    };
    for (const Case& c : cases) {
        Spit(t / "t.dbf", c.bytes);
        TDBF_Data d;
        EXPECT_FALSE(d.Open(t / "t", "rw", okOnce, true, true)) << c.what;
        EXPECT_FALSE(d.IsOpen()) << c.what;
        EXPECT_NE(d.ErrorText().find(c.reason), std::string::npos) << c.what << ": " << d.ErrorText();
        d.Close();
        EXPECT_EQ(Slurp(t / "t.dbf"), c.bytes) << c.what;  // nothing written back
    }
}

TEST(Damaged, TruncatedDescriptorsAndRecords) {
    TempFolder t;
    MakeTable(t / "t", 3);
    std::string good = Slurp(t / "t.dbf");
    // Descriptors cut in the middle: the list ends at the last whole one.
    CreateBase(t / "two", MakeFields({{"A", 'C', 3, 0}, {"B", 'C', 3, 0}}), false);
    std::string two = Slurp(t / "two.dbf");
    Spit(t / "two.dbf", two.substr(0, 32 + 32 + 10));
    TDBF_Data d2;
    ASSERT_TRUE(d2.Open(t / "two", "r", okOnce, true, true));
    EXPECT_EQ(d2.FieldCount(), 1);

    // Records missing at the end: the partial one does not count, and reads
    // there report it and keep the buffer.
    Spit(t / "t.dbf", good.substr(0, 65 + 4 + 4 + 2));
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "t", "r", okOnce, true, true));
    EXPECT_EQ(d.RecordCount(), 2u);
    d.Next(false);
    EXPECT_TRUE(d.ReadCurrent(true, false));
    d.Next(false);
    EXPECT_FALSE(d.ReadCurrent(true, false));  // " r" of " r3 " arrives
    EXPECT_EQ(Current(d), "r2 ");
    d.Next(false);
    EXPECT_FALSE(d.ReadCurrent(true, false));
    EXPECT_EQ(Current(d), "r2 ");
}

// Descriptors that end with another byte than 0D, or with none, used to be
// read on into the records: the header's length ends them as well, after
// the last whole descriptor before it.
TEST(Damaged, DescriptorsEndAtTheHeaderLength) {
    TempFolder t;
    MakeTable(t / "t", 2);
    const std::string good = Slurp(t / "t.dbf");  // header length 65, 0D at 64
    std::string newline = good;
    newline[64] = '\n';
    std::string none = good.substr(0, 64) + good.substr(65);
    none[8] = 64;
    std::string both = good.substr(0, 64) + "\n" + good.substr(64);
    both[8] = 66;
    for (const std::string& bytes : {newline, none, both}) {
        Spit(t / "t.dbf", bytes);
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "t", "r", okOnce, true, true)) << d.ErrorText();
        EXPECT_EQ(d.FieldCount(), 1);
        EXPECT_EQ(d.RecordCount(), 2u);
        EXPECT_EQ(Current(d), "r1 ");
        d.Next(true);
        EXPECT_EQ(Current(d), "r2 ");
    }
}

// A header counting more records than the file holds used to give the last
// record again and again, and a count of FFFFFFFF a walk without end.
TEST(Damaged, RecordCountsBeyondTheFile) {
    TempFolder t;
    MakeTable(t / "t", 14);
    const std::string good = Slurp(t / "t.dbf");
    auto withCount = [&](uint32_t n, size_t cut = 0) {
        std::string s = good.substr(0, good.size() - cut);
        for (int i = 0; i < 4; ++i) s[4 + i] = static_cast<char>(n >> (8 * i));
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t records;
        bool reported;
    } cases[] = {
        {"correct", good, 14, false},
        {"count 20", withCount(20), 14, true},
        {"count FFFFFFFF", withCount(0xFFFFFFFF), 14, true},
        {"partial last record", withCount(14, 3), 13, true},
        {"no end mark", withCount(14, 1), 14, false},
        {"smaller count kept", withCount(10), 10, false},
        {"no records at all", withCount(5, good.size() - 65), 0, true},
    };
    for (const Case& c : cases) {
        Spit(t / "t.dbf", c.bytes);
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "t", "r", okOnce, true, true)) << c.what;
        EXPECT_EQ(d.RecordCount(), c.records) << c.what;
        EXPECT_EQ(d.ErrorText().find("header counts") != std::string::npos, c.reported)
            << c.what << ": " << d.ErrorText();
        std::vector<std::string> seen;
        for (d.First(true); !d.Eof() && seen.size() < 100; d.Next(true)) seen.push_back(Current(d));
        std::vector<std::string> expected;
        for (uint32_t i = 1; i <= c.records; ++i) expected.push_back("r" + std::to_string(i) + (i < 10 ? " " : ""));
        EXPECT_EQ(seen, expected) << c.what;
        d.Close();
        EXPECT_EQ(Slurp(t / "t.dbf"), c.bytes) << c.what;  // read-only: nothing written
    }

    // Opened for writing, a record appended follows the last one the file
    // holds, and the header then counts what the file holds.
    Spit(t / "t.dbf", withCount(0xFFFFFFFF));
    {
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "t", "rw", okOnce, true, true));
        d.Append(true);
        d.SetFieldByName("A", Variant::FromString("new"));
        ASSERT_TRUE(d.WriteCurrent(true, false));
        ASSERT_TRUE(d.Close());
    }
    EXPECT_EQ(HeaderCount(t / "t.dbf"), 15u);
    EXPECT_EQ(Slurp(t / "t.dbf").substr(65 + 14 * 4), " new" + Bytes({0x1A}));
    // A correct table opened for writing and closed stays as it was.
    Spit(t / "t.dbf", good);
    {
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "t", "rw", okOnce, true, true));
        EXPECT_EQ(d.ErrorText(), "");
        ASSERT_TRUE(d.Close());
    }
    EXPECT_EQ(Slurp(t / "t.dbf").substr(4), good.substr(4));
}

TEST(Open, NamesResolveWithoutLetterCase) {
    TempFolder t;
    DBFLogFlag = false;
    fs::create_directory(t / "Data");
    CreateBase(t / "Data/SPRPR", MakeFields({{"M", 'M', 0, 0}}), false);
    fs::rename(t / "Data/SPRPR.dbf", t / "Data/SPRPR.DBF");
    fs::rename(t / "Data/SPRPR.dbt", t / "Data/SPRPR.DBT");
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t.Path() + "\\data\\sprpr", "rw", okOnce, true, true));
    EXPECT_TRUE(d.HasMemoFile());
    d.Append(true);
    d.SetFieldByName("M", Variant::FromString("x"));
    ASSERT_TRUE(d.WriteCurrent(true, false));
    d.Close();
    EXPECT_EQ(Slurp(t / "Data/SPRPR.DBT").substr(512, 2), "x\x1A");
}
