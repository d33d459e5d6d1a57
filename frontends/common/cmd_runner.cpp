#include "frontends/common/cmd_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/locale/case_tables.h"
#include "platform/locale/codepage.h"

extern char** environ;

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }
    int Get() const { return fd_; }
    void Close() { Reset(-1); }
    void Reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

bool MakePipe(Fd& Read, Fd& Write) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    Read.Reset(fds[0]);
    Write.Reset(fds[1]);
    return true;
}

// The pieces as the child's argument vector, each in UTF-8, which is what
// the programs started here expect of their arguments.
struct ArgVector {
    std::vector<std::string> text;
    std::vector<char*> ptrs;
    explicit ArgVector(const std::vector<std::string>& Pieces) {
        for (const std::string& p : Pieces) text.push_back(platform::Cp1251ToUtf8(p));
        for (std::string& t : text) ptrs.push_back(t.data());
        ptrs.push_back(nullptr);
    }
};

// Starts Program (looked up through PATH when Search) with the pieces;
// -1 when it cannot be started. Standard input is /dev/null; Out and Err
// (when not -1) become standard output and standard error; the child leads
// a process group of its own and starts with the default signal handling.
pid_t Spawn(const ArgVector& Argv, bool Search, int Out, int Err, int* Error = nullptr) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (Out >= 0) posix_spawn_file_actions_adddup2(&actions, Out, 1);
    if (Err >= 0) posix_spawn_file_actions_adddup2(&actions, Err, 2);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = Search ? posix_spawnp(&pid, Argv.ptrs[0], &actions, &attr, Argv.ptrs.data(), environ)
                          : posix_spawn(&pid, Argv.ptrs[0], &actions, &attr, Argv.ptrs.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (Error != nullptr) *Error = rc;
    return rc == 0 ? pid : -1;
}

// The child's wait status once it has ended.
int Reap(pid_t Pid) {
    int status = 0;
    while (waitpid(Pid, &status, 0) < 0) {
        if (errno != EINTR) return 0;
    }
    return status;
}

// How much of standard error a run keeps: enough for a message box.
constexpr size_t kKeptErrors = 4096;

// Reads both pipes until each has reached its end, so that the child never
// blocks on a full pipe; standard output is kept, of standard error its
// first kKeptErrors bytes.
void Drain(int Out, int Err, std::string& Kept, std::string& Errors) {
    char chunk[256];
    pollfd fds[2] = {{Out, POLLIN, 0}, {Err, POLLIN, 0}};
    int live = 2;
    while (live > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                if (i == 0) Kept.append(chunk, static_cast<size_t>(n));
                else if (Errors.size() < kKeptErrors)
                    Errors.append(chunk, std::min(static_cast<size_t>(n), kKeptErrors - Errors.size()));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;  // the end, or a pipe that cannot be read
                --live;
            }
        }
    }
}

}  // namespace

void ChildControl::Kill() {
    std::lock_guard<std::mutex> hold(Lock_);
    Killed_ = true;
    if (Group_ > 0) kill(-Group_, SIGKILL);
}

void ChildControl::Started(pid_t Group) {
    std::lock_guard<std::mutex> hold(Lock_);
    Group_ = Group;
    if (Killed_) kill(-Group_, SIGKILL);
}

void ChildControl::Ended() {
    std::lock_guard<std::mutex> hold(Lock_);
    Group_ = 0;  // reaped: the number may be given to another process now
}

ChildEnd RunCaptured(const ChildCommand& Cmd, bool, Ars& Lines, ChildControl* Control) {
    ChildEnd end;
    if (Cmd.Args.empty() || Cmd.Args[0].empty()) return end;
    Fd outRead, outWrite, errRead, errWrite;
    if (!MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite)) {
        end.StartError = errno;
        return end;
    }
    const ArgVector argv(Cmd.Args);
    const pid_t pid = Spawn(argv, false, outWrite.Get(), errWrite.Get(), &end.StartError);
    if (pid < 0) return end;
    end.Started = true;
    if (Control) Control->Started(pid);
    // The child holds the write ends now; reading ends when it closes them.
    outWrite.Close();
    errWrite.Close();
    std::string output;
    Drain(outRead.Get(), errRead.Get(), output, end.Errors);
    const int status = Reap(pid);
    if (Control) Control->Ended();
    if (WIFSIGNALED(status)) end.Signal = WTERMSIG(status);
    else if (WIFEXITED(status)) end.ExitCode = WEXITSTATUS(status);
    StreamToLines(output, Lines);
    return end;
}

bool FitsCommandLine(const ChildCommand& Cmd) {
    // Linux takes a quarter of the stack limit for a new program's
    // arguments and environment, never more than 6 MiB, with a pointer for
    // each string; one string may have at most 32 pages.
    const long argMax = sysconf(_SC_ARG_MAX);
    const long page = sysconf(_SC_PAGESIZE);
    const size_t total = std::min<size_t>(argMax > 0 ? static_cast<size_t>(argMax) : 131072, size_t{6} << 20);
    const size_t perString = 32 * static_cast<size_t>(page > 0 ? page : 4096);
    // Room for what the system adds: the program's path and a little more.
    size_t used = 2 * 4096;
    const ArgVector argv(Cmd.Args);
    for (const std::string& a : argv.text) {
        if (a.size() + 1 > perString) return false;
        used += a.size() + 1 + sizeof(char*);
    }
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) used += std::strlen(*e) + 1 + sizeof(char*);
    return used <= total;
}

void StreamToLines(const std::string& Bytes, Ars& Lines) { Lines = SplitString(Bytes, "\r\n"); }

bool RunApplication(const std::string& App, const std::string& Params) {
    std::vector<std::string> pieces;
    pieces.push_back(platform::UpperLatin(App) == "EXCEL.EXE" ? std::string("xdg-open") : App);
    std::string file = Params;
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
    if (!file.empty()) pieces.push_back(file);
    const ArgVector argv(pieces);
    Fd devNull(open("/dev/null", O_WRONLY | O_CLOEXEC));
    const pid_t pid = Spawn(argv, true, devNull.Get(), devNull.Get());
    if (pid < 0) return false;
    std::thread([pid] { Reap(pid); }).detach();  // not waited for, but no zombie stays
    return true;
}
