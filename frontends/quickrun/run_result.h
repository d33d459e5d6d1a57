// What a finished run of a script leaves for the window: the text of
// "result.log" and the workbook named by the script's last output line.
#pragma once

#include <string>

#include "foundation/text/text_utils.h"

namespace quickrun {

// The child's standard output (code page 866) split at CR LF the older
// way: every piece after the first begins with the LF of its line break.
Ars OutputPieces(const std::string& Output);

// "result.log": the pieces in 1251, joined with nothing between them, so
// that the file has LF line breaks and no CR.
std::string ResultLogText(const Ars& Pieces);

// The last line before the final empty one (the third piece from the end)
// in 1251, without the LF that begins it; empty with fewer than three.
std::string WorkbookLine(const Ars& Pieces);

// The operating-system path of the file Line names, found without regard
// to letter case and made absolute; empty when Line names no regular file
// (nothing printed, "Programm Run", a folder, a file that is not there).
std::string ExistingWorkbook(const std::string& Line);

}  // namespace quickrun
