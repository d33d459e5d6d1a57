/*
 * Builds a zip container in memory as parts arrive. Each part's bytes pass through a Stream that
 * cuts them into pieces; Submit queues each piece as a Job in jobs_ and records its index in the
 * part. Helper threads (Work) and the caller (RunOne in Finish) deflate jobs under lock_. Finish
 * then concatenates each part's pieces behind a local header, adds the central directory and the
 * end record, all without zip64 fields. Parts must be closed, by Close or End, before Finish,
 * which calls End itself.
 */
#include "platform/zip/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/zip/package_zip.h"

namespace platform::xlsx {
namespace {

// Deflate's window size; each non-last piece passes this many trailing bytes on to the next as its
// dictionary.
constexpr size_t kWindow = 32768;
constexpr int kLevel = 6;
// Counts the caller too: StartWorkers starts at most this many minus one helpers.
constexpr unsigned kMaxThreads = 8;
constexpr uint64_t kMaxField = 0xFFFFFFFFu;  // sizes and offsets without the 64-bit extension

// Zip fields are little-endian: Put16(s, 0x1234) appends 0x34 then 0x12.
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A name with any byte at or above 0x80 gets general-purpose flag bit 11 (0x0800), marking it
// UTF-8.
bool PlainAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The local date and time in the two 16-bit fields of a zip header.
std::pair<uint32_t, uint32_t> DosNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // The DOS date field counts years from 1980, so an earlier clock gives time 0 and date (1 <<
    // 5) | 1, month 1, day 1 of 1980.
    if (t.tm_year < 80) return {0, (1 << 5) | 1};
    // Seconds are stored halved in 5 bits, so 58 seconds is stored as 29.
    const auto time = static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    const auto date = static_cast<uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    return {time, date};
}

// One part's header values, shared by its local and central headers. Method 8 is deflate; Finish
// sets 0 (stored) for a part with no jobs.
struct Entry {
    uint32_t crc = 0;
    uint64_t packed = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
    uint32_t method = 8;
};

// The fields that the local and the central header share.
void PutCommon(std::string& s, const std::string& name, const Entry& e, std::pair<uint32_t, uint32_t> when) {
    Put16(s, 20);                                // version needed: deflate
    Put16(s, PlainAscii(name) ? 0 : 0x0800);     // names in UTF-8
    Put16(s, e.method);
    Put16(s, when.first);
    Put16(s, when.second);
    Put32(s, e.crc);
    // The casts are lossless only because Finish refuses sizes above kMaxField before writing any
    // header.
    Put32(s, static_cast<uint32_t>(e.packed));
    Put32(s, static_cast<uint32_t>(e.size));
    Put16(s, static_cast<uint32_t>(name.size()));
    Put16(s, 0);                                 // no extra field
}

}  // namespace

// ---- the pieces ----

// Deflates one piece into its own buffer; a piece that is not the last
// ends with a flush to a byte boundary, the last with the final block.
void ZipBuilder::Deflate(Job& job) noexcept {
    z_stream z{};
    // Negative window bits give a raw deflate stream with no zlib header or trailer, the form a
    // zip entry holds.
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        job.failed = true;
        return;
    }
    const auto* data = reinterpret_cast<const Bytef*>(job.input.data());
    // The dictionary bytes are not compressed; they only let matches in this piece refer back into
    // the previous piece.
    if (job.dict > 0) deflateSetDictionary(&z, data, static_cast<uInt>(job.dict));
    const size_t n = job.length;
    // The CRC covers only the piece's own bytes; Finish joins the pieces' CRCs with crc32_combine.
    job.crc = static_cast<uint32_t>(crc32(0, data + job.dict, static_cast<uInt>(n)));
    try {
        // The bound holds a finished stream; a flushed one adds its empty
        // stored block, and the loop grows the room should it still not fit.
        size_t room = deflateBound(&z, static_cast<uLong>(n)) + 16;
        job.out.reset(new char[room]);
        z.next_in = const_cast<Bytef*>(data + job.dict);
        z.avail_in = static_cast<uInt>(n);
        // Z_SYNC_FLUSH ends the piece on a byte boundary without a final block, so the next
        // piece's output can be appended directly; only the last piece sets the final-block bit
        // with Z_FINISH.
        const int flush = job.last ? Z_FINISH : Z_SYNC_FLUSH;
        size_t done = 0;
        for (;;) {
            z.next_out = reinterpret_cast<Bytef*>(job.out.get() + done);
            z.avail_out = static_cast<uInt>(room - done);
            const int rc = deflate(&z, flush);
            done = room - z.avail_out;
            // A non-last piece is done once all input is taken and output room is left over, which
            // means the flush completed.
            if (rc == Z_STREAM_END || (!job.last && rc == Z_OK && z.avail_in == 0 && z.avail_out > 0)) break;
            // Z_BUF_ERROR, like Z_OK, only means the output buffer ran out of room, so both grow
            // the buffer and go round again.
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                job.failed = true;
                break;
            }
            // Grows by half plus 64 bytes, e.g. 1000 bytes of room becomes 1564; the bytes already
            // produced are copied over.
            const size_t more = room + room / 2 + 64;
            std::unique_ptr<char[]> bigger(new char[more]);
            std::memcpy(bigger.get(), job.out.get(), done);
            job.out = std::move(bigger);
            room = more;
        }
        job.outSize = done;
    } catch (const std::bad_alloc&) {
        job.failed = true;
    }
    deflateEnd(&z);
    // Jobs live in jobs_ until Finish, so dropping the input here keeps only the compressed output
    // in memory.
    std::string().swap(job.input);  // the bytes are no longer needed
}

