/*
 * Implements the file layer by forwarding. TFileClassOfTFile sends each operation to TFile's
 * static functions; FileClass points at it initially. NewFileHandle and the static TFileHandle
 * operations read FileClass at each call. Reassigning the pointer redirects later calls, while
 * objects already made keep their class. TFile wraps an operating-system handle: Open and
 * CreateFile close any open file, record the path, and take the handle from the platform's
 * exclusive open or create. Every other member returns -1 or false on a closed handle.
 */
#include "foundation/fileio/file_handle.h"

#include <cerrno>
#include <limits>

#include "platform/files/file_ops.h"
#include "platform/files/os_path.h"
#include "platform/files/whole_file_save.h"

namespace {

std::string FileNamePart(const std::string& path) {
    // Splits at the last "\" or "/": "dir/a.dbf" gives "a.dbf", a path without a separator is
    // returned whole, and a trailing separator gives an empty name.
    size_t p = path.find_last_of("\\/");
    return p == std::string::npos ? path : path.substr(p + 1);
}

class TFileClassOfTFile : public TFileClass {
public:
    constexpr TFileClassOfTFile() = default;
    // Each operation forwards to TFile, and Make returns a new TFile.
    std::unique_ptr<TFileHandle> Make() const override { return std::make_unique<TFile>(); }
    bool FileExists(const std::string& name) const override { return TFile::FileExists(name); }
    bool RenameFile(const std::string& oldName, const std::string& newName) const override {
        return TFile::RenameFile(oldName, newName);
    }
    bool DeleteFile(const std::string& name) const override { return TFile::DeleteFile(name); }
    int64_t FileSizeOf(const std::string& name) const override { return TFile::FileSizeOf(name); }
    bool ReplaceFile(const std::string& finished, const std::string& target) const override {
        return TFile::ReplaceFile(finished, target);
    }
};

// Constant-initialised, so file objects can be made from any start-up code.
constinit const TFileClassOfTFile kTFileClass;

}  // namespace

// Every later NewFileHandle call and class operation goes to the class this names.
constinit const TFileClass* FileClass = &kTFileClass;

std::unique_ptr<TFileHandle> NewFileHandle() { return FileClass->Make(); }

bool TFileHandle::FileExists(const std::string& name) { return FileClass->FileExists(name); }

bool TFileHandle::RenameFile(const std::string& oldName, const std::string& newName) {
    return FileClass->RenameFile(oldName, newName);
}

bool TFileHandle::DeleteFile(const std::string& name) { return FileClass->DeleteFile(name); }

int64_t TFileHandle::FileSizeOf(const std::string& name) { return FileClass->FileSizeOf(name); }

bool TFileHandle::ReplaceFile(const std::string& finished, const std::string& target) {
    return FileClass->ReplaceFile(finished, target);
}

bool TFileHandle::WriteAllAt(int64_t pos, const void* buffer, int count) {
    // errno is cleared so a short write without an error of its own can be recognised.
    errno = 0;
    const int n = WriteAt(pos, buffer, count);
    if (n == count) return true;
    // A short write without errno reports ENOSPC. A negative result keeps the errno the write
    // left.
    if (n >= 0 && errno == 0) errno = ENOSPC;
    return false;
}

// Returns the same object FileClass points at initially.
const TFileClass& TFile::Class() { return kTFileClass; }

TFile::~TFile() { Close(); }

bool TFile::Open(const std::string& name, int mode) {
    // Close clears Name and FullName, so they are set afterwards and stay set even if the open
    // fails.
    Close();
    FullName = name;
    Name = FileNamePart(name);
    // Any mode value other than fmWrite and fmReadWrite opens for reading.
    platform::FileAccess access = mode == fmWrite       ? platform::FileAccess::Write
                                  : mode == fmReadWrite ? platform::FileAccess::ReadWrite
                                                        : platform::FileAccess::Read;
    Handle = platform::OpenExclusive(platform::OsPath(name), access);
    return IsOpen();
}

// The platform calls give a negative handle on failure, which this reads as closed.
bool TFile::IsOpen() const { return Handle >= 0; }

bool TFile::CreateFile(const std::string& name) {
    Close();
    FullName = name;
    Name = FileNamePart(name);
    Handle = platform::CreateExclusive(platform::OsPath(name));
    return IsOpen();
}

int TFile::Read(void* buffer, int count) {
    // Negative counts are refused before reaching the platform.
    if (!IsOpen() || count < 0) return -1;
    return static_cast<int>(platform::ReadFile(Handle, buffer, count));
}

int TFile::Write(const void* buffer, int count) {
    if (!IsOpen() || count < 0) return -1;
    return static_cast<int>(platform::WriteFile(Handle, buffer, count));
}

int TFile::WriteAt(int64_t pos, const void* buffer, int count) {
    if (!IsOpen() || count < 0) return -1;
    return static_cast<int>(platform::WriteFileAt(Handle, buffer, count, pos));
}

int32_t TFile::Seek(int32_t offset, int origin) {
    int64_t r = Seek64(offset, origin);
    // Positions beyond the int32 range give -1, as does a failed Seek64.
    return r > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(r);
}

int64_t TFile::Seek64(int64_t offset, int origin) {
    if (!IsOpen()) return -1;
    return platform::SeekFile(Handle, offset, origin);
}

void TFile::Close() {
    // On a closed file this only resets the handle and clears the names.
    if (IsOpen()) platform::CloseFile(Handle);
    Handle = -1;
    Name.clear();
    FullName.clear();
}

// Measures the file by its path through TFile::FileSizeOf, which hides the forwarding TFileHandle
// version, rather than by the open handle.
int64_t TFile::Size() { return FileSizeOf(FullName); }

bool TFile::Truncate(int64_t size) { return IsOpen() && platform::TruncateFile(Handle, size); }

bool TFile::Flush() { return IsOpen() && platform::FlushFile(Handle); }

bool TFile::ReplaceOpenFile(const std::string& finished) {
    // Passes the open handle so the platform can keep its lock through the replacement.
    return IsOpen() && platform::ReplaceWithFinished(platform::OsPath(finished), platform::OsPath(FullName), Handle);
}

bool TFile::FileExists(const std::string& name) {
    // Anything that is not a regular file, such as a directory, counts as absent.
    return platform::IsRegularFile(platform::OsPath(name));
}

bool TFile::RenameFile(const std::string& oldName, const std::string& newName) {
    // Never replaces an existing NEWNAME.
    return platform::RenameNoReplace(platform::OsPath(oldName), platform::OsPath(newName));
}

bool TFile::DeleteFile(const std::string& name) {
    return platform::DeleteUnheld(platform::OsPath(name));
}

int64_t TFile::FileSizeOf(const std::string& name) {
    return platform::FileSize(platform::OsPath(name));
}

bool TFile::ReplaceFile(const std::string& finished, const std::string& target) {
    return platform::ReplaceWithFinished(platform::OsPath(finished), platform::OsPath(target));
}
