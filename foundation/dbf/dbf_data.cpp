#include "foundation/dbf/dbf_data.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "foundation/dbf/dbf_bytes.h"
#include "foundation/dbf/dbf_swap.h"
#include "foundation/dbf/dbf_tables.h"
#include "platform/console/stop_signals.h"
#include "platform/files/os_path.h"
#include "platform/locale/case_tables.h"
#include "platform/locale/number_text.h"

uint8_t DefaultStrType = 1;
bool DBFLogFlag = true;
void (*TableNotice)(const std::string& Text) = nullptr;

namespace {

using Clock = std::chrono::steady_clock;

// Pause between attempts of the waiting open kinds.
constexpr std::chrono::milliseconds kAttemptPause{10};
// How long open kind 1 waits before it says what it waits for.
constexpr std::chrono::seconds kWaitNotice{1};

void Notice(const std::string& text) {
    if (TableNotice) TableNotice(text);
}

}  // namespace

bool ModeWrites(const std::string& Mode) {
    const std::string mode = platform::LowerLatin(Mode);
    return mode == "rw" || mode == "wr" || mode == "w";
}

std::string JournalTime() {
    // Whole seconds, so a line made at midnight carries the date alone.
    double now = platform::Now();
    double day = std::trunc(now);
    double secs = std::floor(std::llround((now - day) * 86400000.0) / 1000.0);
    return platform::DateTimeToText(day + secs / 86400.0);
}

std::string JournalRecordLine(uint32_t n, const std::string& word) {
    return JournalTime() + " " + std::to_string(n) + "|||" + word + "\r\n";
}

TDBF_Data::TDBF_Data() : DbfFile(NewFileHandle()), DbtFile(NewFileHandle()) { Init(); }

std::unique_ptr<TDBF_Data> TDBF_Data::CreateOpen(const std::string& Base, const std::string& Mode,
                                                 int OpenKind, bool AllocBuffer, bool ReadFields) {
    auto t = std::make_unique<TDBF_Data>();
    t->Open(Base, Mode, OpenKind, AllocBuffer, ReadFields);
    return t;
}

TDBF_Data::~TDBF_Data() {
    try {
        if (IsOpen()) Close();
    } catch (...) {
        // the journal may fail to close; the table's header is written first
    }
}

void TDBF_Data::Init() {
    Buffer.clear();
    StrType = DefaultStrType;
    Reset();
    Timeout = 0;
    Retries = 0;
    Log.reset();
}

void TDBF_Data::Reset() {
    ClearFields(Fields);
    UpperNames.clear();
    CachedName.clear();
    CachedIndex = NoField;
    DbfFile->Close();
    DbtFile->Close();
    FilePos = -1;
    Cache.clear();
    DropWindow();
    MemoUndoRec = 0;
}

bool TDBF_Data::IsOpen() const { return DbfFile->IsOpen(); }

bool TDBF_Data::HasMemoFile() const { return DbtFile->IsOpen(); }

uint32_t TDBF_Data::RecordCount() const { return Get32(&Header[4]); }

uint16_t TDBF_Data::HeaderLength() const { return Get16(&Header[8]); }

uint16_t TDBF_Data::RecordLength() const { return Get16(&Header[10]); }

void TDBF_Data::SetRecordCount(uint32_t n) { Put32(n, &Header[4]); }

void TDBF_Data::SetFields(const TDBF_Fields& f) {
    Fields = f;
    RebuildUpperNames();
}

void TDBF_Data::RebuildUpperNames() {
    UpperNames.clear();
    for (const TDBF_Field& f : Fields.Items) UpperNames.push_back(platform::Upper1251(f.Name));
    DistinctNames = true;
    for (size_t i = 0; i < UpperNames.size() && DistinctNames; ++i)
        for (size_t j = i + 1; j < UpperNames.size(); ++j)
            if (UpperNames[i] == UpperNames[j]) DistinctNames = false;
    CachedName.clear();
    CachedIndex = NoField;
}

bool TDBF_Data::IsDeleted() const { return !Buffer.empty() && Buffer[0] == DeletedMark; }

bool TDBF_Data::Refuse(const std::string& why) {
    LastError = why;
    Refused = true;
    Reset();
    Log.reset();
    Writable = false;
    // A refused table reads as empty: no record count, lengths or buffer
    // are kept from the header it was refused for.
    Header.fill(0);
    Buffer.clear();
    CurRec = 0;
    return false;
}

