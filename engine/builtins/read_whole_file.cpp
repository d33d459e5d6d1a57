/*
 * Reads a whole file into a string with POSIX calls. The path goes through platform::OsPath, is
 * opened read-only and close-on-exec, is checked not to be a directory, and is then read in 64 KiB
 * chunks until read returns zero. Fd closes the descriptor on every way out, including when Fail
 * raises a ScriptError carrying the strerror text.
 */
#include "engine/builtins/read_whole_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/errors/script_error.h"
#include "platform/files/os_path.h"

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void Fail(const char* what, const std::string& path, int err) {
    RaiseScriptError(std::string(what) + " \"" + path + "\": " + std::strerror(err));
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    const std::string osPath = platform::OsPath(path);
    // A name with a zero byte in it names no file.
    if (osPath.find('\0') != std::string::npos) Fail("Cannot open file", path, ENOENT);
    Fd fd(::open(osPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) Fail("Cannot open file", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) Fail("Cannot read file", path, errno);
    if (S_ISDIR(st.st_mode)) Fail("Cannot read file", path, EISDIR);
    std::string text;
    // The size only reserves room: the loop reads until end of file whatever it says, so a
    // reported size of 0 still reads every byte.
    text.reserve(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            // A read interrupted by a signal is retried instead of reported.
            if (errno == EINTR) continue;
            Fail("Cannot read file", path, errno);
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}
