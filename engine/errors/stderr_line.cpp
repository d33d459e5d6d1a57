/*
 * Sends TEXT and CR LF to standard error through WinToDos, as code page 866.
 */
#include "engine/errors/stderr_line.h"

#include "foundation/text/text_utils.h"
#include "platform/console/console.h"

void WriteStderrLine(const std::string& Text) {
    platform::WriteStderr(WinToDos(Text) + "\r\n", platform::CodePage::Cp866);
}
