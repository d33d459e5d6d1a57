#include "foundation/ring/node_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Texts of every size class around the inline edge, with bytes that a
// text function could mistake for an end (NUL) or a sign (above 127).
std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (std::size_t size : {0, 1, 6, 7, 8, 9, 16, 300}) {
        std::string s;
        for (std::size_t i = 0; i < size; ++i) s += static_cast<char>(i * 37 % 256);
        out.push_back(s);
        out.push_back(std::string(size, '\0'));
        out.push_back(std::string(size, '\xFF'));
    }
    return out;
}

void ExpectHolds(const NodeName& name, const std::string& text) {
    EXPECT_EQ(name.view(), text);
    EXPECT_EQ(name.str(), text);
    EXPECT_EQ(name.size(), text.size());
    EXPECT_EQ(name.empty(), text.empty());
}

TEST(NodeName, EverySizeAndByteRoundTrips) {
    for (const std::string& text : Texts()) {
        SCOPED_TRACE(text.size());
        ExpectHolds(NodeName(text), text);
    }
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char c = static_cast<char>(b);
        for (std::size_t size : {1, 7, 8}) {
            // The byte alone, and last after others: where the inline size is kept.
            ExpectHolds(NodeName(std::string(size, c)), std::string(size, c));
            ExpectHolds(NodeName(std::string(size - 1, 'a') + c), std::string(size - 1, 'a') + c);
        }
    }
    ExpectHolds(NodeName(), "");
}

// Equality and order as the texts have them: bytes as unsigned values, a
// shorter text before a longer one it begins, across the two forms.
TEST(NodeName, ComparesAsItsText) {
    const std::vector<std::string> texts = {
        "",        std::string(1, '\0'), "a",        std::string("a\0", 2), "\xC0\xE1", "1234567",
        "1234568", "12345678",           "12345679", "z",                   std::string(8, '\xFF')};
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            SCOPED_TRACE(a + " / " + b);
            const NodeName x(a), y(b);
            EXPECT_EQ(x == y, a == b);
            EXPECT_EQ(x == std::string_view(b), a == b);
            EXPECT_EQ(x < y, a < b);
            EXPECT_EQ(x > std::string_view(b), a > b);
        }
    }
}

// Copies, moves and assignments between the inline and the heap form leave
// each name holding its own text; the sanitizer sees any block freed twice
// or left behind.
TEST(NodeName, CopiesMovesAndAssignmentsBetweenForms) {
    const std::vector<std::string> texts = {"", "short", "seven!!", "eight!!!",
                                            "a name well past seven bytes"};
    for (const std::string& from : texts) {
        for (const std::string& to : texts) {
            SCOPED_TRACE(from + " -> " + to);
            const NodeName source(from);

            NodeName copied(to);
            copied = source;
            ExpectHolds(copied, from);
            ExpectHolds(source, from);

            NodeName moving(from);
            NodeName moved(to);
            moved = std::move(moving);
            ExpectHolds(moved, from);
            ExpectHolds(moving, "");  // NOLINT: a moved-from name is empty

            NodeName viewed(to);
            viewed = std::string_view(from);
            ExpectHolds(viewed, from);

            NodeName a(from), b(to);
            swap(a, b);
            ExpectHolds(a, to);
            ExpectHolds(b, from);
        }
        SCOPED_TRACE(from);
        NodeName made(NodeName{from});
        ExpectHolds(made, from);
        NodeName taken(std::move(made));
        ExpectHolds(taken, from);
        ExpectHolds(made, "");  // NOLINT: a moved-from name is empty

        NodeName self(from);
        NodeName& alias = self;
        self = alias;
        ExpectHolds(self, from);
        self = std::move(alias);
        ExpectHolds(self, from);
        // A part of its own text: read before the old text goes.
        self = self.view().substr(from.empty() ? 0 : 1);
        ExpectHolds(self, from.empty() ? from : from.substr(1));
        self.clear();
        ExpectHolds(self, "");
    }
}

}  // namespace
