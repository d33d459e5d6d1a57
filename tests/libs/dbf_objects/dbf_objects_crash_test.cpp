// Tables of script runs that end badly: killed while appending, stopped by
// a signal, out of disk space. The engine and python3-dbfread read what the
// run left.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/command_output.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::TempFolder;
using Clock = std::chrono::steady_clock;

// A running `script` with its standard output in a pipe; standard error
// goes to the file ".stderr" in the folder.
struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string printed;

    // FILE_LIMIT, when given, caps the size of every file the run writes.
    Child(const std::string& folder, const std::string& script, rlim_t fileLimit = RLIM_INFINITY) {
        int p[2];
        if (::pipe(p) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            if (::chdir(folder.c_str()) != 0) _exit(127);
            ::dup2(p[1], 1);
            int e = ::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(e, 2);
            ::close(p[0]);
            ::close(p[1]);
            if (fileLimit != RLIM_INFINITY) {
                // A file that reaches the limit fails its write as a full disk does.
                ::signal(SIGXFSZ, SIG_IGN);
                struct rlimit r {fileLimit, fileLimit};
                ::setrlimit(RLIMIT_FSIZE, &r);
            }
            ::execl(SCRIPT_BINARY, SCRIPT_BINARY, script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(p[1]);
        out = p[0];
    }
    ~Child() {
        if (out >= 0) ::close(out);
    }

    // Reads what arrives within MS milliseconds; false at the end of output.
    bool Read(int ms) {
        pollfd f{out, POLLIN, 0};
        if (::poll(&f, 1, ms) <= 0) return true;
        char buf[4096];
        ssize_t n = ::read(out, buf, sizeof buf);
        if (n <= 0) return false;
        printed.append(buf, static_cast<size_t>(n));
        return true;
    }
    // Waits for the end of the output and of the process; its wait status.
    int Finish() {
        while (Read(1000)) {
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }
    // The last number printed on a line of its own that was ended.
    long LastNumber() const {
        long last = 0;
        size_t pos = 0;
        for (size_t end; (end = printed.find('\n', pos)) != std::string::npos; pos = end + 1) {
            const std::string line = printed.substr(pos, end - pos);
            char* stop = nullptr;
            long n = std::strtol(line.c_str(), &stop, 10);
            if (stop != line.c_str() && (*stop == '\r' || *stop == '\0')) last = n;
        }
        return last;
    }
};

struct Shape {
    uint32_t count = 0;   // the header's record count
    uint32_t whole = 0;   // the whole records in the file
    bool endMark = false;  // a 1A byte right after the counted records, and the file ends there
};

Shape ShapeOf(const std::string& path) {
    const std::string b = ReadFileBytes(path);
    Shape s;
    if (b.size() < 32) return s;
    auto byte = [&](size_t i) { return uint32_t(static_cast<uint8_t>(b[i])); };
    s.count = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    const uint32_t header = byte(8) | byte(9) << 8, length = byte(10) | byte(11) << 8;
    s.whole = b.size() > header ? static_cast<uint32_t>((b.size() - header) / length) : 0;
    const size_t end = header + size_t(s.count) * length;
    s.endMark = b.size() == end + 1 && b[end] == '\x1A';
    return s;
}

void Write(const TempFolder& t, const std::string& name, const std::string& text) {
    std::ofstream(t / name, std::ios::binary) << text;
}

// What the engine reads of table K: its record count, the N of its last
// record and of record AT.
std::string EngineView(const TempFolder& t, long at) {
    Write(t, "view.script",
          "db = DBF('k', 'r'); Output(db.Rows); db.Position = db.Rows; Output(db.N); db.Position = " + std::to_string(at) +
              "; Output(db.N);");
    return testsupport::RunCommand("cd " + t.Path() + " && " SCRIPT_BINARY " view.script 2>&1").Output;
}

// What dbfread reads of table NAME: the number of records and whether
// every record's N is its number.
std::string DbfreadView(const TempFolder& t, const std::string& name) {
    Write(t, "view.py",
          "import dbfread\n"
          "n = [r['N'] for r in dbfread.DBF('" + name + ".dbf')]\n"
          "print(len(n), n == list(range(1, len(n) + 1)))\n");
    return testsupport::RunCommand("cd " + t.Path() + " && /usr/bin/python3 view.py 2>&1").Output;
}

// The number of records shapelib's dbfdump lists.
std::string DbfdumpRecords(const TempFolder& t, const std::string& name) {
    return testsupport::RunCommand("cd " + t.Path() + " && dbfdump -m " + name + ".dbf | grep -c '^Record: '").Output;
}

std::string Line(long n) { return std::to_string(n) + "\r\n"; }

// A run appending in a loop is killed (or stopped by a signal) at 24 moments
// drawn from a seeded generator; each new run appends to what the last one
// left. Every record whose number the run printed is in the table, the
// header counts the whole records, and a stopped run ends by its signal
// with its table closed.
TEST(DbfObjectsCrash, KilledAppendsKeepEveryRecordThatReturned) {
    TempFolder t;
    Write(t, "make.script", "DBF.Create('k', ['N' :> 'N,8', 'T' :> 'C,12']);");
    ASSERT_EQ(testsupport::RunCommand("cd " + t.Path() + " && " SCRIPT_BINARY " make.script >/dev/null; echo $?").Output,
              "0\n");
    Write(t, "append.script",
          "db = DBF('k'); while 1 do { db.Insert.Line(db.Rows + 1, 'record'); Output(db.Rows); }");
    std::mt19937 random(22);
    std::uniform_int_distribution<int> delay(0, 300);
    const int signals[] = {SIGKILL, SIGKILL, SIGKILL, SIGTERM, SIGKILL, SIGINT, SIGKILL, SIGHUP};
    long total = 0;
    for (int round = 0; round < 24; ++round) {
        const int signal = signals[round % 8];
        const int ms = delay(random);
        Child c(t.Path(), "append.script");
        ASSERT_GT(c.pid, 0);
        // The first record shows the run is appending; the kill comes MS later.
        while (c.LastNumber() == 0 && c.Read(5000)) {
        }
        const Clock::time_point at = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < at) c.Read(1);
        ::kill(c.pid, signal);
        const int status = c.Finish();
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        EXPECT_EQ(WTERMSIG(status), signal) << "round " << round;

        const long printed = c.LastNumber();
        const Shape s = ShapeOf(t / "k.dbf");
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(ms) + " ms, printed " +
                     std::to_string(printed) + ", counted " + std::to_string(s.count));
        EXPECT_GE(long(s.count), printed);
        EXPECT_GT(long(s.count), total);
        if (signal == SIGKILL) {
            // Killed between its record and its count, the record being
            // written is not counted; the readers that go by the end mark
            // (dbfread) see it whole.
            EXPECT_TRUE(s.whole == s.count || (s.whole == s.count + 1 && printed == long(s.count)));
            EXPECT_LE(long(s.count), printed + 1);
        } else {
            EXPECT_EQ(s.whole, s.count);
            EXPECT_TRUE(s.endMark);
        }
        EXPECT_EQ(EngineView(t, printed), "Programm Run\r\n" + Line(s.count) + Line(s.count) + Line(printed) + "\r\n");
        EXPECT_EQ(DbfreadView(t, "k"), std::to_string(s.whole) + " True\n");
        total = s.count;
    }
    // shapelib goes by the header's count.
    EXPECT_EQ(DbfdumpRecords(t, "k"), std::to_string(ShapeOf(t / "k.dbf").count) + "\n");
}