ZipBuilder::ZipBuilder() = default;

// Worker threads run Work on this object, so they are stopped and joined before its members go.
ZipBuilder::~ZipBuilder() { StopWorkers(); }

// A whole part goes through a local Stream: Reserve (which first closes any part open from Begin),
// then Feed and Close.
void ZipBuilder::Add(std::string name, std::string_view bytes) {
    Stream s;
    s.part = Reserve(std::move(name));
    parts_[s.part].filled = true;
    Feed(s, bytes);
    Close(s);
}

// Returns the part's index for Fill; parts appear in the container in the order Reserve creates
// them.
size_t ZipBuilder::Reserve(std::string name) {
    if (appending_) End();
    parts_.push_back(Part{std::move(name), {}, 0, false});
    return parts_.size() - 1;
}

void ZipBuilder::Fill(size_t part, std::string_view bytes) {
    Stream s;
    s.part = part;
    parts_[part].filled = true;
    Feed(s, bytes);
    Close(s);
}

// The part is marked filled at once, since its bytes arrive later through Append until End.
void ZipBuilder::Begin(std::string name) {
    stream_ = Stream{};
    stream_.part = Reserve(std::move(name));
    parts_[stream_.part].filled = true;
    appending_ = true;
}

void ZipBuilder::Append(std::string_view bytes) { Feed(stream_, bytes); }

// Returns at once when no part is open; Reserve and Finish rely on this to close an open part.
void ZipBuilder::End() {
    if (!appending_) return;
    appending_ = false;
    Close(stream_);
}

// Pending holds dict carried bytes plus up to kPiece own bytes. The first piece has dict 0 and
// submits at 262144 bytes; each later piece carries 32768 bytes and submits at 294912.
void ZipBuilder::Feed(Stream& s, std::string_view bytes) {
    parts_[s.part].size += bytes.size();
    while (!bytes.empty()) {
        if (s.pending.capacity() < s.dict + kPiece) s.pending.reserve(s.dict + kPiece);
        const size_t take = std::min(bytes.size(), s.dict + kPiece - s.pending.size());
        s.pending.append(bytes.data(), take);
        bytes.remove_prefix(take);
        if (s.pending.size() == s.dict + kPiece) Submit(s, false);
    }
}

void ZipBuilder::Close(Stream& s) {
    // A part whose pieces all went out unfinished still needs its final
    // block, even without bytes of its own.
    if (s.pending.size() > s.dict || !parts_[s.part].jobs.empty()) Submit(s, true);
}

void ZipBuilder::Submit(Stream& s, bool last) {
    Job job;
    job.input = std::move(s.pending);
    job.dict = s.dict;
    job.length = job.input.size() - s.dict;
    job.last = last;
    s.pending.clear();
    s.dict = 0;
    if (!last) {
        // Non-last pieces are always full, so this carries the last 32 KiB of input; min only
        // guards shorter input.
        s.dict = std::min(kWindow, job.input.size());
        s.pending.reserve(s.dict + kPiece);
        s.pending.assign(job.input, job.input.size() - s.dict, s.dict);
    }
    {
        // Workers read jobs_ concurrently. A deque's push_back leaves existing elements in place,
        // so the Job pointers workers hold stay valid.
        std::lock_guard<std::mutex> hold(lock_);
        jobs_.push_back(std::move(job));
        // The part keeps its jobs' indices in order, so Finish can join the pieces regardless of
        // which thread deflated them.
        parts_[s.part].jobs.push_back(jobs_.size() - 1);
    }
    // A part larger than a piece is worth the threads; smaller books are
    // compressed on this thread when they are finished.
    if (!last && !workersStarted_) StartWorkers();
    wake_.notify_one();
}

void ZipBuilder::StartWorkers() {
    workersStarted_ = true;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // With 4 cores this starts 3 helpers, with 16 cores 7; the caller's thread makes up the rest.
    const unsigned helpers = std::min(cores, kMaxThreads) - 1;
    for (unsigned t = 0; t < helpers; ++t) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // fewer helpers; Finish does the rest itself
        }
    }
}

