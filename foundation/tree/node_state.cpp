/*
 * Packs mixed values, in order, into eight bytes copied into a NodeState, dropping what no longer
 * fits and leaving unused bytes zero; a 64-bit value fills all eight bytes, low byte first, but
 * only when no byte has been written before it.
 */
#include <cstring>

#include "foundation/tree/tree_store.h"

NodeState MakeNodeState(std::initializer_list<NodeStateValue> Values) {
    uint8_t bytes[8] = {};
    size_t filled = 0;
    auto put = [&](uint8_t b) {
        if (filled < sizeof bytes) bytes[filled++] = b;
    };
    for (const NodeStateValue& v : Values) {
        if (filled == sizeof bytes) break;
        if (const auto* i = std::get_if<int32_t>(&v)) {
            // Only the low 16 bits count, and the high byte only when nonzero: 5 takes one byte,
            // 300 takes two (0x2C, 0x01).
            const auto low = static_cast<uint16_t>(*i);
            put(static_cast<uint8_t>(low));
            if (low >= 256) put(static_cast<uint8_t>(low >> 8));
        } else if (const auto* b = std::get_if<bool>(&v)) {
            put(*b ? 1 : 0);
        } else if (const auto* c = std::get_if<char>(&v)) {
            put(static_cast<uint8_t>(*c));
        } else if (const auto* w = std::get_if<int64_t>(&v)) {
            if (filled != 0) continue;
            auto u = static_cast<uint64_t>(*w);
            for (uint8_t& byte : bytes) {
                byte = static_cast<uint8_t>(u);
                u >>= 8;
            }
            filled = sizeof bytes;
        }
    }
    NodeState s;
    std::memcpy(&s, bytes, sizeof s);
    return s;
}
