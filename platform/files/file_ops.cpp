#include "platform/files/file_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace platform {

namespace {

bool WriteBits(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

// The files this process holds through OpenExclusive and CreateExclusive,
// by handle. A lock that one of them keeps from another handle of this
// process is never let go by waiting: the process would wait for itself.
struct HeldFile {
    int fd;
    dev_t dev;
    ino_t ino;
};

std::mutex& HeldMutex() {
    static std::mutex m;
    return m;
}

std::vector<HeldFile>& HeldFiles() {
    static std::vector<HeldFile> files;
    return files;
}

void ForgetHeld(int fd) {
    std::lock_guard<std::mutex> guard(HeldMutex());
    std::erase_if(HeldFiles(), [fd](const HeldFile& h) { return h.fd == fd; });
}

void NoteHeld(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    ForgetHeld(fd);
    std::lock_guard<std::mutex> guard(HeldMutex());
    HeldFiles().push_back({fd, st.st_dev, st.st_ino});
}

// Whether a handle of this process holds the file FD has open. A handle
// closed past CloseFile, its number since reused, is told by its file.
bool HeldHere(int fd) {
    struct stat st, theirs;
    if (::fstat(fd, &st) != 0) return false;
    std::lock_guard<std::mutex> guard(HeldMutex());
    for (const HeldFile& h : HeldFiles())
        if (h.fd != fd && h.dev == st.st_dev && h.ino == st.st_ino && ::fstat(h.fd, &theirs) == 0 &&
            theirs.st_dev == h.dev && theirs.st_ino == h.ino)
            return true;
    return false;
}

bool LockOrClose(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        int err = errno == EAGAIN ? EWOULDBLOCK : errno;
        if (err == EWOULDBLOCK && HeldHere(fd)) err = EDEADLK;
        ::close(fd);
        errno = err;
        return false;
    }
    return true;
}

// Calls MOVE (read or write) until COUNT bytes have passed, the file ends or
// a call fails; an interrupted call is repeated. The bytes that passed, or
// -1 when a failure came before any.
template <class Byte, class Move>
int64_t Transfer(Byte* p, int64_t count, Move move) {
    int64_t done = 0;
    while (done < count) {
        ssize_t n = move(p + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? done : -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace

bool MayOpen(const struct stat& st, bool forWriting) {
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        return false;
    }
    if (forWriting && !WriteBits(st)) {
        errno = EACCES;
        return false;
    }
    return true;
}

namespace {

// Whether the lock FD took is that of the file PATH names now.
bool LockedAtPath(int fd, const std::string& path) {
    struct stat locked, now;
    return ::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &now) == 0 && locked.st_dev == now.st_dev &&
           locked.st_ino == now.st_ino;
}

// A file put in PATH's place between the open and the lock (a rebuilt table
// replacing the one its rebuild held) would leave the lock on a file no
// name reaches: the opens below then try the file that has the name.
constexpr int kOpenAttempts = 100;

}  // namespace

int OpenExclusive(const std::string& path, FileAccess access) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return -1;
        if (!MayOpen(st, access != FileAccess::Read)) return -1;
        int flags = access == FileAccess::Read ? O_RDONLY : access == FileAccess::Write ? O_WRONLY : O_RDWR;
        int fd = ::open(path.c_str(), flags | O_CLOEXEC);
        if (fd < 0) return -1;
        if (!LockOrClose(fd)) return -1;
        if (LockedAtPath(fd, path)) {
            NoteHeld(fd);
            return fd;
        }
        ::close(fd);
    }
    errno = EWOULDBLOCK;
    return -1;
}

int CreateExclusive(const std::string& path) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && !MayOpen(st, true)) return -1;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return -1;
        if (!LockOrClose(fd)) return -1;
        if (!LockedAtPath(fd, path)) {
            ::close(fd);
            continue;
        }
        if (::ftruncate(fd, 0) != 0) {
            int err = errno;
            ::close(fd);
            errno = err;
            return -1;
        }
        NoteHeld(fd);
        return fd;
    }
    errno = EWOULDBLOCK;
    return -1;
}

void CloseFile(int fd) {
    if (fd < 0) return;
    ForgetHeld(fd);
    ::close(fd);
}

int64_t ReadFile(int fd, void* buffer, int64_t count) {
    return Transfer(static_cast<char*>(buffer), count, [fd](char* at, size_t n) { return ::read(fd, at, n); });
}

int64_t WriteFile(int fd, const void* buffer, int64_t count) {
    return Transfer(static_cast<const char*>(buffer), count,
                    [fd](const char* at, size_t n) { return ::write(fd, at, n); });
}

int64_t WriteFileAt(int fd, const void* buffer, int64_t count, int64_t pos) {
    const char* start = static_cast<const char*>(buffer);
    return Transfer(start, count, [fd, start, pos](const char* at, size_t n) {
        return ::pwrite(fd, at, n, static_cast<off_t>(pos + (at - start)));
    });
}

bool TruncateFile(int fd, int64_t size) {
    while (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool FlushFile(int fd) { return ::fsync(fd) == 0; }

int64_t SeekFile(int fd, int64_t offset, int origin) {
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) {
        errno = EINVAL;
        return -1;
    }
    off_t r = ::lseek(fd, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

bool IsHeld(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool held = false;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        held = errno == EWOULDBLOCK || errno == EAGAIN;
        break;
    }
    ::close(fd);  // drops the probe's own lock
    return held;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) return false;
    if (IsHeld(from)) {
        errno = EBUSY;
        return false;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link fails on an existing target.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    if (::unlink(from.c_str()) != 0) {
        int err = errno;
        ::unlink(to.c_str());
        errno = err;
        return false;
    }
    return true;
}

bool DeleteUnheld(const std::string& path) {
    if (!IsRegularFile(path)) {
        errno = ENOENT;
        return false;
    }
    if (IsHeld(path)) {
        errno = EBUSY;
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

bool MayChangeFolder(const std::string& path) { return ::access(path.c_str(), W_OK | X_OK) == 0; }

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasWriteBit(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && WriteBits(st);
}

int64_t FileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool AppendFile::Open(const std::string& path, bool create) {
    Close();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !WriteBits(st)) {
        errno = EACCES;  // a read-only file, whoever asks
        return false;
    }
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0);
    fd_ = ::open(path.c_str(), flags, 0666);
    return fd_ >= 0;
}

bool AppendFile::Write(const std::string& bytes) {
    if (fd_ < 0) return false;
    return WriteFile(fd_, bytes.data(), static_cast<int64_t>(bytes.size())) ==
           static_cast<int64_t>(bytes.size());
}

void AppendFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
