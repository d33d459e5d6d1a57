// The name of a ring-list node in one 8-byte word. Most nodes are unnamed
// (positional) or carry a short name, so a name of up to kInline bytes is
// kept in the word itself: its bytes first, its size in the last byte with
// the inline tag. A longer name lives in a heap block (its size, then its
// bytes) that the word points to. Names are 8-bit texts: any byte value,
// NUL included, is kept as it is.
#pragma once

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

class NodeName {
public:
    static constexpr std::size_t kInline = 7;

    NodeName() noexcept = default;
    explicit NodeName(std::string_view Text) { Set(Text); }
    NodeName(const NodeName& Other) : word_(Other.word_) {
        if (!IsInline()) Set(Other.view());
    }
    NodeName(NodeName&& Other) noexcept : word_(Other.word_) { Other.word_ = kEmpty; }
    NodeName& operator=(const NodeName& Other);
    NodeName& operator=(NodeName&& Other) noexcept;
    NodeName& operator=(std::string_view Text) {
        // Text may lie in this name's own block: the new word is made first.
        const uint64_t word = Text.size() <= kInline ? Packed(Text) : Stored(Text);
        Release();
        word_ = word;
        return *this;
    }
    ~NodeName() { Release(); }

    std::string_view view() const noexcept {
        if (IsInline()) return {reinterpret_cast<const char*>(&word_), TagByte() & kSizeMask};
        const char* block = Block();
        std::size_t size;
        std::memcpy(&size, block, sizeof size);
        return {block + sizeof size, size};
    }
    std::string str() const { return std::string(view()); }
    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return word_ == kEmpty; }
    void clear() noexcept {
        Release();
        word_ = kEmpty;
    }
    friend void swap(NodeName& A, NodeName& B) noexcept { std::swap(A.word_, B.word_); }

    friend bool operator==(const NodeName& A, const NodeName& B) noexcept {
        return A.word_ == B.word_ || (!A.IsInline() && !B.IsInline() && A.view() == B.view());
    }
    friend bool operator==(const NodeName& A, std::string_view B) noexcept { return A.view() == B; }
    // Byte order, as std::string compares: bytes as unsigned values.
    friend std::strong_ordering operator<=>(const NodeName& A, const NodeName& B) noexcept {
        return A.view() <=> B.view();
    }
    friend std::strong_ordering operator<=>(const NodeName& A, std::string_view B) noexcept {
        return A.view() <=> B;
    }

private:
    // The word is read as bytes in memory order, so the last byte must be
    // the top one; a heap pointer never has the top bit set in user space.
    static_assert(std::endian::native == std::endian::little && sizeof(void*) == 8);
    static constexpr uint64_t kInlineTag = 0x80;
    static constexpr uint64_t kSizeMask = 0x0F;
    static constexpr uint64_t kEmpty = kInlineTag << 56;

    uint64_t TagByte() const noexcept { return word_ >> 56; }
    bool IsInline() const noexcept { return (TagByte() & kInlineTag) != 0; }
    const char* Block() const noexcept { return reinterpret_cast<const char*>(word_); }
    // The inline word of a text of at most kInline bytes.
    static uint64_t Packed(std::string_view Text) noexcept {
        uint64_t word = 0;
        if (!Text.empty()) std::memcpy(&word, Text.data(), Text.size());
        return word | ((kInlineTag | Text.size()) << 56);
    }
    void Set(std::string_view Text) { word_ = Text.size() <= kInline ? Packed(Text) : Stored(Text); }
    // The word of a longer text: its block.
    static uint64_t Stored(std::string_view Text);
    void Release() noexcept {
        if (!IsInline()) ::operator delete(const_cast<char*>(Block()));
    }

    // An inline name's unused bytes are zero, so two inline names are equal
    // exactly when their words are.
    uint64_t word_ = kEmpty;
};

static_assert(sizeof(NodeName) == 8);
