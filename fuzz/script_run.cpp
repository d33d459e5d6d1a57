// Script text through the compiler and the machine, with the built-in
// functions and tree values as the interpreter has them. Each input runs
// on a freshly started engine, at most a bounded number of instructions,
// with the trace kept in memory, Input answering an empty line and Output
// writing nowhere. The process works in its own scratch folder, so a
// script that saves a file leaves nothing behind.
#include <stdio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/script_runner.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // "Programm Run" and the compiler's warnings go to standard output.
    if (!freopen("/dev/null", "w", stdout)) return 0;
    if (chdir(fuzzsupport::ScratchFolder().c_str()) != 0) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::RunScriptText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
