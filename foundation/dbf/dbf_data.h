// One open dBase table: its table and memo files, header and field list, a
// record buffer with a cursor, an optional record cache that reads aligned
// blocks of records and never evicts, the code-page mode of its text
// fields, and its journal (Base + ".log", used only when it exists).
//
// Without the cache, records are read through a read-ahead window: one
// large read serves the records that follow it, as long as this object
// writes nothing to the table file; a record that the window does not hold
// whole is read from the file again, so short reads at the end of the file
// come out as they would record by record.
//
// Failures of the table file are reported by status (a false result and
// ErrorText); values that cannot be converted raise EConvertError; the
// journal and the memo file raise EInOutError.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/dbf/dbf_errors.h"
#include "foundation/dbf/dbf_fields.h"
#include "foundation/fileio/file_handle.h"
#include "platform/files/file_ops.h"
#include "platform/variant/variant.h"

using ar_buf = std::vector<uint8_t>;

// Code-page mode every new table object starts with: 1, texts in the file
// in code page 866.
extern uint8_t DefaultStrType;
// Whether creating a table starts its journal.
extern bool DBFLogFlag;
// Where the table layer tells what a run goes on without: an open of kind
// 1 that has waited a second for a table another process holds, an open
// that fails because this process holds the table itself. None by default.
extern void (*TableNotice)(const std::string& Text);

// Whether a mode text opens a table for writing ("rw", "wr" or "w", any
// case).
bool ModeWrites(const std::string& Mode);

constexpr uint8_t UndeletedMark = 0x20;
constexpr uint8_t DeletedMark = 0x2A;

// One aligned block of the record cache: CacheSize records read in one go.
struct TDBF_CacheBlock {
    ar_buf Data;                // the records' bytes as in the file
    std::vector<bool> InFile;   // each record lay whole inside the file when read
};

// The journal of a table open for writing: the appending file and the
// lines of the current record that wait for the record to be written.
struct TLog {
    platform::AppendFile File;
    std::string PendingText;
};

// Open kinds: how often the table file is tried.
enum : int {
    okOnce = 0,      // one attempt
    okWait = 1,      // until it opens, while another process holds it
    okTimeout = 2,   // until it opens or Timeout ms have passed
    okRetries = 3,   // Retries + 1 attempts
    okDelayed = 4,   // Retries attempts, each after a pause of Timeout ms
};

class TDBF_Data {
public:
    // Code-page mode of text fields: 0 none, 1 file 866 / program 1251,
    // 2 file 1251 / program 866.
    uint8_t StrType = 1;
    uint32_t Timeout = 0;    // milliseconds, open kinds 2 and 4
    uint32_t Retries = 0;    // attempts, open kinds 3 and 4
    uint16_t CacheSize = 0;  // records per cache block; 0 = no cache

    TDBF_Data();  // a closed table object
    // A table object with Open already called; returned whether or not the
    // open succeeded.
    static std::unique_ptr<TDBF_Data> CreateOpen(const std::string& Base, const std::string& Mode,
                                                 int OpenKind, bool AllocBuffer, bool ReadFields);
    TDBF_Data(const TDBF_Data&) = delete;
    TDBF_Data& operator=(const TDBF_Data&) = delete;
    // Closes the table; a table open for writing gets its header written.
    ~TDBF_Data();

    void Init();
    void Reset();
    // Opens Base + ".dbf". Mode "rw" or "wr" (any case) reads and writes,
    // "w" writes (the file is still opened for reading too), anything else
    // reads only. Open kind 1 waits without end while another process
    // holds the table (a stop signal ends the wait); it fails at once for
    // what no wait mends: the table held by this process (told through
    // TableNotice), a file it may not open, a missing or damaged file.
    bool Open(const std::string& Base, const std::string& Mode, int OpenKind, bool AllocBuffer,
              bool ReadFields);
    // Writes the header with today's date when writable, then closes both
    // files and the journal and releases the buffer. False when the header
    // could not be written.
    bool Close();

