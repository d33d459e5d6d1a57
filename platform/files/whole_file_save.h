// Saving a file whole: the new content goes to a temporary file beside the
// target, is flushed to the disk and renamed over the target, so that the
// target holds at every moment either all of its old content or all of its
// new. The target is held with the same exclusive lock that every opener of
// the file layer takes (see file_ops.h) for as long as the save runs, so a
// file that another handle holds is never replaced, and a read-only target
// is refused whoever asks. Failures report false with errno set; paths are
// operating-system paths.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The lock of one file kept for as long as the object lives, the way a
// program that has a document open keeps it from other writers while they
// can still read it.
class FileHold {
public:
    FileHold() = default;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;
    FileHold(FileHold&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileHold& operator=(FileHold&& other) noexcept;
    ~FileHold() { Release(); }

    // Takes the lock of the existing file PATH without waiting, dropping
    // the one held before. False with errno EWOULDBLOCK when another handle
    // holds the file.
    bool Take(const std::string& path);
    void Release();
    bool Holds() const { return fd_ >= 0; }
    // Whether the lock held is that of the file now at PATH.
    bool HoldsFileAt(const std::string& path) const;

private:
    friend bool SaveWholeFile(const std::string&, std::string_view, FileHold*);
    int fd_ = -1;
};

// Writes BYTES as the whole file TARGET: in a temporary file beside it
// (TemporaryName with this process's id), flushed, given the target's mode
// (a new file gets the mode new files get) and renamed over the target; the
// folder is flushed last. A failure leaves the target as it was and
// removes the temporary file. Temporary files beside TARGET that processes
// now gone left behind are removed first.
//
// Refused with EACCES when TARGET has no write bits, and with EBUSY when
// another handle holds it. When HOLD is given and already holds TARGET, the
// target is taken as held by the caller; after a successful save HOLD holds
// the new file (and no longer any other). Without HOLD the lock is held
// only while the save runs.
bool SaveWholeFile(const std::string& target, std::string_view bytes, FileHold* hold = nullptr);

// The lower step, for a caller that has built the new file FINISHED itself
// (written and closed, in TARGET's folder): FINISHED is flushed, given
// TARGET's mode and renamed over TARGET, and the folder is flushed. A
// missing TARGET is simply created. Refused with EACCES when TARGET has no
// write bits and with EBUSY when another handle holds TARGET or FINISHED;
// on failure both files stay as they were. HELD_TARGET, when given, is the
// caller's own open handle of TARGET: its lock is not taken again, and it
// keeps the old content, which no name reaches afterwards.
bool ReplaceWithFinished(const std::string& finished, const std::string& target, int heldTarget = -1);

// "TARGET.~PID-ATTEMPT": the temporary file of a save.
std::string TemporaryName(const std::string& target, long pid, int attempt);

// Removes the temporary files beside TARGET whose process is gone and
// which no handle holds.
void RemoveStaleTemporaries(const std::string& target);

}  // namespace platform