bool TDBF_Data::OpenWithKind(const std::string& path, int access, int kind) {
    auto attempt = [&] { return DbfFile->Open(path, access); };
    // A stop signal ends the retries: the run is to end, not to wait.
    auto pause = [](Clock::duration d) {
        return platform::PauseUnlessStopped(std::chrono::ceil<std::chrono::milliseconds>(d));
    };
    switch (kind) {
        case okWait:
            return WaitForOtherProcess(path, access);
        case okTimeout: {
            const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(Timeout);
            for (;;) {
                if (attempt()) return true;
                Clock::time_point now = Clock::now();
                if (now >= deadline) return false;
                if (!pause(std::min<Clock::duration>(kAttemptPause, deadline - now))) return false;
            }
        }
        case okRetries:
            for (uint32_t i = 0;; ++i) {
                if (attempt()) return true;
                if (i >= Retries) return false;
                if (!pause(kAttemptPause)) return false;
            }
        case okDelayed:
            for (uint32_t i = 0; i < Retries; ++i) {
                if (!pause(std::chrono::milliseconds(Timeout))) return false;
                if (attempt()) return true;
            }
            return false;
        default:
            return attempt();
    }
}

// Only another process's hold passes: it ends when that process closes
// the table or dies. Every other failure would repeat for ever.
bool TDBF_Data::WaitForOtherProcess(const std::string& path, int access) {
    const Clock::time_point start = Clock::now();
    bool told = false;
    for (;;) {
        if (DbfFile->Open(path, access)) return true;
        if (errno != EWOULDBLOCK) return false;
        if (!told && Clock::now() - start >= kWaitNotice) {
            told = true;
            Notice("Waiting for the table " + path + ": another process has it open");
        }
        if (!platform::PauseUnlessStopped(kAttemptPause)) {
            errno = EINTR;
            return false;
        }
    }
}