    bool IsOpen() const;
    bool HasMemoFile() const;
    uint8_t FieldCount() const { return Fields.Count; }
    uint32_t RecNo() const { return CurRec; }
    bool Eof() const { return RecordCount() < CurRec; }
    uint32_t RecordCount() const;
    uint16_t HeaderLength() const;
    uint16_t RecordLength() const;
    // The code page the header's language-driver byte names: 866 (26 or
    // 65), 1251 (C9), or 0 for any other byte. Open reads and writes the
    // text fields of a table that names one in that code page.
    uint16_t CodePage() const;
    std::array<uint8_t, 32> GetHeader() const { return Header; }
    TDBF_Fields GetFields() const { return Fields; }
    // The field list the table is created from (CreateTable).
    void SetFields(const TDBF_Fields& F);
    bool IsDeleted() const;
    bool IsWritable() const { return Writable; }
    bool IsCompact() const { return Compact; }
    const ar_buf& GetBuffer() const { return Buffer; }
    // Why the last open or record write failed; after an open that
    // succeeded, why the header's record count was not taken.
    const std::string& ErrorText() const { return LastError; }
    // Whether the last open found the table file and refused its header.
    bool HeaderRefused() const { return Refused; }
    // Whether the last record write, or the header write of Close, failed
    // in the file (ErrorText then names the file and the reason), as
    // against a write to a table not open for writing.
    bool LastWriteFailed() const { return WriteFailed; }

    // Cursor. Moves that read do so staying on the record.
    void GoTo(uint32_t RecNo);
    void First(bool Read);
    void Next(bool Read);
    void Prior(bool Read);
    void Last(bool Read);
    void Append(bool InitBuffer);

    // Reads record CurRec into Target; true when the whole record came
    // from the file (past its end Target keeps the bytes that did not
    // arrive).
    bool ReadRecord(ar_buf& Target, bool Stay);
    // Writes Source as record CurRec; an appended record is counted in the
    // file's header at once. False when the table is not writable or the
    // write failed; the file, the record count and the cursor then stay.
    bool WriteRecord(const ar_buf& Source, bool Stay);
    bool ReadCurrent(bool Stay, bool BlankIfDeleted);
    bool WriteCurrent(bool Stay, bool MarkDeleted);
    void SetDeleted(bool Deleted);

    // Field values.
    void SetFieldByName(const std::string& Name, const platform::Variant& V);
    platform::Variant GetFieldByName(const std::string& Name);
    void SetFieldByIndex(uint8_t Index, const platform::Variant& V);
    platform::Variant GetFieldByIndex(uint8_t Index);
    // A text key names a field; any other key is a field index modulo 256.
    void SetField(const platform::Variant& Key, const platform::Variant& V);
    platform::Variant GetField(const platform::Variant& Key);
    uint8_t FieldIndex(const std::string& Name) const;
    std::string FieldName(uint8_t Index) const;
    void SetFieldValue(const platform::Variant& V, const TDBF_Field& Field);
    platform::Variant GetFieldValue(const TDBF_Field& Field);
    platform::Variant FieldTextToVariant(const std::string& Text, char Type) const;
    void InitBlankRecord();
    void ClearBuffer(bool Fill);

    // Field To of the buffer := field From of Source's current record. A
    // memo becomes a new memo of this table, never written over the one the
    // buffer still names; a memo field that holds no memo gives none.
    void CopyFieldFrom(TDBF_Data& Source, uint8_t From, const std::string& To);

    // Memo texts, in the file's code page.
    std::string ReadMemo(uint32_t Block);
    uint32_t WriteMemo(uint32_t Block, const std::string& Text);

    // Creates the table Name from this object's field list.
    void CreateTable(const std::string& Name, bool Compact, uint8_t LanguageDriver = 0);

private:
    friend int32_t MemoPack(const std::string& Base);
    friend class TableSwap;

