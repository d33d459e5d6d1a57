/*
 * Tests NextToken, which reads one token from a text starting at a 1-based position, moves the
 * position past the token and leaves the character that ended it in the global NextTokenEnd. The
 * Tokens helper drives it across a whole text and writes each call as "[token|end@position]", so
 * one expected string per case checks words, operators, white space, quotes, comments and path
 * mode together. Separate tests cover an empty text, a start position past the end and an embedded
 * zero byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/tokenizer.h"

namespace {

// Every token of TEXT read from position 1 as "token|end" (end: the ending
// character, "0" for none), with the position after it as "@n".
std::string Tokens(const std::string& text, bool pathMode) {
    std::string out;
    std::size_t position = 1;
    // Positions are 1-based, so the last character is at text.size() and the loop ends once the
    // position passes it.
    while (position <= text.size()) {
        const std::size_t before = position;
        const std::string token = NextToken(text, position, pathMode);
        if (!out.empty()) out += ' ';
        // NextTokenEnd is read straight after the call because the next call overwrites it; a zero
        // end is printed as "0" so it shows up in the expected string.
        out += "[" + token + "|" + (NextTokenEnd == 0 ? std::string("0") : std::string(1, NextTokenEnd)) +
               "@" + std::to_string(position) + "]";
        // If a call does not advance the position, the loop would never end, so the remaining text
        // is dropped and " STUCK" makes the failure visible.
        if (position <= before) return out + " STUCK";
    }
    return out;
}

struct Case {
    const char* name;
    std::string text;
    bool pathMode;
    std::string expected;
};

// Worked case "a+=1": "a" stops at '+' with the position at 3; the next call yields an empty token
// ended by '=' at 4; then "1" runs to the end, with end 0 and position 5.
TEST(NextToken, TokensEndsAndPositions) {
    const std::vector<Case> cases = {
        {"operator characters end tokens", "a+=1", false, "[a|+@3] [|=@4] [1|0@5]"},
        {"white space skipped and reported as a blank", "  ab  cd", false, "[ab| @6] [cd|0@9]"},
        {"all white space codes", "a\bb\tc\nd\re f", false,
         "[a| @3] [b| @5] [c| @7] [d| @9] [e| @11] [f|0@12]"},
        {"control and high codes are word characters", "a\x01" "b\xC0$_@`\\ x", false,
         "[a\x01" "b\xC0$_@`\\| @11] [x|0@12]"},
        {"a quote after a word ends it before the quote", "ab\"cd\"e", false,
         "[ab|0@3] [\"cd\"|0@7] [e|0@8]"},
        {"quotes keep blanks, operators and the other quote", "\"a b;'#\"", false,
         "[\"a b;'#\"|0@9]"},
        {"single quotes likewise", "'x \"y'", false, "['x \"y'|0@7]"},
        {"a quote after a backslash does not close", "\"abc\\\" x\" y", false,
         "[\"abc\\\" x\"|0@10] [y|0@12]"},
        {"an open quote runs to the end", "\"abc", false, "[\"abc|0@5]"},
        {"line comment ends at the line end", "a # note\nb", false, "[a| @3] [b|0@11]"},
        {"a comment inside a word continues the word", "ab#c\ncd", false, "[abcd|0@8]"},
        {"line comment ended by CR", "a#x\rb", false, "[ab|0@6]"},
        {"block comment to =#", "a#= x\ny =#b", false, "[ab|0@12]"},
        {"equals only directly after # makes a block", "a# =x\nb", false, "[ab|0@8]"},
        {"comment to the end of the text", "a #=b", false, "[a| @3] [|0@6]"},
        {"path mode keeps operators and #", "c:\\d\\a.txt#1  next", true,
         "[c:\\d\\a.txt#1| @14] [next|0@19]"},
        {"path mode: blanks after operators alone are skipped", ".. x y", true, "[..x| @6] [y|0@7]"},
        {"path mode keeps quotes", "\"my file\" x", true, "[\"my file\"|0@10] [x|0@12]"},
    };
    // Streaming the case name identifies which row failed, since all rows share one test.
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.text, c.pathMode), c.expected) << c.name;
}

TEST(NextToken, EmptyTextAndPositionBeyondTheEnd) {
    std::size_t position = 1;
    EXPECT_EQ(NextToken("", position, false), "");
    // On an empty text the position stays at 1 and NextTokenEnd is 0.
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(NextTokenEnd, 0);

    position = 10;
    EXPECT_EQ(NextToken("abc", position, false), "");
    // A start past the end is clamped to one past the text, so 10 becomes 4 for "abc".
    EXPECT_EQ(position, 4u);

    position = 3;  // starts inside the text
    EXPECT_EQ(NextToken("ab cd", position, false), "cd");
}

TEST(NextToken, EmbeddedZeroIsAWordCharacter) {
    // The length 5 must be given so the zero byte stays in the string; the expected token "a\0b"
    // shows the zero does not end a word.
    const std::string text("a\0b c", 5);
    std::size_t position = 1;
    EXPECT_EQ(NextToken(text, position, false), std::string("a\0b", 3));
    EXPECT_EQ(position, 5u);
}

}  // namespace
