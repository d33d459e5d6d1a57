// Number texts: the locale's reader of decimal numbers with "," and the
// typing of literals by their look. A number read is written and must
// read again as the same number to 15 significant digits; a text typed as
// a number becomes a value of that type.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "engine/values/engine_startup.h"
#include "engine/values/literals.h"
#include "engine/values/var.h"
#include "fuzz/fuzz_support.h"
#include "platform/locale/number_text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EngineStartup("script");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (const std::optional<double> x = platform::TextToFloat(text); x && std::isfinite(*x)) {
        const std::string written = platform::FloatToText(*x);
        const std::optional<double> back = platform::TextToFloat(written);
        if (!back) fuzzsupport::Fault("'" + written + "' written for a number does not read back");
        char a[32], b[32];
        std::snprintf(a, sizeof a, "%.14e", *x);
        std::snprintf(b, sizeof b, "%.14e", *back);
        if (std::string(a) != b && !(*x == 0 && *back == 0))
            fuzzsupport::Fault("'" + text + "' reads as " + a + ", written '" + written + "' as " + b);
    }

    for (int flags = 0; flags < 4; ++flags) (void)ClassifyLiteral(text, flags & 1, flags & 2);
    for (bool words : {false, true}) {
        try {
            VarPtr v(NewVarFromText(text, words));
            (void)v->AsStr();
            (void)v->AsFloat();
            (void)v->AsInt();
            (void)v->AsBool();
        } catch (const std::exception&) {
        }
    }
    return 0;
}
