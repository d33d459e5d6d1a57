#include "engine/vm/trace_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/errors/script_error.h"
#include "platform/files/link_safe_open.h"

namespace {

[[noreturn]] void RaiseIoError(const std::string& what, const std::string& path, int err) {
    RaiseScriptError(what + " \"" + path + "\": " + std::strerror(err));
}

// "resultTestRunVar" + the roll-over number in three digits + ".log".
std::string SuccessorName(unsigned number) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03u", number);
    return std::string(TraceLog::kBaseName) + digits + ".log";
}

}  // namespace

TraceLog::~TraceLog() {
    try {
        Close();
    } catch (...) {
        // the process is ending; nothing is left to report to
    }
}

void TraceLog::SetSink(Sink sink) {
    Close();
    sink_ = sink;
    memory_.clear();
    written_ = 0;
}

void TraceLog::SetFolder(const std::string& folder) { folder_ = folder; }

std::string TraceLog::CurrentName() const {
    return rolled_ ? SuccessorName(number_) : std::string(kBaseName) + ".log";
}

std::string TraceLog::InFolder(const std::string& name) const {
    if (folder_.empty()) return name;
    return folder_.back() == '/' ? folder_ + name : folder_ + "/" + name;
}

std::string TraceLog::CurrentPath() const { return InFolder(CurrentName()); }

void TraceLog::RemoveLaterFiles() {
    // After a wrap every number has been written.
    if (sink_ != Sink::Files || wrapped_) return;
    const unsigned last = rolled_ ? number_ : 0;
    for (unsigned n = last + 1; n <= 256; ++n) ::unlink(InFolder(SuccessorName(n % 256)).c_str());
}

void TraceLog::Start() {
    Close();
    number_ = 0;
    rolled_ = false;
    wrapped_ = false;
    Depth = 0;
    OpenFile();
}

void TraceLog::Close() {
    if (sink_ == Sink::Memory) {
        WriteOut();
        return;
    }
    if (fd_ < 0) {
        used_ = 0;
        return;
    }
    try {
        WriteOut();
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        used_ = 0;
        throw;
    }
    ::close(fd_);
    fd_ = -1;
    written_ = 0;
}

void TraceLog::CutToWritten() {
    if (!regular_ || written_ >= keptBytes_) return;
    if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0)
        RaiseIoError("Cannot write the trace log", CurrentPath(), errno);
    keptBytes_ = written_;
}

void TraceLog::Flush() {
    if (fd_ >= 0 || sink_ == Sink::Memory) WriteOut();
}

void TraceLog::OpenFile() {
    if (sink_ == Sink::Memory) {
        memory_.clear();
        written_ = 0;
        return;
    }
    // Another user's link planted under the name is replaced, never written
    // through (a shared results folder).
    const int fd = platform::OpenLinkSafe(folder_, CurrentName(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) RaiseIoError("Cannot create the trace log", CurrentPath(), errno);
    // The file is rewritten in place: its old bytes are written over, and
    // what is left of them is cut off after each write. Cutting an
    // old file first would free its pages only for the writes to take new
    // ones, and a file system may write the blocks of a file cut to nothing
    // out to the disk when it is closed (to keep a replaced file whole across
    // a crash), which a log that rolls over every few hundred kilobytes pays
    // for again and again.
    struct stat st {};
    regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    keptBytes_ = regular_ ? static_cast<std::size_t>(st.st_size) : 0;
    fd_ = fd;
    written_ = 0;
}

void TraceLog::EnsureOpen() {
    if (fd_ < 0 && sink_ == Sink::Files) {
        used_ = 0;
        OpenFile();
    }
}

void TraceLog::WriteOut() {
    if (sink_ == Sink::Memory) {
        if (used_ > 0) memory_.append(buffer_.get(), used_);
        written_ += used_;
        total_ += used_;
        used_ = 0;
        return;
    }
    const char* p = buffer_.get();
    std::size_t left = used_;
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            used_ = 0;
            RaiseIoError("Cannot write the trace log", CurrentPath(), err);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        written_ += static_cast<std::size_t>(n);
        total_ += static_cast<uint64_t>(n);
    }
    used_ = 0;
    CutToWritten();
}

void TraceLog::RollOver() {
    Close();
    ++number_;  // 8 bits: 255 is followed by 0
    rolled_ = true;
    wrapped_ = wrapped_ || number_ == 0;
    OpenFile();
}

void TraceLog::Grow(std::size_t n) {
    // Beyond the flush size the buffer holds one large entry at most.
    const std::size_t capacity = std::max({used_ + n, 2 * capacity_, kFlushSize + 64 * 1024});
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (used_ > 0) std::memcpy(grown.get(), buffer_.get(), used_);
    buffer_ = std::move(grown);
    capacity_ = capacity;
}

void TraceLog::Append(std::string_view text) {
    if (text.empty()) return;
    char* at = Reserve(text.size());
    std::memcpy(at, text.data(), text.size());
    Commit(at + text.size());
}

void TraceLog::Indent() {
    const std::size_t n = 3 * static_cast<std::size_t>(Depth);
    if (n == 0) return;
    char* at = Reserve(n);
    std::memset(at, ' ', n);
    Commit(at + n);
}

void TraceLog::Line(std::string_view text) { Line(text, std::string_view()); }

void TraceLog::Line(std::string_view a, std::string_view b) {
    if (!enabled_) return;
    BeginLine();
    Append(a);
    Append(b);
    EndLine();
}

void TraceLog::BeginLine() {
    if (!enabled_) return;
    EnsureOpen();
    Indent();
}

void TraceLog::EndLine() {
    if (!enabled_) return;
    Append("\r\n");
    EndEntry();
}

void TraceLog::BeginEntry() {
    EnsureOpen();
    if (FileBytes() > kRollOverSize) RollOver();
}

TraceLog& Trace() {
    static TraceLog log;
    return log;
}