bool TDBF_Data::Open(const std::string& Base, const std::string& Mode, int OpenKind,
                     bool AllocBuffer, bool ReadFields) {
    if (IsOpen()) Close();
    Reset();
    Log.reset();
    Buffer.clear();
    Header.fill(0);
    CurRec = 0;
    Writable = false;
    LastError.clear();
    Refused = false;
    const std::string dbf = Base + ".dbf";
    if (!IsTableName(Base)) {
        LastError = "A path with a NUL byte names no table: " + ShownPath(dbf);
        return false;
    }
    RecoverSwap(Base);
    if (!TFileHandle::FileExists(dbf)) {
        LastError = "Table file " + dbf + " does not exist";
        return false;
    }
    // "w" alone would open the file write-only, and the header could not be
    // read back; such a table is opened for reading and writing.
    int access = ModeWrites(Mode) ? fmReadWrite : fmRead;
    Writable = access != fmRead;

    const std::string journal = (JournalBase.empty() ? Base : JournalBase) + ".log";
    if (Writable && TFileHandle::FileExists(journal)) {
        Log = std::make_unique<TLog>();
        if (!Log->File.Open(platform::OsPath(journal), false)) {
            Log.reset();
            Writable = false;
            throw EInOutError("Cannot open the journal " + journal + " for appending");
        }
    }

    bool opened = OpenWithKind(dbf, access, OpenKind);
    int why = errno;
    // A rebuild that held the table while this open waited and then died
    // may have left its swap half done: it is ended, and the table opened
    // again, before the table is used. The swap of a rebuild still alive
    // is left to it; its new files are in place once the table is free.
    if (opened && TFileHandle::FileExists(Base + ".swap")) {
        DbfFile->Close();
        RecoverSwap(Base);
        opened = OpenWithKind(dbf, access, OpenKind);
        why = errno;
    }
    if (!opened) {
        const std::string cannot = "Table file " + dbf + " cannot be opened: ";
        if (const int signal = platform::StopSignal())
            LastError = "Table file " + dbf + " was not opened: " + platform::StopSignalText(signal);
        else if (why == EDEADLK)
            LastError = cannot + "it is in use by this run, which has it open already";
        else if (why == EWOULDBLOCK)
            LastError = cannot + "it is in use by another process";
        else if (why == EACCES && Writable)
            LastError = cannot + "it is read-only, or this user may not write it";
        else
            LastError = cannot + std::strerror(why ? why : EIO);
        if (why == EDEADLK) Notice("Warning: " + LastError);
        Writable = false;
        return false;
    }
    const std::string dbt = Base + ".dbt";
    if (TFileHandle::FileExists(dbt)) DbtFile->Open(dbt, access);

    FilePos = 0;
    if (ReadAt(0, Header.data(), 32) != 32)
        return Refuse("Table file " + dbf + " is damaged: its header is incomplete");
    Compact = (Header[0] & 0x7F) == 0x7F;
    if (const uint16_t cp = CodePage()) StrType = StrTypeFor(cp);

    if (ReadFields) {
        // The descriptors end at the byte 0D or at the header's length,
        // whichever comes first: some writers end them with another byte.
        TDBF_Descriptor d;
        for (int64_t pos = 32; pos + 32 <= HeaderLength(); pos += 32) {
            d.fill(0);
            int n = ReadAt(pos, d.data(), 32);
            if (n <= 0 || d[0] == 0x0D || n < 32) break;
            if (Fields.Count == MaxFields)
                return Refuse("Table file " + dbf + " is damaged: more than 255 field descriptors");
            AddFieldFromDescriptor(Fields, d, Compact);
        }
        // A header length that cuts the first descriptor leaves no field:
        // records written there would overwrite the descriptors.
        uint8_t first = 0x0D;
        if (Fields.Count == 0 && ReadAt(32, &first, 1) == 1 && first != 0x0D && first != 0x0A)
            return Refuse("Table file " + dbf + " is damaged: its header length " +
                          std::to_string(HeaderLength()) + " holds no whole field descriptor");
        // Tables of the version bytes 30 to 32 keep I, T, Y and B fields in
        // binary, which would read as texts of stray bytes.
        if (Header[0] >= 0x30 && Header[0] <= 0x32)
            for (const TDBF_Field& f : Fields.Items)
                if (f.Type == 'I' || f.Type == 'T' || f.Type == 'Y' || f.Type == 'B')
                    return Refuse("Table file " + dbf + " holds the binary field " + f.Name + " of type " +
                                  std::string(1, f.Type) + ", which is not read");
        uint32_t needed = RecordLengthOf(Fields, Compact);
        if (RecordLength() < needed)
            return Refuse("Table file " + dbf + " is damaged: its record length " +
                          std::to_string(RecordLength()) + " does not hold the fields (" +
                          std::to_string(needed) + " bytes)");
        RebuildUpperNames();
    }
    if (RecordLength() == 0) return Refuse("Table file " + dbf + " is damaged: its record length is 0");

    // A header that counts more records than the file holds would give
    // phantom records (or, counting 4 billion, a walk without end): only the
    // whole records after the header count. A smaller count is kept, as
    // after a table that was not closed.
    const int64_t size = DbfFile->Size();
    if (size >= 0) {
        const int64_t held = size > HeaderLength() ? (size - HeaderLength()) / RecordLength() : 0;
        if (RecordCount() > held) {
            LastError = "Table file " + dbf + " is damaged: its header counts " + std::to_string(RecordCount()) +
                        " records, the file holds " + std::to_string(held);
            SetRecordCount(static_cast<uint32_t>(held));
        }
    }

    SeekTo(HeaderLength());
    CurRec = 1;
    if (AllocBuffer) {
        Buffer.assign(RecordLength() + 1u, UndeletedMark);
        if (RecordCount() > 0) ReadRecord(Buffer, true);
    }
    return true;
}

bool TDBF_Data::Close() {
    bool ok = true;
    if (IsOpen() && Writable) {
        double today = platform::Today();
        int y, m, d;
        platform::DecodeDate(today, y, m, d);
        Header[1] = static_cast<uint8_t>(y % 100);
        Header[2] = static_cast<uint8_t>(m);
        Header[3] = static_cast<uint8_t>(d);
        ok = WriteAt(0, Header.data(), 32);
        if (!ok) {
            WriteFailed = true;
            LastError = "The header of " + DbfFile->FullName + " could not be written: " + std::strerror(errno);
        }
    }
    DbfFile->Close();
    DbtFile->Close();
    FilePos = -1;
    DropWindow();
    Log.reset();
    Buffer.clear();
    Buffer.shrink_to_fit();
    return ok;
}

int64_t TDBF_Data::RecordOffset(uint32_t recNo) const {
    return int64_t(HeaderLength()) + (int64_t(std::max<uint32_t>(recNo, 1)) - 1) * int64_t(RecordLength());
}

bool TDBF_Data::SeekTo(int64_t pos) {
    if (FilePos == pos) return true;
    FilePos = DbfFile->Seek64(pos, 0);
    if (FilePos == pos) return true;
    FilePos = -1;
    return false;
}

int TDBF_Data::ReadAt(int64_t pos, void* data, int count) {
    if (!SeekTo(pos)) return -1;
    int n = DbfFile->Read(data, count);
    FilePos = n >= 0 ? pos + n : -1;
    return n;
}

