#pragma once

#include <string>

// Writes the 1251 text TEXT and a line end to standard error in the code
// page of standard output (866 when redirected, UTF-8 on a terminal), so
// that a log holding both streams reads as one text.
void WriteStderrLine(const std::string& Text);
