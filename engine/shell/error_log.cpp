#include "engine/shell/error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "engine/shell/shell.h"
#include "engine/values/array_type.h"
#include "engine/values/name_tables.h"
#include "engine/vm/machine.h"
#include "platform/files/file_ops.h"
#include "platform/files/link_safe_open.h"

namespace {

const char kLogName[] = "ErrorScript.log";

std::string ExecutableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::string();
    return exe.parent_path().string();
}

// The texts of the values of Param joined by one blank.
std::string ParamText() {
    _VAR_* param = ParameterTable().Get("Param");
    std::string text;
    if (GrafVarArray* items = ArrayItems(param)) text = items->JoinValues(" ");
    param->Release();
    return text;
}

std::string LogText(const std::string& Text) {
    std::string log = Text + "\r\n\r\n";
    log += "Param: " + ParamText() + "\r\n";
    // The variables of the innermost script that was running when the
    // error was raised; none when it came from reading or compiling.
    if (FailedRunKnown()) log += "ActArs: " + FailedRunLocals() + "\r\n";
    log += "Global: " + (GlobalTable ? GlobalTable->Dump() : std::string()) + "\r\n";
    return log;
}

// A link that another user planted under the log's name is replaced, never
// written through.
bool WriteTo(const std::string& folder, const std::string& text) {
    const int fd = platform::OpenLinkSafe(folder, kLogName, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    const int64_t size = static_cast<int64_t>(text.size());
    const bool written = platform::WriteFile(fd, text.data(), size) == size;
    return ::close(fd) == 0 && written;
}

// What joins the layers of an error's message.
const char kLayerBreak[] = "\r\n<  ";
// How the layer of the statement that failed begins.
const char kStatementLayer[] = "\";\"~>";

}  // namespace

std::string ErrorSummary(const std::string& Message) {
    const std::size_t first = Message.find(kLayerBreak);
    std::string text = "ERROR: " + Message.substr(0, first) + "\r\n";
    if (first == std::string::npos) return text;
    // The statement's layer is the outermost one; an error of an included
    // script carries its own statement further in.
    const std::size_t last = Message.rfind(kLayerBreak);
    const std::string outer = Message.substr(last + sizeof kLayerBreak - 1);
    if (outer.compare(0, sizeof kStatementLayer - 1, kStatementLayer) == 0) text += "<  " + outer + "\r\n";
    return text;
}

void WriteScriptErrorLog(const std::string& Text) {
    if (!ShellErrorFlag()) return;
    try {
        const std::string text = LogText(Text);
        // With neither place writable the error still reaches standard
        // error, where every failed batch run reports it.
        if (!WriteTo(ExecutableFolder(), text)) WriteTo(std::string(), text);
    } catch (...) {
        // The log reports an error; it never raises one of its own.
    }
    SetShellErrorFlag(false);
}
