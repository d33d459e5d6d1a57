// Memo texts in the memo file: 512-byte blocks, block 0 holding the number
// of the last block in use. Standard memos run over consecutive blocks up
// to a 1A byte (two are written); compact memos are chains of 508 text
// bytes and a link.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "foundation/dbf/dbf_bytes.h"
#include "foundation/dbf/dbf_data.h"

namespace {

constexpr int kBlock = 512;
constexpr int kChunk = 508;  // text bytes of a compact block
constexpr uint8_t kEnd = 0x1A;

}  // namespace

int TDBF_Data::MemoReadBlock(uint32_t block, uint8_t* data) {
    std::memset(data, 0, kBlock);
    if (DbtFile->Seek64(int64_t(block) * kBlock, 0) < 0) return -1;
    return DbtFile->Read(data, kBlock);
}

// A failed write takes back what it added beyond the file's end, so the
// memo file stays as it was.
void TDBF_Data::MemoWriteAt(int64_t pos, const void* data, size_t count, int64_t& end) {
    if (DbtFile->WriteAllAt(pos, data, static_cast<int>(count))) {
        if (end >= 0) end = std::max(end, pos + int64_t(count));
        return;
    }
    const int err = errno;
    if (end >= 0 && pos + int64_t(count) > end) DbtFile->Truncate(end);
    throw EInOutError("The memo file " + DbtFile->FullName + " of " + DbfFile->FullName +
                      " could not be written: " + std::strerror(err));
}

uint32_t TDBF_Data::MemoLastBlock() {
    uint8_t b[4] = {0, 0, 0, 0};
    if (DbtFile->Seek64(0, 0) != 0 || DbtFile->Read(b, 4) != 4) return 0;
    return Get32(b);
}

void TDBF_Data::SetMemoLastBlock(uint32_t last, int64_t& end) {
    uint8_t b[4];
    Put32(last, b);
    MemoWriteAt(0, b, 4, end);
}

std::string TDBF_Data::ReadMemo(uint32_t block) {
    if (!HasMemoFile()) return std::to_string(block);
    const uint32_t last = MemoLastBlock();
    if (block == 0 || block > last) return std::string();

    std::string text;
    uint8_t data[kBlock];
    if (!Compact) {
        for (uint64_t b = block; b <= UINT32_MAX; ++b) {
            int n = MemoReadBlock(static_cast<uint32_t>(b), data);
            if (n <= 0) break;
            text.append(reinterpret_cast<const char*>(data), n);
            if (std::memchr(data, kEnd, n) || n < kBlock) break;
        }
    } else {
        std::unordered_set<uint32_t> visited;
        for (uint32_t b = block;;) {
            visited.insert(b);
            int n = MemoReadBlock(b, data);
            if (n <= 0) break;
            text.append(reinterpret_cast<const char*>(data), std::min(n, kChunk));
            if (n < kBlock) break;
            uint32_t link = Get32(data + kChunk);
            if (link == 0 || link > last || visited.count(link)) break;
            b = link;
        }
    }
    size_t end = text.find(static_cast<char>(kEnd));
    if (end != std::string::npos) text.resize(end);
    return text;
}

uint32_t TDBF_Data::WriteMemo(uint32_t block, const std::string& text) {
    if (!HasMemoFile())
        throw EInOutError("The memo of " + (DbfFile->IsOpen() ? DbfFile->FullName : std::string("a closed table")) +
                          " cannot be written: the memo file is missing or not open");
    uint32_t last = MemoLastBlock();
    // A last block beyond the end of the file is damage: the memo goes at
    // the file's end, never after a gap as long as the damaged number says.
    int64_t end = DbtFile->Seek64(0, 2);
    if (CurRec > RecordCount() && MemoUndoRec != CurRec) {
        MemoUndoRec = CurRec;
        MemoUndoSize = end;
        MemoUndoLast = last;
    }
    const int64_t blocks = end > 0 ? (end + kBlock - 1) / kBlock : 0;  // the last one may be short
    if (end >= 0 && int64_t(last) >= blocks) last = blocks > 1 ? static_cast<uint32_t>(blocks - 1) : 0;
    const uint32_t target = block >= 1 && block <= last ? block : last + 1;
    if (Log) WriteJournal(JournalRecordLine(CurRec, "MemoWrite :> {[" + text + "]}"));

    uint8_t data[kBlock];
    uint32_t result = target;
    if (Compact) {
        if (target == last + 1) last = target;
        std::unordered_set<uint32_t> visited;
        size_t pos = 0;
        for (uint32_t b = target;;) {
            visited.insert(b);
            int n = MemoReadBlock(b, data);
            uint32_t link = n >= kBlock ? Get32(data + kChunk) : 0;
            // A link beyond the last block or back into this chain is not
            // followed: the text goes on in a new block.
            if (link > last || visited.count(link)) link = 0;
            const size_t remaining = text.size() - pos;
            std::memset(data, 0, kBlock);
            if (remaining > size_t(kChunk)) {
                std::memcpy(data, text.data() + pos, kChunk);
                if (link == 0) link = ++last;
                Put32(link, data + kChunk);
                MemoWriteAt(int64_t(b) * kBlock, data, kBlock, end);
                pos += kChunk;
                b = link;
            } else {
                std::memcpy(data, text.data() + pos, remaining);
                if (remaining < size_t(kChunk)) data[remaining] = kEnd;
                MemoWriteAt(int64_t(b) * kBlock, data, kBlock, end);
                break;
            }
        }
    } else {
        uint32_t count = 0;
        for (uint64_t b = target; b <= UINT32_MAX; ++b) {
            int n = MemoReadBlock(static_cast<uint32_t>(b), data);
            if (n <= 0 || data[0] == 0) break;
            ++count;
            if (std::memchr(data, kEnd, n) || n < kBlock) break;
        }
        if (count == 0) count = 1;
        // dBase III ends a memo with two 1A bytes; readers that look for
        // both would read on past one into the block's old bytes.
        const std::string t = text + std::string(2, static_cast<char>(kEnd));
        if (t.size() < uint64_t(kBlock) * count) {
            MemoWriteAt(int64_t(target) * kBlock, t.data(), t.size(), end);
            last = std::max<uint32_t>(last, target + count - 1);
        } else {
            result = last + 1;
            MemoWriteAt(int64_t(result) * kBlock, t.data(), t.size(), end);
            last += static_cast<uint32_t>((t.size() + kBlock - 1) / kBlock);
        }
    }
    SetMemoLastBlock(last, end);
    return result;
}

void TDBF_Data::UndoMemos(uint32_t recNo) {
    if (MemoUndoRec != recNo || MemoUndoSize < 0 || !HasMemoFile()) return;
    MemoUndoRec = 0;
    uint8_t b[4];
    Put32(MemoUndoLast, b);
    // Inside the file's old size, so a full disk still takes the count.
    DbtFile->Truncate(MemoUndoSize);
    DbtFile->WriteAllAt(0, b, 4);
}
