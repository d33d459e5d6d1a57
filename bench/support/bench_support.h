// What the benchmarks share: scratch folders, the names of the trace
// files, the peak memory of a run in a child process of its own, and the
// best time of a peer program.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace benchsupport {

// A new folder under the temporary folder, named after STEM.
inline std::string NewFolder(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "_XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder for " + stem);
    return pattern;
}

// A new folder, removed with everything in it when the value goes.
struct Folder {
    std::string path;
    explicit Folder(const std::string& stem) : path(NewFolder(stem)) {}
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

// The trace file of roll-over NUMBER, the first file for -1.
inline std::string TraceName(int number) {
    if (number < 0) return "resultTestRunVar.log";
    char name[32];
    std::snprintf(name, sizeof name, "resultTestRunVar%03d.log", number);
    return name;
}

// Every trace file name of FOLDER made a link to /dev/null, so that a
// traced run formats its entries and writes them nowhere.
inline void TraceToDevNull(const std::string& folder) {
    for (int n = -1; n < 256; ++n) std::filesystem::create_symlink("/dev/null", folder + "/" + TraceName(n));
}

// Runs RUN in a child process; the child's peak resident size in KiB, or
// -1 when RUN threw or the child failed.
template <class F>
long PeakKiBInChild(F run) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(fds[0]);
        long peak = -1;
        try {
            run();
            rusage u{};
            ::getrusage(RUSAGE_SELF, &u);
            peak = u.ru_maxrss;
        } catch (...) {
            peak = -1;
        }
        const ssize_t w = ::write(fds[1], &peak, sizeof peak);
        _exit(w == sizeof peak ? 0 : 1);
    }
    ::close(fds[1]);
    long peak = -1;
    if (::read(fds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return peak;
}

// The peak resident size in KiB of PROGRAM running the script file SOURCE
// in a scratch folder whose trace files lead to /dev/null; -1 on failure.
inline long ProgramPeakKiB(const std::string& program, const std::string& source) {
    Folder folder("program_peak");
    TraceToDevNull(folder.path);
    const std::string file = folder.path + "/run.txt";
    std::ofstream(file, std::ios::binary) << source;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::chdir(folder.path.c_str()) != 0) _exit(127);
        // Its console talk is not what is measured.
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        ::execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage u{};
    if (::wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return u.ru_maxrss;
}

// A steady clock's duration in seconds.
inline double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The best of RUNS runs of the peer COMMAND, in seconds; -1 when it cannot
// run. The peer prints one line, its result and the seconds it measured
// itself; RESULT, when given, gets the result of each run that printed one.
inline double BestPeerRun(const std::string& command, int runs, double* result = nullptr) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        FILE* p = ::popen(command.c_str(), "r");
        if (!p) return -1;
        char line[256] = {};
        const bool got = std::fgets(line, sizeof line, p) != nullptr;
        if (::pclose(p) != 0 || !got) return -1;
        double value = 0, seconds = 0;
        if (std::sscanf(line, "%lf %lf", &value, &seconds) != 2) return -1;
        if (result) *result = value;
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

}  // namespace benchsupport
