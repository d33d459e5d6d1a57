#include "foundation/dbf/dbf_tables.h"

#include <cstring>
#include <optional>
#include <vector>

#include "foundation/dbf/dbf_bytes.h"
#include "foundation/dbf/dbf_data.h"
#include "foundation/dbf/dbf_swap.h"
#include "platform/files/file_ops.h"
#include "platform/files/os_path.h"
#include "platform/locale/case_tables.h"
#include "platform/locale/number_text.h"
#include "platform/locale/trim_text.h"

namespace {

bool Exists(const std::string& name) { return IsTableName(name) && TFileHandle::FileExists(name); }

// Appends TEXT, after the time, to Base + ".log" when it exists (or, with
// CREATE, always).
void JournalLine(const std::string& base, const std::string& text, bool create = false) {
    const std::string path = base + ".log";
    if (!create && !Exists(path)) return;
    platform::AppendFile f;
    if (!f.Open(platform::OsPath(path), create))
        throw EInOutError("Cannot open the journal " + path + " for appending");
    if (!f.Write(JournalTime() + text + "\r\n")) throw EInOutError("The journal " + path + " could not be written");
}

// A base name beside BASE none of whose files exist. The search is bounded:
// a folder that holds every candidate is not searched for ever.
std::string FreeBase(const std::string& base, const std::string& suffix) {
    constexpr int kCandidates = 1000;
    for (int i = 0; i < kCandidates; ++i) {
        std::string candidate = base + suffix + (i ? std::to_string(i) : std::string());
        if (!Exists(candidate + ".dbf") && !Exists(candidate + ".dbt") && !Exists(candidate + ".log"))
            return candidate;
    }
    throw EInOutError("No free name for a temporary table beside " + ShownPath(base) + ": " +
                      ShownPath(base + suffix) + " and " + std::to_string(kCandidates - 1) + " more are taken");
}

// The journal flag off while a helper table is made.
struct LogFlagOff {
    bool saved = DBFLogFlag;
    LogFlagOff() { DBFLogFlag = false; }
    ~LogFlagOff() { DBFLogFlag = saved; }
};

// Closes the finished copy DST, then commits the swap that puts the copy in
// the place of the table SRC it was made from. SRC stays open until the new
// files are in place: a process that wants the table meanwhile waits for
// it and then gets the new table, never the old one about to be replaced.
void SwapInCopy(TableSwap& swap, TDBF_Data& src, TDBF_Data& dst) {
    if (!dst.Close()) throw EInOutError(dst.ErrorText());
    swap.Commit(src);
    src.Close();
}

bool HasFieldNamed(const TDBF_Fields& fields, const std::string& name) {
    const std::string upper = platform::Upper1251(name);
    for (const TDBF_Field& f : fields.Items)
        if (platform::Upper1251(f.Name) == upper) return true;
    return false;
}

// Appends every record of SRC to DST, field values matched by name; stops
// where SRC's file ends. Raises when a record cannot be written.
void CopyAll(TDBF_Data& src, TDBF_Data& dst) {
    const TDBF_Fields target = dst.GetFields();
    std::vector<bool> shared;
    for (uint8_t i = 0; i < src.FieldCount(); ++i) shared.push_back(HasFieldNamed(target, src.FieldName(i)));
    src.First(false);
    while (!src.Eof()) {
        if (!src.ReadCurrent(true, false)) break;
        dst.Append(true);
        for (uint8_t i = 0; i < src.FieldCount(); ++i)
            if (shared[i]) dst.CopyFieldFrom(src, i, src.FieldName(i));
        dst.SetDeleted(src.IsDeleted());
        if (!dst.WriteCurrent(true, false)) throw EInOutError(dst.ErrorText());
        src.Next(false);
    }
}

}  // namespace

bool IsTableName(const std::string& Base) { return Base.find('\0') == std::string::npos; }

