/*
 * Splits script text into tokens one call at a time, and the caller carries a 1-based position
 * from one call to the next. The global NextTokenEnd records what stopped the last token, so it
 * must be read before the next call. One pass tracks quote and comment state. White space, or an
 * operator character outside path mode, ends a word. A quoted token keeps its quotes.
 */
#include "engine/compiler/tokenizer.h"

// Reset at the start of every call.
char NextTokenEnd = 0;

namespace {

// Besides tab, LF, CR and space, character 8 also counts as white space.
bool IsWhiteSpace(unsigned char c) { return c == 8 || c == 9 || c == 10 || c == 13 || c == 32; }

enum class Quote { None, Double, Single };
enum class Comment { None, Line, Block };

}  // namespace

bool IsOperatorChar(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    return c == 33 || c == 37 || c == 38 || (c >= 40 && c <= 47) || (c >= 58 && c <= 63) ||
           c == 91 || c == 93 || c == 94 || (c >= 123 && c <= 126);
}

std::string NextToken(const std::string& text, std::size_t& position, bool pathMode) {
    NextTokenEnd = 0;
    std::string token;
    // A position of 0 is read as 1.
    if (position < 1) position = 1;
    const std::size_t length = text.size();
    bool begun = false;
    Quote quote = Quote::None;
    Comment comment = Comment::None;
    std::size_t commentStart = 0;  // 0-based index of the "#" that began the comment

    std::size_t i = position - 1;  // 0-based
    for (; i < length; ++i) {
        const char c = text[i];
        const unsigned char u = static_cast<unsigned char>(c);

        // A "#" followed straight by "=" turns a line comment into a block comment, which ends at
        // a "#" right after "=". So "#=#" is already a complete block comment. A line comment ends
        // at CR or LF without ending the token, so "ab#x\ncd" reads as "abcd".
        if (comment != Comment::None) {
            if (comment == Comment::Line) {
                if (u == 13 || u == 10)
                    comment = Comment::None;
                else if (c == '=' && i == commentStart + 1)
                    comment = Comment::Block;
            } else if (c == '#' && i > 0 && text[i - 1] == '=') {
                comment = Comment::None;
            }
            continue;
        }

        if (IsWhiteSpace(u)) {
            if (quote != Quote::None) {
                token += c;
                continue;
            }
            // Leading white space is skipped.
            if (!begun) continue;
            NextTokenEnd = ' ';
            // i is 0-based, so i + 2 moves past the terminator. The blank is consumed.
            position = i + 2;
            return token;
        }

        if (IsOperatorChar(c)) {
            if (quote != Quote::None) {
                token += c;
                continue;
            }
            // In path mode "a/b.txt" stays one token.
            if (pathMode) {
                token += c;
                continue;
            }
            // An operator is consumed even when the token is empty. "+x" read from 1 gives "" with
            // '+' and position 2.
            NextTokenEnd = c;
            position = i + 2;
            return token;
        }

        if (c == '#') {
            if (quote != Quote::None || pathMode) {
                token += c;
                continue;
            }
            comment = Comment::Line;
            commentStart = i;
            continue;
        }

        if (c == '"' || c == '\'') {
            const Quote kind = c == '"' ? Quote::Double : Quote::Single;
            if (quote == Quote::None) {
                if (begun) {
                    // The word is returned, and the next call starts on the quote; NextTokenEnd
                    // stays 0.
                    position = i + 1;  // stays on the quote
                    return token;
                }
                begun = true;
                quote = kind;
                token += c;
                continue;
            }
            token += c;
            // Only the same kind of quote closes the token, and one preceded by a backslash does
            // not. In "a\"b" the quote stays open.
            if (quote == kind && !(i > 0 && text[i - 1] == '\\')) {
                position = i + 2;
                return token;
            }
            continue;
        }

        begun = true;
        token += c;
    }
    // At the end of the text, an unclosed quote or comment simply ends with whatever was gathered.
    position = length + 1;
    return token;
}
