// Helpers shared by the dBase engine tests: a fresh folder per test, whole
// files as bytes, journal lines without their time, a file class that
// fails on request, and another process that holds a file a while.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "foundation/dbf/dbf_data.h"
#include "foundation/dbf/dbf_tables.h"
#include "tests/support/temp_folder.h"

namespace dbftest {

namespace fs = std::filesystem;

using testsupport::TempFolder;

inline std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Spit(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

// The journal's lines with the date-time text in front of each checked and
// cut off ("dd.mm.yyyy" and, except at midnight, " h:nn:ss").
inline std::vector<std::string> JournalLines(const std::string& path) {
    static const std::regex stamp(R"(^\d\d\.\d\d\.\d{4}( \d{1,2}:\d\d:\d\d)?)");
    std::vector<std::string> out;
    std::string all = Slurp(path);
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find("\r\n", pos);
        if (end == std::string::npos) {
            out.push_back("<no CR LF>" + all.substr(pos));
            break;
        }
        std::string line = all.substr(pos, end - pos);
        std::smatch m;
        if (std::regex_search(line, m, stamp))
            out.push_back(line.substr(m.length(0)));
        else
            out.push_back("<no time>" + line);
        pos = end + 2;
    }
    return out;
}

inline TDBF_Fields MakeFields(std::initializer_list<std::tuple<const char*, char, int, int>> list,
                              bool compact = false) {
    TDBF_Fields f;
    for (auto& [name, type, len, dec] : list)
        AddField(f, name, type, static_cast<uint16_t>(len), static_cast<uint8_t>(dec), compact);
    return f;
}

// A file class over TFile that fails on request: writes to files whose
// name contains a text after a number of successful writes (with the error
// of a full disk), and one rename or replacement after a number of
// successful ones.
struct Faults {
    std::string writeTarget;  // name part that selects the files
    int writesLeft = -1;      // -1 never fails
    int renamesLeft = -1;
    int replacesLeft = -1;
    bool shortWrites = false;  // a failing write moves all but its last byte
    bool fullDisk = false;     // once failing, writes go only inside the file's size
    bool oneShot = false;      // only the one write fails, later ones work
};

inline Faults& CurrentFaults() {
    static Faults f;
    return f;
}

// Whether this replacement is the one to fail (counted down by both kinds
// of replacement: by name, and of a file the caller holds open).
inline bool ReplaceFails() {
    Faults& f = CurrentFaults();
    if (f.replacesLeft == 0) {
        f.replacesLeft = -1;
        return true;
    }
    if (f.replacesLeft > 0) --f.replacesLeft;
    return false;
}

class FaultyFile : public TFile {
public:
    int Write(const void* buffer, int count) override {
        return Faulty(Seek64(0, 1), count, [&](int n) { return TFile::Write(buffer, n); });
    }
    int WriteAt(int64_t pos, const void* buffer, int count) override {
        return Faulty(pos, count, [&](int n) { return TFile::WriteAt(pos, buffer, n); });
    }
    bool ReplaceOpenFile(const std::string& finished) override {
        return !ReplaceFails() && TFile::ReplaceOpenFile(finished);
    }

private:
    template <class Move>
    int Faulty(int64_t pos, int count, Move move) {
        Faults& f = CurrentFaults();
        if (f.writesLeft >= 0 && !f.writeTarget.empty() && FullName.find(f.writeTarget) != std::string::npos) {
            if (f.writesLeft == 0) {
                if (f.oneShot) f.writesLeft = -1;
                errno = ENOSPC;
                if (f.fullDisk) {
                    // What lies inside the file is written, nothing beyond.
                    const int64_t room = std::max<int64_t>(0, Size() - pos);
                    if (room >= count) return move(count);
                    int n = room > 0 ? move(static_cast<int>(room)) : 0;
                    errno = ENOSPC;
                    return n > 0 ? n : -1;
                }
                if (!f.shortWrites || count < 2) return -1;
                return move(count - 1);  // all but the last byte
            }
            --f.writesLeft;
        }
        return move(count);
    }
};

class FaultyClass : public TFileClass {
public:
    std::unique_ptr<TFileHandle> Make() const override { return std::make_unique<FaultyFile>(); }
    bool FileExists(const std::string& n) const override { return TFile::FileExists(n); }
    bool RenameFile(const std::string& a, const std::string& b) const override {
        Faults& f = CurrentFaults();
        if (f.renamesLeft == 0) {
            f.renamesLeft = -1;  // one failure, then renames work again
            return false;
        }
        if (f.renamesLeft > 0) --f.renamesLeft;
        return TFile::RenameFile(a, b);
    }
    bool DeleteFile(const std::string& n) const override { return TFile::DeleteFile(n); }
    int64_t FileSizeOf(const std::string& n) const override { return TFile::FileSizeOf(n); }
    bool ReplaceFile(const std::string& a, const std::string& b) const override {
        return !ReplaceFails() && TFile::ReplaceFile(a, b);
    }
};

// Installs the faulty class for the lifetime of the object.
struct FaultyFiles {
    FaultyClass cls;
    const TFileClass* saved = FileClass;
    FaultyFiles() {
        CurrentFaults() = Faults{};
        FileClass = &cls;
    }
    ~FaultyFiles() {
        FileClass = saved;
        CurrentFaults() = Faults{};
    }
};

// Makes every file object of class FILE (over TFile) while it lives.
template <class File>
struct UsingFiles {
    struct Class : FaultyClass {
        std::unique_ptr<TFileHandle> Make() const override { return std::make_unique<File>(); }
    } cls;
    const TFileClass* saved = FileClass;
    UsingFiles() { FileClass = &cls; }
    ~UsingFiles() { FileClass = saved; }
};

// A child process that holds FILE (its exclusive lock) for MS milliseconds
// and then ends, as another run would. Made once the child holds it.
class HoldingProcess {
public:
    HoldingProcess(const std::string& file, int ms) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            TFile held;
            const char c = held.Open(file, fmRead) ? '1' : '0';
            if (::write(ready[1], &c, 1) != 1) ::_exit(2);
            ::usleep(static_cast<useconds_t>(ms) * 1000);
            ::_exit(0);
        }
        char c = 0;
        holds_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c == '1';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;
    // Waits for the child's end.
    ~HoldingProcess() {
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    bool Holds() const { return holds_; }

private:
    pid_t pid_ = -1;
    bool holds_ = false;
};

}  // namespace dbftest