bool TDBF_Data::WriteAt(int64_t pos, const void* data, int count) {
    DropWindow();
    FilePos = -1;
    return DbfFile->WriteAllAt(pos, data, count);
}

// Cursor -------------------------------------------------------------------

void TDBF_Data::GoTo(uint32_t recNo) {
    if (recNo < 1 || recNo > RecordCount()) return;
    CurRec = recNo;
    if (!Buffer.empty()) ReadRecord(Buffer, true);
}

void TDBF_Data::First(bool read) {
    CurRec = 1;
    if (read && !Buffer.empty()) ReadRecord(Buffer, true);
}

void TDBF_Data::Next(bool read) {
    if (uint64_t(CurRec) > uint64_t(RecordCount()) + 1) return;
    ++CurRec;
    if (read && !Buffer.empty()) ReadRecord(Buffer, true);
}

void TDBF_Data::Prior(bool read) {
    if (CurRec < 2) return;
    --CurRec;
    if (read && !Buffer.empty()) ReadRecord(Buffer, true);
}

void TDBF_Data::Last(bool read) {
    if (CurRec >= RecordCount() || RecordCount() == 0) return;
    CurRec = RecordCount();
    if (read && !Buffer.empty()) ReadRecord(Buffer, true);
}

void TDBF_Data::Append(bool initBuffer) {
    if (!Writable) return;
    CurRec = RecordCount() + 1;
    AddPending(CurRec, "Insert");
    if (initBuffer && !Buffer.empty()) InitBlankRecord();
}

// Records ------------------------------------------------------------------

TDBF_CacheBlock& TDBF_Data::CachedBlock(uint32_t recIndex) {
    // Blocks read with another block size stay valid for their records
    // only under that size: a changed size starts the cache afresh.
    if (CacheBlockSize != CacheSize) {
        Cache.clear();
        CacheBlockSize = CacheSize;
    }
    const uint32_t len = RecordLength();
    const uint32_t number = recIndex / CacheSize;
    if (number >= Cache.size()) Cache.resize(size_t(number) + 1);
    std::unique_ptr<TDBF_CacheBlock>& slot = Cache[number];
    if (!slot) {
        const uint32_t first = number * CacheSize;
        const int64_t total = int64_t(CacheSize) * len;
        auto block = std::make_unique<TDBF_CacheBlock>();
        block->Data.assign(static_cast<size_t>(total), 0);
        int64_t got = 0;
        const int64_t start = RecordOffset(first + 1);
        while (got < total) {
            int chunk = static_cast<int>(std::min<int64_t>(total - got, 1 << 30));
            int n = ReadAt(start + got, block->Data.data() + got, chunk);
            if (n <= 0) break;
            got += n;
        }
        block->InFile.resize(CacheSize);
        for (uint32_t i = 0; i < CacheSize; ++i) block->InFile[i] = int64_t(i + 1) * len <= got;
        slot = std::move(block);
    }
    return *slot;
}

int TDBF_Data::ReadAhead(int64_t pos, uint8_t* data, int count) {
    if (WindowPos >= 0 && pos >= WindowPos && pos + count <= WindowPos + int64_t(Window.size())) {
        std::memcpy(data, Window.data() + (pos - WindowPos), static_cast<size_t>(count));
        return count;
    }
    constexpr int kWindow = 64 * 1024;
    const int want = std::max(count, kWindow);
    Window.resize(static_cast<size_t>(want));
    const int n = ReadAt(pos, Window.data(), want);
    if (n <= 0) {
        DropWindow();
        return n;
    }
    Window.resize(static_cast<size_t>(n));
    WindowPos = pos;
    const int m = std::min(n, count);
    std::memcpy(data, Window.data(), static_cast<size_t>(m));
    return m;
}

bool TDBF_Data::ReadRecord(ar_buf& target, bool stay) {
    const uint16_t len = RecordLength();
    if (target.size() < len) target.resize(len, UndeletedMark);
    bool whole = false;
    if (IsOpen() && len > 0) {
        if (CacheSize > 0) {
            const uint32_t index = std::max<uint32_t>(CurRec, 1) - 1;
            const TDBF_CacheBlock& block = CachedBlock(index);
            const uint32_t at = index % CacheSize;
            std::memcpy(target.data(), block.Data.data() + size_t(at) * len, len);
            whole = block.InFile[at];
        } else {
            int n = ReadAhead(RecordOffset(CurRec), target.data(), len);
            if (n > 0 && target[0] == 0x1A) target[0] = UndeletedMark;
            whole = n == len;
        }
    }
    if (!stay) ++CurRec;
    if (Log) Log->PendingText.clear();
    return whole;
}

