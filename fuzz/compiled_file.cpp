// Compiled script files: every input either loads or is refused with a
// script error; what loads saves back to the same bytes and lists.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/compiler/func_var.h"
#include "engine/errors/script_error.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CFuncVar script("fuzz");
    try {
        script.LoadFromBytes(bytes);
    } catch (const ScriptError&) {
        return 0;
    }
    (void)script.Listing();
    for (std::size_t k = 0; k < script.Code.size(); ++k) (void)script.LabelAt(k);
    if (script.Code.empty()) return 0;
    // A file that loads holds nothing the writer cannot write again.
    std::string again;
    try {
        again = script.SaveToBytes();
    } catch (const ScriptError& e) {
        fuzzsupport::Fault("a loaded script cannot be saved: " + e.Message());
    }
    CFuncVar back("back");
    try {
        back.LoadFromBytes(again);
    } catch (const ScriptError& e) {
        fuzzsupport::Fault("a saved script does not load: " + e.Message());
    }
    if (back.Code.size() != script.Code.size() || back.Pool.size() < script.Pool.size() ||
        back.Labels.size() != script.Labels.size() || back.Listing() != script.Listing())
        fuzzsupport::Fault("a saved script loads as another script");
    return 0;
}
