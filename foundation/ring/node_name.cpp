#include "foundation/ring/node_name.h"

#include <cstdlib>

NodeName& NodeName::operator=(const NodeName& Other) {
    if (this != &Other) *this = Other.view();
    return *this;
}

NodeName& NodeName::operator=(NodeName&& Other) noexcept {
    if (this != &Other) {
        Release();
        word_ = Other.word_;
        Other.word_ = kEmpty;
    }
    return *this;
}

uint64_t NodeName::Stored(std::string_view Text) {
    const std::size_t size = Text.size();
    char* block = static_cast<char*>(::operator new(sizeof size + size));
    std::memcpy(block, &size, sizeof size);
    std::memcpy(block + sizeof size, Text.data(), size);
    const auto word = reinterpret_cast<uint64_t>(block);
    // The inline tag is the pointer's top bit, clear for every user-space
    // address; a block above it would read as an inline name.
    if ((word >> 56) & kInlineTag) std::abort();
    return word;
}
