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
#include "tests/support/temp_folder.h"

// A fresh folder under the tests' temporary folder with a copy of PROGRAM
// in it, so that "ErrorScript.log" lands beside the copy there; removed
// with everything in it when the object goes.
class ProgramCopy {
public:
    ProgramCopy(const std::string& program, const std::string& prefix)
        : folder_(prefix), dir_(std::filesystem::canonical(folder_.Path())), exe_(dir_ / "script") {
        std::filesystem::copy_file(program, exe_);
    }
    const std::filesystem::path& Dir() const { return dir_; }
    const std::filesystem::path& Exe() const { return exe_; }

private:
    testsupport::TempFolder folder_;
    std::filesystem::path dir_, exe_;
};

struct ScriptRun {
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error
    int code = -1;    // exit code
    int signal = 0;   // the signal that ended it, 0 when it exited
};

enum class Stdin { DevNull, Pipe };
enum class Stdout { Pipe, Closed };

// A started run of PROGRAM: its standard input and output stay open, so
// that a test can talk with it while it runs (two processes on one file).
struct StartedProgram {
    pid_t pid = -1;
    int in = -1;   // write end of standard input (-1 with Stdin::DevNull)
    int out = -1;  // read end of standard output
    std::filesystem::path errFile;

    // Writes BYTES to its standard input.
    void Send(const std::string& bytes) const {
        ssize_t w = ::write(in, bytes.data(), bytes.size());
        (void)w;
    }
    // Reads standard output until TEXT has come (or the output ends); all
    // read so far.
    std::string ReadUntil(const std::string& text) {
        while (seen.find(text) == std::string::npos && ReadMore()) {
        }
        return seen;
    }
    // Closes its input, reads the rest of its output and waits for its end.
    ScriptRun Finish() {
        if (in >= 0) ::close(in);
        ScriptRun r;
        while (ReadMore()) {
        }
        r.out = seen;
        ::close(out);
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        r.err = ReadFileBytes(errFile);
        std::filesystem::remove(errFile);
        return r;
    }
    std::string seen;  // standard output read so far

private:
    bool ReadMore() {
        char buf[4096];
        ssize_t n = ::read(out, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<size_t>(n));
        return true;
    }
};

// Starts PROGRAM with ARGS in FOLDER; standard error goes to a file there
// (ERR_NAME), read by Finish.
inline StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& folder, Stdin in = Stdin::Pipe,
                                   Stdout outMode = Stdout::Pipe, const std::string& errName = ".stderr") {
    StartedProgram p;
    int inPipe[2], outPipe[2];
    // The test's ends close on exec, so that a run started later does not
    // keep this one's input open.
    if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0) return p;
    p.errFile = folder / errName;
    p.pid = ::fork();
    if (p.pid == 0) {
        if (::chdir(folder.c_str()) != 0) _exit(127);
        if (in == Stdin::Pipe) {
            ::dup2(inPipe[0], 0);
        } else {
            int n = ::open("/dev/null", O_RDONLY);
            ::dup2(n, 0);
            ::close(n);
        }
        int e = ::open(p.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    p.out = outPipe[0];
    p.in = inPipe[1];
    if (in != Stdin::Pipe) {
        ::close(inPipe[1]);
        p.in = -1;
    }
    return p;
}

// Runs PROGRAM with ARGS in FOLDER. With Stdin::Pipe, INPUT is written into
// the pipe, which is then closed.
inline ScriptRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& folder, Stdin in = Stdin::DevNull,
                            const std::string& input = std::string(), Stdout outMode = Stdout::Pipe) {
    StartedProgram p = StartProgram(program, args, folder, in, outMode);
    if (p.pid < 0) return ScriptRun();
    // Small inputs fit in the pipe's buffer.
    if (in == Stdin::Pipe && !input.empty()) p.Send(input);
    return p.Finish();
}
