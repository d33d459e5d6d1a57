#include "foundation/dbf/dbf_swap.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/dbf/dbf_data.h"
#include "foundation/dbf/dbf_errors.h"
#include "foundation/fileio/file_handle.h"
#include "platform/files/file_ops.h"
#include "platform/files/os_path.h"

namespace {

// The swap file: what the new table's base name adds to the table's (so
// that the file means the same from any current folder, and names nothing
// outside the table's own names) and CR LF, then, once committed, the
// commit line.
const char* const kCommit[] = {"commit replace\r\n", "commit keep\r\n", "commit drop\r\n"};

std::string SwapFile(const std::string& base) { return base + ".swap"; }

bool Exists(const std::string& name) { return TFileHandle::FileExists(name); }

void RemoveFresh(const std::string& fresh) {
    for (const char* ext : {".dbf", ".dbt"})
        if (Exists(fresh + ext)) TFileHandle::DeleteFile(fresh + ext);
}

bool FlushFile(const std::string& name) {
    auto f = NewFileHandle();
    return f->Open(name, fmRead) && f->Flush();
}

// The commit's steps; each one is skipped once done, so that a run killed
// in the middle is finished by doing them all again. The new table file
// moves last: while it is there, the steps are not done. TOUCHED tells
// whether a step changed the old table. HELD, when given, is the caller's
// open handle of the old table file.
bool FinishCommit(const std::string& base, const std::string& fresh, MemoSwap memo, bool& touched,
                  TFileHandle* held = nullptr) {
    touched = false;
    if (!Exists(fresh + ".dbf")) return true;
    if (memo == MemoSwap::Replace && Exists(fresh + ".dbt")) {
        if (!TFileHandle::ReplaceFile(fresh + ".dbt", base + ".dbt")) return false;
        touched = true;
    }
    if (memo == MemoSwap::Drop && Exists(base + ".dbt")) {
        if (!TFileHandle::DeleteFile(base + ".dbt")) return false;
        touched = true;
    }
    if (!(held ? held->ReplaceOpenFile(fresh + ".dbf") : TFileHandle::ReplaceFile(fresh + ".dbf", base + ".dbf")))
        return false;
    touched = true;
    return true;
}

std::string Reason() { return std::strerror(errno ? errno : EIO); }

std::string FolderOf(const std::string& base) {
    const size_t slash = base.find_last_of("\\/");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? base.substr(0, 1) : base.substr(0, slash);
}

}  // namespace

void CheckReplaceable(const std::string& base, MemoSwap memo) {
    auto refuse = [&](const std::string& why) { throw EInOutError("Cannot rebuild " + base + ": " + why); };
    const std::string folder = FolderOf(base);
    if (!platform::MayChangeFolder(platform::OsPath(folder)))
        refuse("files cannot be replaced in the folder " + folder + ": " + Reason());
    std::vector<std::string> files{base + ".dbf"};
    if (memo != MemoSwap::Keep) files.push_back(base + ".dbt");
    for (const std::string& f : files)
        if (Exists(f) && !platform::HasWriteBit(platform::OsPath(f))) refuse(f + " is read-only");
}

TableSwap::TableSwap(const std::string& base, const std::string& fresh, MemoSwap memo)
    : Base(base), Fresh(fresh), Memo(memo), File(NewFileHandle()) {
    RecoverSwap(Base);
    CheckReplaceable(Base, Memo);
    const std::string name = SwapFile(Base);
    const std::string line = Fresh.substr(Base.size()) + "\r\n";
    if (Exists(name) || !File->CreateFile(name))
        throw EInOutError("Cannot rebuild " + Base + ": another process is rebuilding it, or " + name +
                          " cannot be made");
    if (File->Write(line.data(), static_cast<int>(line.size())) != static_cast<int>(line.size())) {
        const std::string why = Reason();
        File->Close();
        TFileHandle::DeleteFile(name);
        throw EInOutError("Cannot rebuild " + Base + ": " + name + " could not be written: " + why);
    }
}

TableSwap::~TableSwap() {
    if (!Committed) RemoveFresh(Fresh);
    File->Close();
    if (!Committed || !Exists(Fresh + ".dbf")) TFileHandle::DeleteFile(SwapFile(Base));
}

void TableSwap::Commit(TDBF_Data& old) {
    const MemoSwap memo = Memo;
    CheckReplaceable(Base, memo);
    const std::string name = SwapFile(Base);
    const char* line = kCommit[static_cast<int>(memo)];
    const int size = static_cast<int>(std::strlen(line));
    errno = 0;
    for (const char* ext : {".dbf", ".dbt"})
        if (Exists(Fresh + ext) && !FlushFile(Fresh + ext))
            throw EInOutError("Cannot rebuild " + Base + ": " + Fresh + ext + " could not be flushed: " + Reason());
    if (File->Write(line, size) != size || !File->Flush()) {
        const std::string why = Reason();
        // A torn commit line is no commit: the file is cut back to the name.
        File->Truncate(static_cast<int64_t>(Fresh.size() - Base.size()) + 2);
        throw EInOutError("Cannot rebuild " + Base + ": " + name + " could not be written: " + why);
    }
    Committed = true;
    bool touched = false;
    errno = 0;
    old.DbtFile->Close();
    if (FinishCommit(Base, Fresh, memo, touched, old.DbfFile.get())) return;
    const std::string why = Reason();
    // Before its first step the commit is taken back: the old table stays.
    if (!touched) {
        Committed = false;
        throw EInOutError("Cannot replace " + Base + " by its rebuilt files: " + why);
    }
    throw EInOutError("Cannot replace " + Base + " by its rebuilt files: " + why +
                      "; the next open of the table finishes it");
}

void RecoverSwap(const std::string& base) {
    const std::string name = SwapFile(base);
    if (!Exists(name)) return;
    auto f = NewFileHandle();
    // Held: the operation is alive.
    if (!f->Open(name, fmRead)) return;
    std::string text(4096, '\0');
    const int n = f->Read(text.data(), static_cast<int>(text.size()));
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    const size_t eol = text.find("\r\n");
    const std::string suffix = text.substr(0, eol == std::string::npos ? 0 : eol);
    if (!suffix.empty() && suffix.find_first_of("/\\") == std::string::npos) {
        const std::string fresh = base + suffix;
        const std::string rest = text.substr(eol + 2);
        int commit = -1;
        for (int i = 0; i < 3; ++i)
            if (rest == kCommit[i]) commit = i;
        if (commit < 0)
            RemoveFresh(fresh);
        else if (bool touched; !FinishCommit(base, fresh, static_cast<MemoSwap>(commit), touched))
            return;  // tried again by the next open
    }
    f->Close();
    TFileHandle::DeleteFile(name);
}
