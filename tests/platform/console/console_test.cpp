/*
 * Checks console input and output by pointing stdin or stdout at a pipe. Written bytes pass
 * through unchanged for either code page, lines are split on CRLF or LF until end of input, and a
 * write to a pipe with no reader raises ConsoleError. The process helpers are checked for argument
 * conversion and for the program and folder paths.
 */
#include "platform/console/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/console/process.h"

using namespace platform;

namespace {

// Points a standard descriptor at a pipe for the life of the object.
class Redirect {
public:
    // The original descriptor is saved so the destructor can put it back; stdin gets the pipe's
    // read end, the others its write end.
    explicit Redirect(int fd) : fd_(fd) {
        EXPECT_EQ(::pipe(pipe_), 0);
        saved_ = ::dup(fd);
        ::dup2(fd == STDIN_FILENO ? pipe_[0] : pipe_[1], fd);
    }
    ~Redirect() {
        ::dup2(saved_, fd_);
        ::close(saved_);
        if (pipe_[0] >= 0) ::close(pipe_[0]);
        if (pipe_[1] >= 0) ::close(pipe_[1]);
    }
    void Feed(const std::string& s) {
        EXPECT_EQ(::write(pipe_[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
        ::close(pipe_[1]);
        pipe_[1] = -1;
    }
    // fd is put back and the write end closed before reading, because read sees end of input only
    // once no write end stays open.
    std::string Drain() {
        ::dup2(saved_, fd_);
        ::close(pipe_[1]);
        pipe_[1] = -1;
        std::string out;
        char buf[256];
        ssize_t n;
        while ((n = ::read(pipe_[0], buf, sizeof buf)) > 0) out.append(buf, n);
        return out;
    }

private:
    int fd_;
    int saved_;
    int pipe_[2] = {-1, -1};
};

}  // namespace

TEST(Console, PipeGetsExactBytes) {
    Redirect r(STDOUT_FILENO);
    WriteStdout(std::string("\x8F\xE0\xA8\0\r\n", 6), CodePage::Cp866);
    WriteStdout("\xCF: ", CodePage::Cp1251);
    EXPECT_EQ(r.Drain(), std::string("\x8F\xE0\xA8\0\r\n\xCF: ", 9));
}

TEST(Console, ReadsLinesUntilEndOfInput) {
    Redirect r(STDIN_FILENO);
    r.Feed("one\r\ntwo\n\nlast");
    std::string line;
    std::vector<std::string> got;
    while (ReadStdinLine(line, CodePage::Cp866)) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "", "last"}));
    EXPECT_FALSE(ReadStdinLine(line, CodePage::Cp866));
}

TEST(Console, ClosedPipeIsAnError) {
    // Called first because, by default, a write to a pipe with no reader raises SIGPIPE, which
    // ends the process.
    IgnoreBrokenPipe();
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    int saved = ::dup(STDOUT_FILENO);
    ::dup2(p[1], STDOUT_FILENO);
    ::close(p[1]);
    ::close(p[0]);
    EXPECT_THROW(WriteStdout("x", CodePage::Cp866), ConsoleError);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
}

TEST(Process, ArgumentsAndPaths) {
    EXPECT_EQ(ArgumentToCp1251("Да"), "\xC4\xE0");
    // Bytes that are not valid UTF-8 come back unchanged.
    EXPECT_EQ(ArgumentToCp1251("\xFF\xFE"), "\xFF\xFE");
    EXPECT_NE(ProgramPath().find("platform_console_test"), std::string::npos);
    EXPECT_FALSE(CurrentFolder().empty());
}
