// Format texts: a text called with arguments fills its "%" directives (and
// its escapes) through the String type's format hook. The input is the
// format text; after a zero byte, each further line is one argument typed
// by its look. Errors the call raises are its answers; afterwards the
// hook and the argument table are as before.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "engine/values/engine_startup.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "engine/values/var.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EngineStartup("script");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string pattern = input.substr(0, zero);

    vv_ar values;
    if (zero == std::string::npos) {
        // Each kind once, for inputs that are only a format text.
        values = {NewStrVar("ab"), NewIntVar(-5), NewFloatVar(2.345), NewBoolVar(true), NewNilVar(),
                  NewStrVar("1,5")};
    } else {
        std::size_t at = zero + 1;
        while (at <= input.size() && values.size() < 16) {
            std::size_t end = input.find('\n', at);
            if (end == std::string::npos) end = input.size();
            values.push_back(NewVarFromText(input.substr(at, end - at), true));
            at = end + 1;
        }
    }
    try {
        VarPtr text(NewStrVar(pattern));
        auto args = VarsToArgList(values, static_cast<int32_t>(values.size()) - 1, false, false);
        auto target = GetCallTarget(text.get());
        VarPtr result(target->Code(target->Data, args.get()));
        (void)result->AsStr();
    } catch (const std::exception&) {
    }
    if (FormatHook || FormatArgs) fuzzsupport::Fault("the format hook outlives its call");
    if (!CurrentStack.empty()) fuzzsupport::Fault("the value stack is not restored");
    return 0;
}
