// Files as the Windows file system treats them, on POSIX: a file opened by
// one handle is held for exclusive use (an advisory whole-file lock that
// every opener here takes), a rename never replaces its target, and a file
// that another handle holds can be neither renamed nor deleted. All paths
// are operating-system paths (UTF-8, "/" separators; see OsPath).
#pragma once

#include <cstdint>
#include <string>

struct stat;

namespace platform {

enum class FileAccess { Read, Write, ReadWrite };

// Whether the file ST describes may be opened: a regular file, with write
// bits when FOR_WRITING (checked by hand: root ignores them). Otherwise
// false with errno EISDIR for a folder, EACCES for anything else.
bool MayOpen(const struct stat& st, bool forWriting);

// Opens an existing regular file and takes its exclusive lock without
// waiting. -1 on failure with errno set: EWOULDBLOCK when a handle of
// another process holds the file or another file took its name meanwhile
// (callers retry on that), EDEADLK when a handle of this process that
// OpenExclusive or CreateExclusive made holds it (waiting would never
// end), EACCES when write access is asked
// of a file without write bits (checked by hand: root ignores them),
// ENOENT or EISDIR when there is no such file.
int OpenExclusive(const std::string& path, FileAccess access);

// Creates a file, or empties an existing one, for reading and writing with
// its exclusive lock. The file is truncated only once the lock is held, so
// a file that another process holds is never emptied. -1 on failure, errno
// as for OpenExclusive.
int CreateExclusive(const std::string& path);

// Closes a handle (of these functions or any other).
void CloseFile(int fd);

// Transfers up to COUNT bytes at the current position, retrying after
// interruptions and short transfers. The number of bytes moved; -1 when
// the first transfer fails.
int64_t ReadFile(int fd, void* buffer, int64_t count);
int64_t WriteFile(int fd, const void* buffer, int64_t count);

// As WriteFile, at POS; the file position stays.
int64_t WriteFileAt(int fd, const void* buffer, int64_t count, int64_t pos);

// Cuts or extends the file to SIZE bytes.
bool TruncateFile(int fd, int64_t size);

// Sends the file's written data to the disk.
bool FlushFile(int fd);

// Origin 0 from the start, 1 from the current position, 2 from the end.
// The new position, or -1.
int64_t SeekFile(int fd, int64_t offset, int origin);

// Whether another handle (of this process or another) holds the file's
// lock. A file that cannot be probed counts as not held.
bool IsHeld(const std::string& path);

// Renames FROM to TO; fails when TO exists or when FROM is held.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Deletes a regular file; fails when it is held.
bool DeleteUnheld(const std::string& path);

// Whether files may be made, renamed and deleted in the folder PATH (as the
// system decides for this process); false with errno set otherwise.
bool MayChangeFolder(const std::string& path);

bool IsRegularFile(const std::string& path);
bool HasWriteBit(const std::string& path);

// Size in bytes as the file system lists it; -1 when there is no file.
int64_t FileSize(const std::string& path);

// A text file open for appending (journals and logs). Writes report
// failure; nothing is buffered.
class AppendFile {
public:
    AppendFile() = default;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile() { Close(); }

    // Opens PATH for appending; with CREATE a missing file is created. A
    // file without write bits is refused.
    bool Open(const std::string& path, bool create);
    bool IsOpen() const { return fd_ >= 0; }
    bool Write(const std::string& bytes);
    void Close();

private:
    int fd_ = -1;
};

}  // namespace platform
