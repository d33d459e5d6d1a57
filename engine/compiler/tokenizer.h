// The tokenizer shared by the compiler and the command shell.
#pragma once

#include <cstddef>
#include <string>

// The operator character that ended the token last read by NextToken: one
// of the 24 operator characters, a blank when white space ended it, and 0
// when nothing did (end of text, a quote).
extern char NextTokenEnd;

// Reads one token of TEXT from the 1-based POSITION and leaves POSITION on
// the first character not consumed. In operator mode an operator character
// ends a token; in path mode only white space outside quotes does.
// Comments ("#" to the line end, "#=" to "=#") are skipped and may sit inside
// a word. Quotes stay in the token.
std::string NextToken(const std::string& text, std::size_t& position, bool pathMode);

// The 24 operator characters: ! % & ( ) * + , - . / : ; < = > ? [ ] ^ { | } ~
bool IsOperatorChar(char c);