    std::string CachedName;
    uint8_t CachedIndex = NoField;
    TDBF_Fields Fields;
    std::vector<std::string> UpperNames;  // field names upper-cased, for lookups
    bool DistinctNames = true;            // no two names equal when upper-cased
    bool Writable = false;
    bool Compact = false;
    uint32_t CurRec = 0;
    std::unique_ptr<TFileHandle> DbfFile;
    std::unique_ptr<TFileHandle> DbtFile;
    std::array<uint8_t, 32> Header{};
    ar_buf Buffer;
    std::vector<std::unique_ptr<TDBF_CacheBlock>> Cache;  // by block number
    uint16_t CacheBlockSize = 0;                          // CacheSize when the blocks were read
    ar_buf Window;            // bytes of the table file read ahead
    int64_t WindowPos = -1;   // the file position of Window[0]; -1 none
    std::unique_ptr<TLog> Log;
    std::string LastError;
    bool WriteFailed = false;
    bool Refused = false;
    std::string JournalBase;  // journal of another table (whole-table operations)
    int64_t FilePos = -1;     // the table file's position when known
    ar_buf Scratch;           // an appended record with its end mark, a rewritten record's old bytes
    // The memo file as it was before the first memo of the record being
    // appended (record MemoUndoRec, 0 none): its size and last block.
    uint32_t MemoUndoRec = 0;
    int64_t MemoUndoSize = -1;
    uint32_t MemoUndoLast = 0;

    // False with errno telling why the last attempt failed.
    bool OpenWithKind(const std::string& Path, int Access, int OpenKind);
    bool WaitForOtherProcess(const std::string& Path, int Access);
    bool Refuse(const std::string& Why);
    int64_t RecordOffset(uint32_t RecNo) const;
    bool SeekTo(int64_t Pos);
    int ReadAt(int64_t Pos, void* Data, int Count);
    bool WriteAt(int64_t Pos, const void* Data, int Count);
    bool AppendRecord(uint32_t RecNo, const uint8_t* Record);
    bool RewriteRecord(uint32_t RecNo, const uint8_t* Record);
    void SetRecordCount(uint32_t N);
    // The cache block that holds record RecIndex (0-based), at RecIndex %
    // CacheSize in it; read when missing.
    TDBF_CacheBlock& CachedBlock(uint32_t RecIndex);
    // ReadAt through the read-ahead window.
    int ReadAhead(int64_t Pos, uint8_t* Data, int Count);
    void DropWindow() {
        Window.clear();
        WindowPos = -1;
    }
    void AddPending(uint32_t RecNo, const std::string& Word);
    void WriteJournal(const std::string& Lines);
    uint8_t LookupField(const std::string& Name);
    // Whether a field holds memo blocks (M; B too in a compact table), and
    // whether the buffer names a memo in it.
    bool IsMemoField(const TDBF_Field& Field) const;
    bool HoldsMemo(const TDBF_Field& Field) const;
    void RebuildUpperNames();

    void SetStandardValue(const platform::Variant& V, const TDBF_Field& Field);
    void SetCompactValue(const platform::Variant& V, const TDBF_Field& Field);
    platform::Variant GetStandardValue(const TDBF_Field& Field);
    platform::Variant GetCompactValue(const TDBF_Field& Field);
    std::string ToFile(const std::string& S) const;
    std::string ToProgram(const std::string& S) const;

    uint32_t MemoLastBlock();
    // The writes of one memo: End is the memo file's size (-1 unknown),
    // taken once and kept up to date by every write.
    void SetMemoLastBlock(uint32_t L, int64_t& End);
    int MemoReadBlock(uint32_t Block, uint8_t* Data);
    void MemoWriteAt(int64_t Pos, const void* Data, size_t Count, int64_t& End);
    // Takes the memo file back to what it was before the memos of record
    // RecNo, whose append failed.
    void UndoMemos(uint32_t RecNo);
};

// Sets the code-page modes of two tables opened for a copy between them:
// when the source's header names a code page and the target's (866 when
// it names none) differs, each table converts by its own; otherwise text
// passes byte for byte.
void PrepareCopy(TDBF_Data& Source, TDBF_Data& Target);
// The code-page mode that reads a file in code page 866 or 1251 for the
// program.
uint8_t StrTypeFor(uint16_t CodePage);

// Offset of the language-driver byte in the table header.
constexpr int LanguageDriverOffset = 29;

// The standard-format text of a value for a field type; Width is the field's
// Length | Decimals << 8.
std::string VariantToFieldText(const platform::Variant& V, char Type, uint16_t Width);

// The journal's date-time text of the present moment.
std::string JournalTime();
// One record line of the journal: time, blank, n, "|||", word, CR LF.
std::string JournalRecordLine(uint32_t N, const std::string& Word);
