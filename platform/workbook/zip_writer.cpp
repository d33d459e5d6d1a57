// Builds a zip container in memory. Each part is deflated in pieces of
// kPiece bytes, every piece primed with the 32 KB of the part before it
// and ended on a byte boundary, so that the pieces can be compressed on
// several threads and joined into one deflate stream that back-references
// across them as a single run would.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/workbook/package_zip.h"

namespace platform::xlsx {
namespace {

constexpr size_t kPiece = size_t(256) << 10;
constexpr size_t kWindow = 32768;
constexpr int kLevel = 6;
constexpr unsigned kMaxThreads = 8;
constexpr uint64_t kMaxField = 0xFFFFFFFFu;  // sizes and offsets without the 64-bit extension

struct Piece {
    const std::string* part = nullptr;
    size_t from = 0;
    size_t to = 0;
    bool last = false;
    std::unique_ptr<char[]> out;  // not filled beforehand: deflate writes it
    size_t outSize = 0;
    uLong crc = 0;
    bool failed = false;
};

void Deflate(Piece& p) {
    z_stream z{};
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        p.failed = true;
        return;
    }
    const auto* data = reinterpret_cast<const Bytef*>(p.part->data());
    if (p.from > 0) {
        const size_t d = std::min(kWindow, p.from);
        deflateSetDictionary(&z, data + p.from - d, static_cast<uInt>(d));
    }
    const size_t n = p.to - p.from;
    p.crc = crc32(0, data + p.from, static_cast<uInt>(n));
    // The bound holds a finished stream; a flushed one adds its empty
    // stored block, and the loop grows the room should it still not fit.
    size_t room = deflateBound(&z, static_cast<uLong>(n)) + 16;
    p.out.reset(new char[room]);
    z.next_in = const_cast<Bytef*>(data + p.from);
    z.avail_in = static_cast<uInt>(n);
    const int flush = p.last ? Z_FINISH : Z_SYNC_FLUSH;
    size_t done = 0;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(p.out.get() + done);
        z.avail_out = static_cast<uInt>(room - done);
        const int rc = deflate(&z, flush);
        done = room - z.avail_out;
        if (rc == Z_STREAM_END || (!p.last && rc == Z_OK && z.avail_in == 0 && z.avail_out > 0)) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            p.failed = true;
            break;
        }
        const size_t more = room + room / 2 + 64;
        std::unique_ptr<char[]> bigger(new char[more]);
        std::memcpy(bigger.get(), p.out.get(), done);
        p.out = std::move(bigger);
        room = more;
    }
    p.outSize = done;
    deflateEnd(&z);
}

// Runs Deflate over every piece, on as many threads as pay.
void DeflateAll(std::vector<Piece>& pieces, size_t totalBytes) {
    unsigned threads = std::min<unsigned>({std::max(1u, std::thread::hardware_concurrency()), kMaxThreads,
                                           static_cast<unsigned>(pieces.size())});
    if (totalBytes < kPiece) threads = 1;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < pieces.size();) Deflate(pieces[i]);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers; this thread does the rest
        }
    }
    work();
    for (std::thread& t : pool) t.join();
}

void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

bool PlainAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The local date and time in the two 16-bit fields of a zip header.
std::pair<uint32_t, uint32_t> DosNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    if (t.tm_year < 80) return {0, (1 << 5) | 1};
    const auto time = static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    const auto date = static_cast<uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    return {time, date};
}

struct Entry {
    uint32_t crc = 0;
    uint64_t packed = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
    uint32_t method = 8;
};

// The fields that the local and the central header share.
void PutCommon(std::string& s, const std::string& name, const Entry& e, std::pair<uint32_t, uint32_t> when) {
    Put16(s, 20);                                   // version needed: deflate
    Put16(s, PlainAscii(name) ? 0 : 0x0800);        // names in UTF-8
    Put16(s, e.method);
    Put16(s, when.first);
    Put16(s, when.second);
    Put32(s, e.crc);
    Put32(s, static_cast<uint32_t>(e.packed));
    Put32(s, static_cast<uint32_t>(e.size));
    Put16(s, static_cast<uint32_t>(name.size()));
    Put16(s, 0);                                    // no extra field
}

}  // namespace

std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    if (entries.size() > 0xFFFF) throw PackageError("too many parts for the container");
    std::vector<Piece> pieces;
    size_t totalBytes = 0;
    for (const auto& [name, data] : entries) {
        if (name.size() > 0xFFFF || data.size() > kMaxField) throw PackageError("part too large: " + name);
        totalBytes += data.size();
        for (size_t from = 0; from < data.size(); from += kPiece) {
            Piece p;
            p.part = &data;
            p.from = from;
            p.to = std::min(data.size(), from + kPiece);
            p.last = p.to == data.size();
            pieces.push_back(std::move(p));
        }
    }
    DeflateAll(pieces, totalBytes);

    const auto when = DosNow();
    std::vector<Entry> made(entries.size());
    size_t packedBytes = 0;
    for (const Piece& p : pieces) {
        if (p.failed) throw PackageError("a part could not be compressed");
        packedBytes += p.outSize;
    }
    std::string zip;
    zip.reserve(packedBytes + entries.size() * 128 + 64);
    size_t at = 0;  // the next piece
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [name, data] = entries[i];
        Entry& e = made[i];
        e.size = data.size();
        e.offset = zip.size();
        if (data.empty()) e.method = 0;  // an empty part is stored
        const size_t first = at;
        while (at < pieces.size() && pieces[at].part == &data) {
            e.crc = static_cast<uint32_t>(
                at == first ? pieces[at].crc
                            : crc32_combine(e.crc, pieces[at].crc, static_cast<z_off_t>(pieces[at].to - pieces[at].from)));
            e.packed += pieces[at].outSize;
            ++at;
        }
        if (e.offset > kMaxField || e.packed > kMaxField) throw PackageError("workbook too large for its container");
        Put32(zip, 0x04034b50);
        PutCommon(zip, name, e, when);
        zip += name;
        for (size_t k = first; k < at; ++k) zip.append(pieces[k].out.get(), pieces[k].outSize);
    }
    const uint64_t directory = zip.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].first;
        Put32(zip, 0x02014b50);
        Put16(zip, (3 << 8) | 20);  // made on Unix, zip 2.0
        PutCommon(zip, name, made[i], when);
        Put16(zip, 0);              // no comment
        Put16(zip, 0);              // disk
        Put16(zip, 0);              // internal attributes
        Put32(zip, 0100644u << 16);  // a plain file, rw-r--r--
        Put32(zip, static_cast<uint32_t>(made[i].offset));
        zip += name;
    }
    const uint64_t directorySize = zip.size() - directory;
    if (directory > kMaxField || directorySize > kMaxField) throw PackageError("workbook too large for its container");
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, static_cast<uint32_t>(entries.size()));
    Put16(zip, static_cast<uint32_t>(entries.size()));
    Put32(zip, static_cast<uint32_t>(directorySize));
    Put32(zip, static_cast<uint32_t>(directory));
    Put16(zip, 0);
    return zip;
}

}  // namespace platform::xlsx
