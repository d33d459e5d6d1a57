// Builds a zip container in memory while its parts are still being made.
// Each part is deflated in pieces of kPiece bytes, every piece primed with
// the 32 KB of the part before it and ended on a byte boundary, so that
// the pieces can be compressed on other threads while the caller goes on
// writing, and still join into one deflate stream that back-references
// across them as a single run would.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform::xlsx {

class ZipBuilder {
public:
    static constexpr size_t kPiece = size_t(256) << 10;

    ZipBuilder();
    ~ZipBuilder();
    ZipBuilder(const ZipBuilder&) = delete;
    ZipBuilder& operator=(const ZipBuilder&) = delete;

    // A part that comes whole, now or (Reserve, then Fill) later; the
    // container lists the parts in the order of Reserve, Add and Begin.
    void Add(std::string name, std::string_view bytes);
    size_t Reserve(std::string name);
    void Fill(size_t part, std::string_view bytes);
    // A part that comes in bytes appended in order, until End.
    void Begin(std::string name);
    void Append(std::string_view bytes);
    void End();

    // The container; every part reserved must have been filled. Throws
    // PackageError when a part cannot be compressed or the container
    // would be too large for its 32-bit fields.
    std::string Finish();

private:
    // One piece to deflate: INPUT holds DICT bytes of the part before it,
    // then its own.
    struct Job {
        std::string input;
        size_t dict = 0;
        size_t length = 0;  // of its own bytes
        bool last = false;
        std::unique_ptr<char[]> out;
        size_t outSize = 0;
        uint32_t crc = 0;
        bool failed = false;
    };
    struct Part {
        std::string name;
        std::vector<size_t> jobs;  // in order
        uint64_t size = 0;
        bool filled = false;
    };
    // The piece of a part being put together: its dictionary, then its bytes.
    struct Stream {
        size_t part = 0;
        std::string pending;
        size_t dict = 0;
    };
    void Feed(Stream& s, std::string_view bytes);
    void Close(Stream& s);
    void Submit(Stream& s, bool last);
    static void Deflate(Job& job) noexcept;
    // Once per builder: with one core there are no helpers to start.
    void StartWorkers();
    void Work();
    bool RunOne();
    void StopWorkers();

    std::vector<Part> parts_;
    Stream stream_;  // the part of Begin, while appending
    bool appending_ = false;

    std::mutex lock_;
    std::condition_variable wake_;  // for workers: a job, or the end
    std::condition_variable done_;  // for Finish: a job finished
    std::deque<Job> jobs_;          // kept until Finish; a deque keeps them in place
    size_t nextJob_ = 0;
    size_t finished_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    bool workersStarted_ = false;
};

}  // namespace platform::xlsx
