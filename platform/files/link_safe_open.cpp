#include "platform/files/link_safe_open.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/whole_file_save.h"

namespace platform {

namespace {

// A descriptor closed when the object goes; errno survives the close.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ < 0) return;
        const int err = errno;
        ::close(fd_);
        errno = err;
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

// Opens the target of the link LINK (a descriptor of the link itself, from
// O_PATH | O_NOFOLLOW) as following it would. The target read through the
// descriptor is that of the link that was checked, whatever the name
// holds meanwhile; a relative target is taken from the link's folder DIR.
int FollowLink(int dir, int link, int flags, mode_t mode) {
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t n = ::readlinkat(link, "", target.data(), target.size());
    if (n < 0) return -1;
    if (static_cast<size_t>(n) >= target.size()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    target[static_cast<size_t>(n)] = '\0';
    return ::openat(dir, target.data(), flags, mode);
}

// Puts a new empty file in the place of the link NAME: the file is made
// under a temporary name beside it and renamed over the link, so that the
// name is never missing and the link's target is never touched.
int ReplaceLink(int dir, const std::string& name, int flags, mode_t mode) {
    const int access = (flags & O_ACCMODE) | O_CLOEXEC;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = TemporaryName(name, static_cast<long>(::getpid()), attempt);
        const int fd = ::openat(dir, temp.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        if (::renameat(dir, temp.c_str(), dir, name.c_str()) == 0) return fd;
        const int err = errno;
        ::unlinkat(dir, temp.c_str(), 0);
        ::close(fd);
        errno = err;
        return -1;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

int OpenLinkSafe(const std::string& folder, const std::string& name, int flags, mode_t mode) {
    const Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) return -1;
    flags |= O_CLOEXEC;
    // Another process may swap what the name holds between the steps: each
    // step refuses to follow a link it has not checked, and the whole is
    // tried again when the name changed kind under it.
    for (int tries = 0; tries < 8; ++tries) {
        const int fd = ::openat(dir.Get(), name.c_str(), flags | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != ELOOP) return fd;
        const Descriptor link(::openat(dir.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (link.Get() < 0) {
            if (errno == ENOENT) continue;
            return -1;
        }
        struct stat linkStat {}, dirStat {};
        if (::fstat(link.Get(), &linkStat) != 0 || ::fstat(dir.Get(), &dirStat) != 0) return -1;
        if (!S_ISLNK(linkStat.st_mode)) continue;
        if (linkStat.st_uid == ::geteuid() || linkStat.st_uid == dirStat.st_uid)
            return FollowLink(dir.Get(), link.Get(), flags, mode);
        return ReplaceLink(dir.Get(), name, flags, mode);
    }
    errno = ELOOP;
    return -1;
}

}  // namespace platform
