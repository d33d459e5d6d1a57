// The error that script compilation and execution raise. Its message is a
// 1251 text and may hold any byte; layers that add context catch it and
// raise a new one whose message is the inner message, CR LF, "<  " and their
// own text, so that a message reads innermost first.
#pragma once

#include <exception>
#include <string>

class ScriptError : public std::exception {
public:
    explicit ScriptError(std::string message) : message_(std::move(message)) {}

    // The whole message, embedded zero bytes included.
    const std::string& Message() const noexcept { return message_; }

    // For generic handlers only: stops at the first zero byte.
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// inner, CR LF, "<  ", outer.
std::string ChainErrorText(const std::string& inner, const std::string& outer);

// Raises a ScriptError with TEXT as its whole message.
[[noreturn]] void RaiseScriptError(const std::string& text);

// Raises a ScriptError whose message chains the inner message with OUTER.
[[noreturn]] void RaiseScriptError(const std::string& inner, const std::string& outer);

// The message of any caught exception: a ScriptError's whole message, the
// what() text of any other standard exception, "Unknown error" otherwise.
// Call only inside a catch block.
std::string CurrentErrorMessage();
