#include "platform/files/whole_file_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files/file_ops.h"

namespace platform {

namespace {

bool SameFile(int fd, const std::string& path) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Closes FD keeping errno.
void CloseKeepingErrno(int fd) {
    int err = errno;
    CloseFile(fd);
    errno = err;
}

// Opens the existing file PATH with its lock taken. A file renamed over
// PATH between the open and the lock would leave the lock on a file no
// longer there, so the lock must be that of the file PATH names after it
// was taken. -1 with errno EWOULDBLOCK when another handle holds it, one
// of this process or not.
int LockExisting(const std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = OpenExclusive(path, FileAccess::Read);
        if (fd < 0) {
            if (errno == EDEADLK) errno = EWOULDBLOCK;
            return -1;
        }
        if (SameFile(fd, path)) return fd;
        CloseFile(fd);
    }
    errno = EWOULDBLOCK;
    return -1;
}

// Whether TARGET may be replaced: a file that may be opened for writing,
// or no file yet. EXISTS and MODE tell which.
bool MayReplace(const std::string& target, bool& exists, mode_t& mode) {
    struct stat st;
    exists = ::stat(target.c_str(), &st) == 0;
    if (!exists) return errno == ENOENT;
    if (!MayOpen(st, true)) return false;
    mode = st.st_mode & 07777;
    return true;
}

// Takes the lock of an existing file for a replacement: -1 with errno
// EBUSY when another handle holds it.
int LockTarget(const std::string& target) {
    int fd = LockExisting(target);
    if (fd < 0 && errno == EWOULDBLOCK) errno = EBUSY;
    return fd;
}

// The opening of both saves: TARGET may be replaced, and its lock, when it
// exists, is held by the caller's handle HELD or taken into LOCK (-1
// otherwise).
bool StartReplace(const std::string& target, int held, bool& exists, mode_t& mode, int& lock) {
    lock = -1;
    if (!MayReplace(target, exists, mode)) return false;
    if (exists && !(held >= 0 && SameFile(held, target))) {
        lock = LockTarget(target);
        if (lock < 0) return false;
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The shared end of both saves: FD, the open new file at FROM, gets the
// target's MODE when it EXISTS, goes to the disk and takes TARGET's name.
// The folder's flush is as much as the file system offers; the file is in
// place whether or not it succeeds.
bool PutInPlace(int fd, const std::string& from, const std::string& target, bool exists, mode_t mode) {
    if (exists && ::fchmod(fd, mode) != 0) return false;
    if (!FlushFile(fd)) return false;
    if (::rename(from.c_str(), target.c_str()) != 0) return false;
    int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

// A file made with O_EXCL beside TARGET under the name of this process,
// its lock taken; its name goes to TMP. -1 on failure.
int CreateTemporary(const std::string& target, bool exists, std::string& tmp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = TemporaryName(target, static_cast<long>(::getpid()), attempt);
        // Private until it is finished; an existing target's mode comes last.
        int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Waits only for another process's probe of the fresh file.
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = err;
            return -1;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// The process id of a temporary file's NAME (without folder) beside the
// file BASE, or 0 when NAME is no such file's name.
long TemporaryPid(const std::string& name, const std::string& base) {
    const std::string head = base + ".~";
    if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0) return 0;
    const char* p = name.c_str() + head.size();
    char* end = nullptr;
    errno = 0;
    long pid = std::strtol(p, &end, 10);
    if (end == p || *end != '-' || pid <= 0 || errno != 0) return 0;
    p = end + 1;
    (void)std::strtol(p, &end, 10);
    if (end == p || *end != '\0' || *p == '-' || *p == '+') return 0;
    return pid;
}

}  // namespace

bool FileHold::Take(const std::string& path) {
    int fd = LockExisting(path);
    if (fd < 0) return false;
    Release();
    fd_ = fd;
    return true;
}

FileHold& FileHold::operator=(FileHold&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void FileHold::Release() {
    CloseFile(fd_);
    fd_ = -1;
}

bool FileHold::HoldsFileAt(const std::string& path) const { return fd_ >= 0 && SameFile(fd_, path); }

std::string TemporaryName(const std::string& target, long pid, int attempt) {
    return target + ".~" + std::to_string(pid) + "-" + std::to_string(attempt);
}

void RemoveStaleTemporaries(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string base = target.substr(target.rfind('/') + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const long self = static_cast<long>(::getpid());
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const long pid = TemporaryPid(name, base);
        if (pid == 0 || pid == self) continue;
        // A process of another user answers EPERM: it is there.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        // The lock tells a reused process id's file from a dead one's.
        (void)DeleteUnheld(folder + "/" + name);
    }
    ::closedir(dir);
}

bool SaveWholeFile(const std::string& target, std::string_view bytes, FileHold* hold) {
    bool exists = false;
    mode_t mode = 0;
    int lock = -1;  // the old file's lock, when the caller does not hold it
    if (!StartReplace(target, hold ? hold->fd_ : -1, exists, mode, lock)) return false;
    RemoveStaleTemporaries(target);
    std::string tmp;
    int fd = CreateTemporary(target, exists, tmp);
    bool ok = fd >= 0 && WriteFile(fd, bytes.data(), static_cast<int64_t>(bytes.size())) ==
                             static_cast<int64_t>(bytes.size());
    ok = ok && PutInPlace(fd, tmp, target, exists, mode);
    if (!ok) {
        if (fd >= 0) {
            CloseKeepingErrno(fd);
            int err = errno;
            ::unlink(tmp.c_str());
            errno = err;
        }
        CloseKeepingErrno(lock);
        return false;
    }
    // The new file is locked since it was made, so no other handle can
    // take it between the rename and this.
    if (hold) {
        hold->Release();
        hold->fd_ = fd;
    } else {
        CloseFile(fd);
    }
    CloseFile(lock);
    return true;
}

bool ReplaceWithFinished(const std::string& finished, const std::string& target, int heldTarget) {
    bool exists = false;
    mode_t mode = 0;
    int lock = -1;
    if (!StartReplace(target, heldTarget, exists, mode, lock)) return false;
    int fd = LockTarget(finished);
    if (fd < 0) {
        CloseKeepingErrno(lock);
        return false;
    }
    bool ok = PutInPlace(fd, finished, target, exists, mode);
    CloseKeepingErrno(fd);
    CloseKeepingErrno(lock);
    return ok;
}

}  // namespace platform
