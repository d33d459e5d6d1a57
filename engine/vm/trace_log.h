// The trace log of the virtual machine: "resultTestRunVar.log" in the
// trace folder, continued in "resultTestRunVar001.log", "...002.log" and so
// on whenever a file passes 250000 bytes (the number is 8 bits wide: after
// 255 comes 000 again). Texts are written unconverted (code page 1251) with
// CR LF line ends. A link that another user planted under one of the names
// is replaced by a new file, never written through (link_safe_open.h).
//
// Every executed instruction writes an entry, so the writer is built for
// speed: entries are appended to one reused buffer that is written out in
// large pieces (mostly a whole file at once); the size of the current file
// is counted in memory. The buffer is written out at every roll-over, on
// Flush (the machine flushes before it reports "ERROR!!!"), on Close and
// when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TraceLog {
public:
    static constexpr const char* kBaseName = "resultTestRunVar";
    static constexpr std::size_t kRollOverSize = 250000;

    TraceLog() = default;
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // The folder the files go into (an operating-system path); empty means
    // the current folder. Takes effect at the next file opened.
    void SetFolder(const std::string& folder);
    const std::string& Folder() const { return folder_; }

    // With the trace off nothing is written and the machine builds no
    // entries. On by default.
    void SetEnabled(bool on) { enabled_ = on; }
    bool Enabled() const { return enabled_; }

    // Where the entries go: the files (the default), or a text in memory
    // that keeps what the current file would hold (emptied at each
    // roll-over), for tests and fuzzing that must not touch the disk.
    enum class Sink : uint8_t { Files, Memory };
    void SetSink(Sink sink);
    const std::string& Memory() const { return memory_; }

    // Roll-over number 0, depth 0, and "resultTestRunVar.log" rewritten.
    // Raises a ScriptError when the file cannot be made.
    void Start();
    // Writes out what is buffered and closes the file. The next write
    // continues the same file name (rewriting it).
    void Close();
    // Writes the buffer out to the file. Raises a ScriptError on failure.
    void Flush();

    // The number of levels running; every line is indented by three blanks
    // per level.
    uint16_t Depth = 0;
    // The roll-over number of the current file: 0 for the first file, then
    // 1 to 255 and 0 again ("resultTestRunVar000.log").
    uint8_t Number() const { return number_; }
    void SetNumber(uint8_t n) {
        number_ = n;
        rolled_ = rolled_ || n != 0;
    }
    // Bytes in the current file, the buffered ones included.
    std::size_t FileBytes() const { return written_ + used_; }
    // Bytes written out to all files since the process started.
    uint64_t TotalBytes() const { return total_; }
    // The path of the current (or next) file.
    std::string CurrentPath() const;
    // Removes the successor files after the last one this run wrote (those
    // of an earlier, longer run), so that the folder holds one run's trace.
    void RemoveLaterFiles();

    // One indented line.
    void Line(std::string_view text);
    void Line(std::string_view a, std::string_view b);
    // A line written in parts, for a text too large to be made whole
    // first: BeginLine indents (nothing is written with the trace off),
    // Put adds a part, EndLine ends the line.
    void BeginLine();
    void EndLine();
    // Bytes added to the entry or line being written; the buffer is
    // written out once it is large.
    void Put(std::string_view text) {
        Append(text);
        EndEntry();
    }

    // Entry writing, for the machine: BeginEntry rolls over when the file
    // has passed the limit and opens the file when needed; then the entry
    // is written into room taken with Reserve, the end of what was written
    // given to Commit; EndEntry writes the buffer out once it is large.
    void BeginEntry();
    // Room for N more bytes at the end of the buffer, until the next Commit.
    char* Reserve(std::size_t n) {
        if (capacity_ - used_ < n) Grow(n);
        return buffer_.get() + used_;
    }
    // The bytes up to END (within the room last reserved) are the buffer's.
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    void Append(std::string_view text);
    void EndEntry() {
        if (used_ >= kFlushSize) Flush();
    }

private:
    // Above the roll-over size, so that a file is mostly written at once.
    static constexpr std::size_t kFlushSize = 256 * 1024;

    std::string CurrentName() const;
    std::string InFolder(const std::string& name) const;
    void EnsureOpen();
    void OpenFile();
    // Cuts a regular file to the bytes written into it, when its old bytes
    // reach further.
    void CutToWritten();
    void RollOver();
    void WriteOut();
    void Grow(std::size_t n);
    void Indent();

    std::string folder_;
    bool enabled_ = true;
    Sink sink_ = Sink::Files;
    std::string memory_;
    int fd_ = -1;
    bool regular_ = false;  // the file is a regular one (not a device or a pipe)
    // The bytes of the old file that were not yet written over: after a
    // write the file is cut to what was written when they are more.
    std::size_t keptBytes_ = 0;
    uint8_t number_ = 0;
    bool rolled_ = false;  // a roll-over happened: the name carries the number
    bool wrapped_ = false;  // the number passed 255: every successor was written
    std::size_t written_ = 0;
    uint64_t total_ = 0;
    // The entries not yet written out: used_ of capacity_ bytes.
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};

// The process-wide trace log of the machine.
TraceLog& Trace();
