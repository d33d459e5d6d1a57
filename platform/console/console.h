// The console of the interpreter. Inside, texts are 8-bit bytes in the code
// page the caller names. On a pipe or a file exactly those bytes are
// written and read; on a terminal they are converted to and from UTF-8 so
// that a person sees readable text. The bytes themselves never change
// inside the engine.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

enum class CodePage { Cp866, Cp1251 };

class ConsoleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes a closed pipe an error of the write instead of a silent death.
void IgnoreBrokenPipe();

bool StdoutIsTerminal();
bool StdinIsTerminal();

// Writes and flushes; throws ConsoleError when standard output fails.
void WriteStdout(const std::string& bytes, CodePage cp);

// One line of standard input without its line end (LF, CR LF). False at
// the end of input with nothing read. On a terminal the UTF-8 line is
// converted to `cp`; a line that is not valid UTF-8 passes unchanged.
// A stop signal ends the wait with StopRequested (stop_signals.h).
bool ReadStdinLine(std::string& line, CodePage cp);

// Standard error, for the messages that a window would show elsewhere. The
// interpreter writes it in the code page of standard output (866), so that
// a file or a log that holds both reads as one text.
void WriteStderr(const std::string& bytes, CodePage cp);

}  // namespace platform
