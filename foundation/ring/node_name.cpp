#include "foundation/ring/node_name.h"

#include <cstdlib>
#include <new>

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

NodeName& NodeName::operator=(std::string_view Text) {
    // Text may lie in this name's own block: make the new form first.
    NodeName made(Text);
    return *this = std::move(made);
}

void NodeName::Set(std::string_view Text) {
    if (Text.size() <= kInline) {
        uint64_t word = 0;
        if (!Text.empty()) std::memcpy(&word, Text.data(), Text.size());
        word_ = word | ((kInlineTag | Text.size()) << 56);
        return;
    }
    const std::size_t size = Text.size();
    char* block = static_cast<char*>(::operator new(sizeof size + size));
    std::memcpy(block, &size, sizeof size);
    std::memcpy(block + sizeof size, Text.data(), size);
    word_ = reinterpret_cast<uint64_t>(block);
    // The inline tag is the pointer's top bit, clear for every user-space
    // address; a block above it would read as an inline name.
    if (IsInline()) std::abort();
}

void NodeName::Release() noexcept {
    if (!IsInline()) ::operator delete(const_cast<char*>(Block()));
}
