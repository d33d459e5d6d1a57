/*
 * Reads a whole zip container from a byte string into a map from entry name to its uncompressed
 * bytes, using libzip over an in-memory source. Entry names are normalised: backslashes become
 * slashes and one leading slash is dropped. Folder entries are skipped, and two entries that
 * normalise to the same name are refused. Limits on the entry count, the size of each entry and
 * the total bytes read are enforced as the data is read. IsPartName separately checks a name
 * segment by segment.
 */
#include "platform/zip/package_zip.h"

#include <zip.h>

#include <algorithm>
#include <memory>

namespace platform::xlsx {
namespace {

constexpr zip_uint64_t kMaxEntries = 20000;
// 256 MiB, the most one entry may unpack to.
constexpr zip_uint64_t kMaxPart = zip_uint64_t(256) << 20;
// 1 GiB, the most all entries together may unpack to.
constexpr zip_uint64_t kMaxTotal = zip_uint64_t(1) << 30;

// Discards the open archive on every way out of ReadZip, including throws; discarding closes it
// without writing anything back.
struct Archive {
    zip_t* z = nullptr;
    ~Archive() {
        if (z) zip_discard(z);
    }
};

std::string ErrorText(zip_error_t* e) { return zip_error_strerror(e); }

}  // namespace

bool IsPartName(std::string_view name) {
    size_t start = 0;
    for (;;) {
        // find returns npos after the last slash, and min clamps it to the end. So "xl/a.xml"
        // yields "xl", then "a.xml"; "/a" and "a/" each yield an empty segment and fail.
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string_view seg = name.substr(start, end - start);
        if (seg.empty() || seg.back() == '.') return false;  // also "." and ".."
        for (char ch : seg)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == '\\') return false;
        if (end == name.size()) return true;
        start = end + 1;
    }
}

PartMap ReadZip(const std::string& bytes) {
    zip_error_t err;
    zip_error_init(&err);
    // The source reads bytes in place without copying or freeing it, so bytes must outlive the
    // archive; here both live only within this call.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!src) {
        std::string why = ErrorText(&err);
        zip_error_fini(&err);
        throw PackageError(why);
    }
    Archive a;
    a.z = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!a.z) {
        // A failed open leaves the source with the caller, so it is freed here; after a successful
        // open the archive owns it.
        zip_source_free(src);
        std::string why = ErrorText(&err);
        zip_error_fini(&err);
        throw PackageError("not a zip container: " + why);
    }
    zip_error_fini(&err);
    zip_int64_t n = zip_get_num_entries(a.z, 0);
    if (n < 0 || static_cast<zip_uint64_t>(n) > kMaxEntries) throw PackageError("too many entries");
    PartMap parts;
    zip_uint64_t total = 0;
    std::string buffer(64 * 1024, '\0');
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(n); ++i) {
        const char* raw = zip_get_name(a.z, i, ZIP_FL_ENC_GUESS);
        if (!raw) throw PackageError("unreadable entry name");
        std::string name = raw;
        // Names ending in "/" are folders and carry no data.
        if (name.empty() || name.back() == '/') continue;
        for (char& c : name)
            if (c == '\\') c = '/';
        if (!name.empty() && name.front() == '/') name.erase(0, 1);
        zip_stat_t st;
        zip_stat_init(&st);
        // The declared size is checked early only when libzip reports one; otherwise the read loop
        // enforces the same limits on the bytes it actually gets.
        if (zip_stat_index(a.z, i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > kMaxPart)
            throw PackageError("entry too large: " + name);
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> f(zip_fopen_index(a.z, i, 0), zip_fclose);
        if (!f) throw PackageError("cannot read entry " + name + ": " + zip_strerror(a.z));
        std::string data;
        for (;;) {
            zip_int64_t got = zip_fread(f.get(), buffer.data(), buffer.size());
            if (got < 0) throw PackageError("damaged entry " + name + ": " + zip_file_strerror(f.get()));
            if (got == 0) break;
            data.append(buffer.data(), static_cast<size_t>(got));
            total += static_cast<zip_uint64_t>(got);
            // Checked on every chunk, so an entry whose declared size is absent or false still
            // stops within 64 KiB past a limit.
            if (data.size() > kMaxPart || total > kMaxTotal) throw PackageError("entries too large");
        }
        // Normalisation can make two names collide, e.g. "a\b" and "a/b" both become "a/b"; the
        // second is refused rather than overwriting the first.
        if (!parts.emplace(name, std::move(data)).second) throw PackageError("entry twice: " + name);
    }
    return parts;
}

}  // namespace platform::xlsx