bool TDBF_Data::WriteRecord(const ar_buf& source, bool stay) {
    WriteFailed = false;
    if (!Writable) return false;
    const uint16_t len = RecordLength();
    if (!IsOpen() || source.size() < len) {
        LastError = IsOpen() ? "The record to write is shorter than the table's records" : "The table is not open";
        return false;
    }
    const uint32_t recNo = std::max<uint32_t>(CurRec, 1);
    const bool appending = recNo > RecordCount();
    if (!(appending ? AppendRecord(recNo, source.data()) : RewriteRecord(recNo, source.data()))) {
        // The memos written for a record that never came are taken back.
        if (appending) UndoMemos(recNo);
        WriteFailed = true;
        LastError = "Record " + std::to_string(recNo) + " of " + DbfFile->FullName + " could not be written: " +
                    LastError;
        return false;
    }
    if (appending) MemoUndoRec = 0;
    if (CacheSize > 0) {
        TDBF_CacheBlock& block = CachedBlock(recNo - 1);
        const uint32_t at = (recNo - 1) % CacheSize;
        std::memcpy(block.Data.data() + size_t(at) * len, source.data(), len);
        block.InFile[at] = true;
    }
    if (!stay) ++CurRec;
    if (Log && !Log->PendingText.empty()) {
        std::string lines = Log->PendingText + JournalRecordLine(recNo, "Write Data");
        Log->PendingText.clear();
        WriteJournal(lines);
    }
    return true;
}

// The record goes out with the end mark after it in one write, and the
// header's record count follows at once, so that a run killed at any moment
// leaves every record whose append returned counted. A failed write takes
// the file back to what it was: the records before, the count, the end mark.
bool TDBF_Data::AppendRecord(uint32_t recNo, const uint8_t* record) {
    const uint16_t len = RecordLength();
    const int64_t at = RecordOffset(recNo);
    Scratch.assign(record, record + len);
    Scratch.push_back(0x1A);
    uint8_t count[4];
    const uint32_t before = RecordCount();
    Put32(before + 1, count);
    if (WriteAt(at, Scratch.data(), len + 1) && WriteAt(4, count, 4)) {
        SetRecordCount(before + 1);
        return true;
    }
    const int err = errno;
    Put32(before, count);
    const uint8_t mark = 0x1A;
    WriteAt(4, count, 4);
    // The mark goes over the torn record's first byte before the cut, so
    // that a full disk need not give the mark a new block.
    DbfFile->Truncate(WriteAt(at, &mark, 1) ? at + 1 : at);
    LastError = std::strerror(err);
    return false;
}

// A record rewritten in place; when the write fails, the old bytes go back.
bool TDBF_Data::RewriteRecord(uint32_t recNo, const uint8_t* record) {
    const uint16_t len = RecordLength();
    const int64_t at = RecordOffset(recNo);
    Scratch.resize(len);
    const bool saved = ReadAt(at, Scratch.data(), len) == len;
    if (WriteAt(at, record, len)) return true;
    const int err = errno;
    if (saved) WriteAt(at, Scratch.data(), len);
    LastError = std::strerror(err);
    return false;
}

bool TDBF_Data::ReadCurrent(bool stay, bool blankIfDeleted) {
    if (Buffer.empty()) return false;
    bool ok = ReadRecord(Buffer, stay);
    if (blankIfDeleted && Buffer[0] == DeletedMark) InitBlankRecord();
    return ok;
}

bool TDBF_Data::WriteCurrent(bool stay, bool markDeleted) {
    WriteFailed = false;
    if (!Writable || Buffer.empty()) return false;
    if (markDeleted) Buffer[0] = DeletedMark;
    return WriteRecord(Buffer, stay);
}

void TDBF_Data::SetDeleted(bool deleted) {
    if (Buffer.empty()) return;
    Buffer[0] = deleted ? DeletedMark : UndeletedMark;
    AddPending(CurRec, deleted ? "Del" : "ReDel");
}

// Journal ------------------------------------------------------------------

void TDBF_Data::AddPending(uint32_t recNo, const std::string& word) {
    if (Log) Log->PendingText += JournalRecordLine(recNo, word);
}

void TDBF_Data::WriteJournal(const std::string& lines) {
    if (Log && !Log->File.Write(lines)) throw EInOutError("The journal of " + DbfFile->FullName + " could not be written");
}
