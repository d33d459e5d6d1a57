#include "platform/console/console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/console/stop_signals.h"
#include "platform/locale/codepage.h"

namespace platform {
namespace {

std::string ForTerminal(const std::string& bytes, CodePage cp) {
    return cp == CodePage::Cp866 ? Cp866ToUtf8(bytes) : Cp1251ToUtf8(bytes);
}

void WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ConsoleError(std::string("Cannot write to the console: ") + std::strerror(errno));
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace

void IgnoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

// Asked once: what the descriptors are does not change while the program
// runs, and Output may write many lines.
bool StdoutIsTerminal() {
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    return terminal;
}

bool StdinIsTerminal() {
    static const bool terminal = ::isatty(STDIN_FILENO) == 1;
    return terminal;
}

void WriteStdout(const std::string& bytes, CodePage cp) {
    WriteAll(STDOUT_FILENO, StdoutIsTerminal() ? ForTerminal(bytes, cp) : bytes);
}

void WriteStderr(const std::string& bytes, CodePage cp) {
    try {
        WriteAll(STDERR_FILENO, ::isatty(STDERR_FILENO) == 1 ? ForTerminal(bytes, cp) : bytes);
    } catch (const ConsoleError&) {
        // Nowhere left to report it.
    }
}

bool ReadStdinLine(std::string& line, CodePage cp) {
    // Read byte by byte so that nothing past the line is taken from a
    // pipe that a later reader (or a child) may share.
    std::string raw;
    bool any = false;
    for (;;) {
        // A stop signal ends the wait for a line; the read is not taken up
        // again.
        if (!WaitForInput(STDIN_FILENO)) throw StopRequested(StopSignal());
        char c;
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ConsoleError(std::string("Cannot read from the console: ") + std::strerror(errno));
        }
        if (n == 0) break;
        any = true;
        if (c == '\n') break;
        raw += c;
    }
    if (!any) return false;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (StdinIsTerminal()) {
        std::string converted;
        bool ok = cp == CodePage::Cp866 ? Utf8ToCp866(raw, converted) : Utf8ToCp1251(raw, converted);
        if (ok) raw = std::move(converted);
    }
    line = std::move(raw);
    return true;
}

}  // namespace platform
