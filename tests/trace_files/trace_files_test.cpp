// The trace log files that `script` writes for the scripts of examples/ and
// of scripts/ here, compared byte for byte with the files kept in
// expected/<script>/. A file larger than kWholeLimit is kept as its size and
// digest (<name>.digest) instead of its text.
//
// Every script runs in one folder of a fixed length with a copy of the
// binary, so that the program's path and the current folder (which the
// trace prints) have the same length in every run and the roll-over points
// do not move; that folder's name is written as kFolderTemplate in the
// kept files. With VEL_UPDATE_TRACE_FILES=1 in the environment the test
// rewrites the kept files from the current build instead of comparing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/programs/script/run_script.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderTemplate = "/tmp/trace_files_XXXXXX";
constexpr std::size_t kWholeLimit = 128 * 1024;

const fs::path kHere = fs::path(PROJECT_SOURCE_DIR) / "tests" / "trace_files";

struct Case {
    std::string folder;  // "examples" or "scripts"
    std::string script;
    std::vector<std::string> args;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"examples", "demo.script", {"12", "yes", "a b"}},
        {"examples", "line.script", {"label", "7"}},
        {"scripts", "loops.script", {}},
        {"scripts", "arrays.script", {}},
        {"scripts", "texts.script", {}},
        {"scripts", "calls.script", {}},
        {"scripts", "errors.script", {}},
        {"scripts", "rollover.script", {}},
        // Changes of every kind to values and tables that the entries show
        // again right after: the texts kept between entries must follow.
        {"scripts", "changes.script", {}},
    };
    return cases;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Digest(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%zu %016llx\n", bytes.size(), static_cast<unsigned long long>(h));
    return text;
}

// The trace files in FOLDER by name, their texts with RUNFOLDER written as
// the template.
std::vector<std::pair<std::string, std::string>> TraceFiles(const fs::path& folder,
                                                            const std::string& runFolder) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("resultTestRunVar", 0) == 0) names.insert(name);
    }
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : names)
        files.emplace_back(name, ReplaceAll(ReadFileBytes(folder / name), runFolder, kFolderTemplate));
    return files;
}

class TraceFiles_ : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[32];
        std::snprintf(tmpl, sizeof tmpl, "%s", kFolderTemplate);
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::copy_file(SCRIPT_BINARY, dir_ / "script");
        for (const char* from : {"examples", "scripts"}) {
            const fs::path source = from == std::string("examples") ? fs::path(PROJECT_SOURCE_DIR) / "examples"
                                                                    : kHere / "scripts";
            for (const fs::directory_entry& e : fs::directory_iterator(source))
                fs::copy_file(e.path(), dir_ / e.path().filename());
        }
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(TraceFiles_, AreTheKeptOnesByteForByte) {
    const bool update = std::getenv("VEL_UPDATE_TRACE_FILES") != nullptr;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.script);
        for (const auto& [name, text] : TraceFiles(dir_, dir_.string())) fs::remove(dir_ / name);
        std::vector<std::string> args{c.script};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunProgram((dir_ / "script").string(), args, dir_);
        const auto files = TraceFiles(dir_, dir_.string());
        ASSERT_FALSE(files.empty());
        const fs::path expected = kHere / "expected" / fs::path(c.script).stem();
        if (update) {
            fs::remove_all(expected);
            fs::create_directories(expected);
        }
        std::set<std::string> kept;
        if (fs::exists(expected))
            for (const fs::directory_entry& e : fs::directory_iterator(expected))
                kept.insert(e.path().filename().string());
        for (const auto& [name, text] : files) {
            SCOPED_TRACE(name);
            const bool whole = text.size() <= kWholeLimit;
            const std::string keptName = whole ? name : name + ".digest";
            const std::string content = whole ? text : Digest(text);
            if (update) {
                WriteFileBytes(expected / keptName, content);
                continue;
            }
            ASSERT_TRUE(kept.erase(keptName)) << "no kept file " << keptName;
            const std::string want = ReadFileBytes(expected / keptName);
            if (content == want) continue;
            std::size_t at = 0;
            while (at < content.size() && at < want.size() && content[at] == want[at]) ++at;
            ADD_FAILURE() << "differs from byte " << at << ": got \""
                          << content.substr(at > 80 ? at - 80 : 0, 200) << "\"\nkept \""
                          << want.substr(at > 80 ? at - 80 : 0, 200) << "\"";
        }
        EXPECT_TRUE(kept.empty()) << "kept files the run did not write: " << kept.size();
    }
}

}  // namespace
