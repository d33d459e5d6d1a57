/*
 * Turns a finished run's console output into the text of result.log and the path of the workbook
 * named by the script's last printed line.
 */
#include "frontends/quickrun/run_result.h"

#include <filesystem>
#include <system_error>

#include "frontends/common/split_one_char.h"
#include "platform/files/file_ops.h"
#include "platform/files/os_path.h"

namespace quickrun {

Ars OutputPieces(const std::string& Output) { return SplitStringOneChar(Output, "\r\n"); }

std::string ResultLogText(const Ars& Pieces) { return DosToWin(JoinStrings(Pieces, "")); }

std::string WorkbookLine(const Ars& Pieces) {
    if (Pieces.size() < 3) return {};
    std::string line = DosToWin(Pieces[Pieces.size() - 3]);
    if (!line.empty() && line.front() == '\n') line.erase(0, 1);
    return line;
}

std::string ExistingWorkbook(const std::string& Line) {
    if (Line.empty()) return {};
    const std::string os = platform::OsPath(Line);
    if (!platform::IsRegularFile(os)) return {};
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(os, ec);
    // When the path cannot be made absolute, the operating-system path as found is returned
    // instead of nothing, so an existing workbook is still reported.
    return ec ? os : full.lexically_normal().string();
}

}  // namespace quickrun
