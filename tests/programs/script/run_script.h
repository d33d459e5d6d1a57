// Runs the built program `script` as a child process in a folder of its
// own, feeding standard input and capturing standard output through pipes.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

struct ScriptRun {
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error
    int code = -1;    // exit code
};

enum class Stdin { DevNull, Pipe };
enum class Stdout { Pipe, Closed };

// Runs PROGRAM with ARGS in FOLDER. With Stdin::Pipe, INPUT is written into
// the pipe, which is then closed.
inline ScriptRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& folder, Stdin in = Stdin::DevNull,
                            const std::string& input = std::string(), Stdout outMode = Stdout::Pipe) {
    ScriptRun r;
    int inPipe[2], outPipe[2];
    if (::pipe(inPipe) != 0 || ::pipe(outPipe) != 0) return r;
    const std::filesystem::path errFile = folder / ".stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) _exit(127);
        if (in == Stdin::Pipe) {
            ::dup2(inPipe[0], 0);
        } else {
            int n = ::open("/dev/null", O_RDONLY);
            ::dup2(n, 0);
            ::close(n);
        }
        int e = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(e, 2);
        ::close(e);
        if (outMode == Stdout::Pipe)
            ::dup2(outPipe[1], 1);
        else
            ::close(1);
        ::close(inPipe[0]);
        ::close(inPipe[1]);
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    if (in == Stdin::Pipe && !input.empty()) {
        // Small inputs fit in the pipe's buffer.
        ssize_t w = ::write(inPipe[1], input.data(), input.size());
        (void)w;
    }
    ::close(inPipe[1]);
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(outPipe[0], buf, sizeof buf);
        if (n <= 0) break;
        r.out.append(buf, static_cast<size_t>(n));
    }
    ::close(outPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadFileBytes(errFile);
    std::filesystem::remove(errFile);
    return r;
}