std::string ShownPath(const std::string& Path) {
    std::string shown;
    for (char c : Path) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

void TDBF_Data::CreateTable(const std::string& Name, bool compact, uint8_t languageDriver) {
    if (compact) ComputeFieldSizes(Fields);
    RebuildUpperNames();
    CreateBase(Name, Fields, compact, languageDriver);
}

void CreateBase(const std::string& Base, TDBF_Fields Fields, bool Compact, uint8_t LanguageDriver) {
    if (Compact) ComputeFieldSizes(Fields);
    const std::string name = Base + ".dbf";
    auto fail = [&](const std::string& what) -> void { throw EInOutError(what + " " + ShownPath(name)); };
    if (!IsTableName(Base)) fail("A path with a NUL byte names no table:");
    // A swap a run now gone left would otherwise be finished by the next
    // open, over the new table.
    RecoverSwap(Base);
    // The header holds the record length in 16 bits.
    if (RecordLengthOf(Fields, Compact) > 0xFFFF) fail("The fields are too wide for a record of");
    auto dbf = NewFileHandle();
    const uint8_t zeros[32] = {};
    if (!dbf->CreateFile(name)) fail("Cannot create the table file");
    if (dbf->Write(zeros, 32) != 32) fail("Cannot write the table file");

    if (DBFLogFlag || Exists(Base + ".log")) JournalLine(Base, " Create New Base", true);

    uint8_t version = Compact ? 0x7F : 0x03;
    bool memo = false;
    for (const TDBF_Field& f : Fields.Items) {
        if (!memo && (f.Type == 'B' || f.Type == 'M')) {
            memo = true;
            version |= 0x80;
            auto dbt = NewFileHandle();
            uint8_t block[512] = {};
            if (!dbt->CreateFile(Base + ".dbt") || dbt->Write(block, 512) != 512)
                throw EInOutError("Cannot create the memo file " + Base + ".dbt");
        }
        TDBF_Descriptor d = MakeDescriptor(f);
        if (dbf->Write(d.data(), 32) != 32) fail("Cannot write the table file");
    }
    uint8_t tail[32] = {0x0D, 0x1A};
    if (dbf->Write(tail, 32) != 32) fail("Cannot write the table file");

    uint8_t header[32] = {};
    int y, m, d;
    platform::DecodeDate(platform::Today(), y, m, d);
    header[0] = version;
    header[1] = static_cast<uint8_t>(y % 100);
    header[2] = static_cast<uint8_t>(m);
    header[3] = static_cast<uint8_t>(d);
    Put16(32u * (Fields.Count + 1u) + 1u, header + 8);
    Put16(RecordLengthOf(Fields, Compact), header + 10);
    header[LanguageDriverOffset] = LanguageDriver;
    header[31] = 0x0A;
    if (dbf->Seek64(0, 0) != 0 || dbf->Write(header, 32) != 32) fail("Cannot write the table file");
    dbf->Close();
}

bool RenameBase(const std::string& Old, const std::string& New) {
    if (!IsTableName(Old) || !IsTableName(New)) return false;
    // A swap left on either name belongs to the files that name has now.
    RecoverSwap(Old);
    RecoverSwap(New);
    if (!Exists(Old + ".dbf")) return false;
    // A table that cannot be renamed keeps its memo file and journal.
    if (!TFileHandle::RenameFile(Old + ".dbf", New + ".dbf")) return false;
    bool ok = true;
    if (Exists(Old + ".log")) {
        JournalLine(Old, " ReName {[" + Old + "]} => {[" + New + "]}");
        ok = TFileHandle::RenameFile(Old + ".log", New + ".log") && ok;
    }
    if (Exists(Old + ".dbt")) ok = TFileHandle::RenameFile(Old + ".dbt", New + ".dbt") && ok;
    return ok;
}

bool DeleteBase(const std::string& Base) {
    if (!IsTableName(Base)) return false;
    RecoverSwap(Base);
    if (!Exists(Base + ".dbf")) return false;
    // A table that cannot be deleted keeps its memo file.
    if (!TFileHandle::DeleteFile(Base + ".dbf")) return false;
    JournalLine(Base, " Delete Base {[" + Base + "]}");
    if (Exists(Base + ".dbt")) return TFileHandle::DeleteFile(Base + ".dbt");
    return true;
}

void CopyRecords(const std::string& Source, const std::string& Target) {
    TDBF_Data src;
    src.Open(Source, "r", okWait, true, true);
    if (src.FieldCount() == 0) return;
    TDBF_Data dst;
    dst.Open(Target, "rw", okWait, true, true);
    // Records to append to a table that did not open would be lost.
    if (!dst.IsOpen() && src.RecordCount() > 0)
        throw EInOutError("The records of " + ShownPath(Source) + " are not copied: " + dst.ErrorText());
    if (dst.FieldCount() == 0) return;
    JournalLine(Target, " Copy Records Data {[" + Source + "]} => {[" + Target + "]}");
    PrepareCopy(src, dst);
    CopyAll(src, dst);
    src.Close();
    if (!dst.Close()) throw EInOutError(dst.ErrorText());
}

void ReField(const std::string& Base, const TDBF_Fields& Fields) {
    RecoverSwap(Base);
    if (!Exists(Base + ".dbf")) {
        LogFlagOff off;
        CreateBase(Base, Fields, false);
        return;
    }
    TDBF_Data src;
    if (!src.Open(Base, "r", okWait, true, true))
        throw EInOutError("Cannot restructure " + Base + ": " + src.ErrorText());
    const std::string fresh = FreeBase(Base, "_newdbf");
    bool memo = false;
    for (const TDBF_Field& f : Fields.Items) memo = memo || f.Type == 'B' || f.Type == 'M';
    TableSwap swap(Base, fresh, memo ? MemoSwap::Replace : MemoSwap::Drop);
    {
        LogFlagOff off;
        CreateBase(fresh, Fields, false, src.GetHeader()[LanguageDriverOffset]);
    }
    TDBF_Data dst;
    if (!dst.Open(fresh, "rw", okOnce, true, true))
        throw EInOutError("Cannot restructure " + Base + ": " + dst.ErrorText());
    if (dst.HasMemoFile() != memo)
        throw EInOutError("Cannot restructure " + Base + ": the memo file of " + fresh + " does not open");
    PrepareCopy(src, dst);
    CopyAll(src, dst);
    SwapInCopy(swap, src, dst);
    std::string names;
    for (const TDBF_Field& f : Fields.Items) names += platform::TrimSpaces(f.Name) + ",";
    JournalLine(Base, " ReField {[" + names + "]}");
}

TDBF_Fields ReadFieldDefs(const std::string& Base) {
    TDBF_Data t;
    t.Open(Base, "r", okWait, true, true);
    TDBF_Fields f = t.GetFields();
    t.Close();
    return f;
}

int32_t MemoPack(const std::string& Base) {
    RecoverSwap(Base);
    const std::string dbt = Base + ".dbt";
    if (!Exists(dbt)) return 0;
    const int64_t before = TFileHandle::FileSizeOf(dbt);

    TDBF_Data src;
    if (!src.Open(Base, "r", okWait, true, true)) return 0;
    src.StrType = 0;  // memo texts are moved byte for byte
    // Memo fields; in a compact table B fields hold memo blocks too.
    std::vector<uint8_t> memoFields;
    for (uint8_t i = 0; i < src.Fields.Count; ++i) {
        char t = src.Fields.Items[i].Type;
        if (t == 'M' || (src.Compact && t == 'B')) memoFields.push_back(i);
    }
    if (memoFields.empty()) return 0;

    auto hasMemo = [](const TDBF_Data& t, const TDBF_Field& f) {
        const uint8_t* at = &t.Buffer[f.Offset];
        if (t.Compact) return (at[0] | at[1] | at[2] | at[3]) != 0;
        for (size_t i = 0, n = FieldLength(f); i < n; ++i)
            if (at[i] != ' ') return true;
        return false;
    };
    std::vector<std::vector<std::optional<std::string>>> kept;
    src.First(false);
    while (!src.Eof()) {
        if (!src.ReadCurrent(true, false)) break;
        std::vector<std::optional<std::string>> row;
        for (uint8_t i : memoFields) {
            if (hasMemo(src, src.Fields.Items[i]))
                row.push_back(src.GetFieldByIndex(i).StringValue());
            else
                row.emplace_back();
        }
        kept.push_back(std::move(row));
        src.Next(false);
    }

    const std::string fresh = FreeBase(Base, "_mpk");
    TableSwap swap(Base, fresh, MemoSwap::Replace);
    {
        // The new table file starts as a byte copy of the old one.
        auto out = NewFileHandle();
        if (!out->CreateFile(fresh + ".dbf")) throw EInOutError("Cannot create " + fresh + ".dbf");
        std::vector<uint8_t> chunk(1 << 16);
        if (src.DbfFile->Seek64(0, 0) != 0) throw EInOutError("Cannot read " + Base + ".dbf");
        for (;;) {
            int n = src.DbfFile->Read(chunk.data(), static_cast<int>(chunk.size()));
            if (n < 0) throw EInOutError("Cannot read " + Base + ".dbf");
            if (n == 0) break;
            if (out->Write(chunk.data(), n) != n) throw EInOutError("Cannot write " + fresh + ".dbf");
        }
        src.FilePos = -1;
        out->Close();
        uint8_t block[512] = {};
        if (!out->CreateFile(fresh + ".dbt") || out->Write(block, 512) != 512)
            throw EInOutError("Cannot create " + fresh + ".dbt");
        out->Close();

        TDBF_Data dst;
        dst.JournalBase = Base;
        if (!dst.Open(fresh, "rw", okOnce, true, true))
            throw EInOutError("Cannot pack the memos of " + Base + ": " + dst.ErrorText());
        dst.StrType = 0;
        dst.First(false);
        for (const auto& row : kept) {
            dst.ReadCurrent(true, false);
            for (size_t k = 0; k < memoFields.size(); ++k) {
                if (!row[k]) continue;
                const TDBF_Field& f = dst.Fields.Items[memoFields[k]];
                // The old block number means nothing in the new memo file.
                std::memset(&dst.Buffer[f.Offset], dst.Compact ? 0 : ' ', FieldWidth(f, dst.Compact));
                dst.SetFieldByIndex(memoFields[k], platform::Variant::FromString(*row[k]));
            }
            if (!dst.WriteCurrent(false, false)) throw EInOutError(dst.ErrorText());
        }
        SwapInCopy(swap, src, dst);
    }
    const int32_t saved = static_cast<int32_t>(before - TFileHandle::FileSizeOf(dbt));
    JournalLine(Base, " Memo Pack, deletes for " + std::to_string(saved) + " bytes");
    return saved;
}

uint32_t RecPack(const std::string& Base) {
    RecoverSwap(Base);
    if (!Exists(Base + ".dbf")) return 0;
    TDBF_Data src;
    if (!src.Open(Base, "r", okWait, true, true))
        throw EInOutError("Cannot pack " + Base + ": " + src.ErrorText());
    const std::string fresh = FreeBase(Base, "_tmp");
    TableSwap swap(Base, fresh, MemoSwap::Keep);
    TDBF_Data copy;
    copy.SetFields(src.GetFields());
    uint32_t removed = 0;
    {
        LogFlagOff off;
        copy.CreateTable(fresh, src.IsCompact(), src.GetHeader()[LanguageDriverOffset]);
    }
    if (!copy.Open(fresh, "rw", okOnce, true, true))
        throw EInOutError("Cannot pack " + Base + ": " + copy.ErrorText());
    ar_buf record(src.RecordLength() + 1u, ' ');
    src.First(false);
    const uint32_t count = src.RecordCount();
    for (uint32_t i = 0; i < count; ++i) {
        if (!src.ReadRecord(record, false)) break;  // the file ends before its header says
        if (record[0] == DeletedMark)
            ++removed;
        else if (!copy.WriteRecord(record, false))
            throw EInOutError(copy.ErrorText());
    }
    // The records keep the old memo file.
    if (copy.HasMemoFile()) {
        if (!copy.Close()) throw EInOutError(copy.ErrorText());
        TFileHandle::DeleteFile(fresh + ".dbt");
    }
    SwapInCopy(swap, src, copy);
    if (removed >= 1) JournalLine(Base, " Rec Pack, deletes for " + std::to_string(removed) + " record");
    return removed;
}