void ZipBuilder::Work() {
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> hold(lock_);
            // Deflate runs outside the lock; only taking a job and counting it as finished are
            // done under lock_.
            wake_.wait(hold, [this] { return stopping_ || nextJob_ < jobs_.size(); });
            // Returns even if jobs are left. Finish waits for finished_ to reach the job count
            // before stopping, so no job is lost there.
            if (stopping_) return;
            job = &jobs_[nextJob_++];
        }
        Deflate(*job);
        {
            std::lock_guard<std::mutex> hold(lock_);
            ++finished_;
        }
        done_.notify_all();
    }
}

// Lets Finish's thread deflate queued jobs itself. It returns false once every job has been taken,
// even if helpers are still working on some.
bool ZipBuilder::RunOne() {
    Job* job = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (nextJob_ == jobs_.size()) return false;
        job = &jobs_[nextJob_++];
    }
    Deflate(*job);
    std::lock_guard<std::mutex> hold(lock_);
    ++finished_;
    return true;
}

// May run twice, from Finish and then from the destructor; the second run has no threads to join.
void ZipBuilder::StopWorkers() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

std::string ZipBuilder::Finish() {
    End();
    // The end record counts entries in 16-bit fields.
    if (parts_.size() > 0xFFFF) throw PackageError("too many parts for the container");
    for (const Part& p : parts_) {
        if (!p.filled) throw PackageError("part never written: " + p.name);
        if (p.name.size() > 0xFFFF || p.size > kMaxField) throw PackageError("part too large: " + p.name);
    }
    uint64_t totalBytes = 0;
    for (const Part& p : parts_) totalBytes += p.size;
    // Many small parts can add up to a piece or more without any of them starting the helpers, so
    // the total decides here. For example, five parts of 100 KB make 500 KB, which is at least
    // kPiece.
    if (!workersStarted_ && totalBytes >= kPiece) StartWorkers();
    while (RunOne()) {
    }
    {
        std::unique_lock<std::mutex> hold(lock_);
        // RunOne finding nothing left still leaves helpers' jobs in flight; this waits until every
        // job is counted finished.
        done_.wait(hold, [this] { return finished_ == jobs_.size(); });
    }
    StopWorkers();

    size_t packedBytes = 0;
    for (const Job& job : jobs_) {
        if (job.failed) throw PackageError("a part could not be compressed");
        packedBytes += job.outSize;
    }
    const auto when = DosNow();
    std::vector<Entry> made(parts_.size());
    std::string zip;
    zip.reserve(packedBytes + parts_.size() * 128 + 64);
    for (size_t i = 0; i < parts_.size(); ++i) {
        const Part& part = parts_[i];
        Entry& e = made[i];
        e.size = part.size;
        e.offset = zip.size();
        if (part.jobs.empty()) e.method = 0;  // an empty part is stored
        for (size_t k = 0; k < part.jobs.size(); ++k) {
            const Job& job = jobs_[part.jobs[k]];
            e.crc = k == 0 ? job.crc
                           : static_cast<uint32_t>(crc32_combine(e.crc, job.crc, static_cast<z_off_t>(job.length)));
            e.packed += job.outSize;
        }
        // Offsets and packed sizes must fit the 32-bit fields, since no zip64 extension is
        // written.
        if (e.offset > kMaxField || e.packed > kMaxField) throw PackageError("workbook too large for its container");
        Put32(zip, 0x04034b50);
        PutCommon(zip, part.name, e, when);
        zip += part.name;
        // The pieces' outputs, joined in order, make one deflate stream, because only the last one
        // ends with a final block.
        for (size_t k : part.jobs) zip.append(jobs_[k].out.get(), jobs_[k].outSize);
    }
    const uint64_t directory = zip.size();
    for (size_t i = 0; i < parts_.size(); ++i) {
        const std::string& name = parts_[i].name;
        Put32(zip, 0x02014b50);
        Put16(zip, (3 << 8) | 20);  // made on Unix, zip 2.0
        PutCommon(zip, name, made[i], when);
        Put16(zip, 0);               // no comment
        Put16(zip, 0);               // disk
        Put16(zip, 0);               // internal attributes
        Put32(zip, 0100644u << 16);  // a plain file, rw-r--r--
        // Each central entry points back to its part's local header.
        Put32(zip, static_cast<uint32_t>(made[i].offset));
        zip += name;
    }
    const uint64_t directorySize = zip.size() - directory;
    if (directory > kMaxField || directorySize > kMaxField) throw PackageError("workbook too large for its container");
    // End of central directory: disk numbers 0, entry counts on this disk and overall, directory
    // size and offset, and a comment length of 0.
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, static_cast<uint32_t>(parts_.size()));
    Put16(zip, static_cast<uint32_t>(parts_.size()));
    Put32(zip, static_cast<uint32_t>(directorySize));
    Put32(zip, static_cast<uint32_t>(directory));
    Put16(zip, 0);
    return zip;
}

// Entries are added in the given order, and the names are taken as given.
std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    ZipBuilder zip;
    for (const auto& [name, data] : entries) zip.Add(name, data);
    return zip.Finish();
}

}  // namespace platform::xlsx