// A run whose table cannot grow any more fails with an error naming the
// table and the reason and ends with 1; the table holds whole records, all
// counted, the end mark after the last.
void ExpectFullTableFails(const TempFolder& run, const std::string& table, rlim_t fileLimit,
                          const std::string& reason) {
    Write(run, "fill.script",
          "DBF.Create('" + table + "', ['N' :> 'N,8', 'T' :> 'C,200']); db = DBF('" + table + "');"
          "i = 0; while i < 20000 do { i += 1; db.Insert.Line(i, 'text'); } Output('rows now ', db.Rows);");
    Child c(run.Path(), "fill.script", fileLimit);
    const int status = c.Finish();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(c.printed.find("rows now"), std::string::npos);
    // A failed run's error is the last entry of its trace.
    const std::string error =
        testsupport::RunCommand("cd " + run.Path() + " && grep -ah 'ERROR!!!' resultTestRunVar*.log").Output;
    EXPECT_NE(error.find(" of " + table + ".dbf could not be written: " + reason), std::string::npos) << error;
    const Shape s = ShapeOf(table + ".dbf");
    EXPECT_GT(s.count, 1000u);
    EXPECT_LT(s.count, 20000u);
    EXPECT_EQ(s.whole, s.count);
    EXPECT_TRUE(s.endMark);
    Write(run, "view.py",
          "import dbfread\n"
          "n = [r['N'] for r in dbfread.DBF('" + table + ".dbf')]\n"
          "print(len(n), n == list(range(1, len(n) + 1)))\n");
    EXPECT_EQ(testsupport::RunCommand("cd " + run.Path() + " && /usr/bin/python3 view.py 2>&1").Output,
              std::to_string(s.count) + " True\n");
    EXPECT_EQ(testsupport::RunCommand("dbfdump -m " + table + ".dbf | grep -c '^Record: '").Output,
              std::to_string(s.count) + "\n");
}

TEST(DbfObjectsCrash, AFileThatCannotGrowFailsTheRun) {
    TempFolder t;
    // Above the trace's roll-over size, so only the table meets the limit.
    ExpectFullTableFails(t, t / "f", 1 << 20, "File too large");
}

TEST(DbfObjectsCrash, AFullDiskFailsTheRun) {
    TempFolder t, disk;
    if (::mount("tmpfs", disk.Path().c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    ExpectFullTableFails(t, disk / "f", RLIM_INFINITY, "No space left on device");
    ::umount(disk.Path().c_str());
}

}  // namespace
