// Shared pieces of the fuzz targets: a scratch folder of the process for
// readers that only read files, and the check that stops a run on a fault
// that is not a crash (a round trip that changes what it carries).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzsupport {

// A folder of this process under the system's temporary folder, removed
// when the process ends.
inline const std::filesystem::path& ScratchFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            path = std::filesystem::temp_directory_path() / ("vel_fuzz_" + std::to_string(getpid()));
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path;
}

inline std::string ScratchFile(const std::string& name) { return (ScratchFolder() / name).string(); }

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Stops the run: the fuzzer saves the input as a crash.
[[noreturn]] inline void Fault(const std::string& what) {
    std::fprintf(stderr, "fault: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzzsupport
