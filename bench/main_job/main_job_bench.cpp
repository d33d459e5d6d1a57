// The main job, examples/main_job.script, over a generated directory of
// 1,000, 5,000 and 20,000 enterprises: an enterprise table of that many records (in
// EKOD order, as the example walks it) and a UTF-8 SQLite database made by
// the sqlite3 tool with their full names and quarterly figures. The script
// program runs it as a user does, its trace written to files in the run's
// folder, against a Python script doing the same with dbfread, sqlite3 and
// openpyxl; each the best of three runs. Reported: the seconds, the ratio
// to the peer and the growth (time per enterprise over that at the
// smallest size). Given the path of another build of the program, the
// same runs of it too, and the ratio of this build to that one.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "bench/support/bench_support.h"
#include "foundation/dbf/dbf_bytes.h"

namespace {

constexpr int kRuns = 3;
constexpr int kSizes[] = {1000, 5000, 20000};
const std::string kExamples = PROJECT_SOURCE_DIR "/examples/";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A number right-aligned in a field of WIDTH bytes at AT of RECORD.
void PutNumber(std::string& record, size_t at, size_t width, long value) {
    const std::string text = std::to_string(value);
    record.replace(at, width, std::string(width - text.size(), ' ') + text);
}

// The bundled table's header and records, repeated N times with the codes
// 100000, 100001, ... and staffs of 10 to 499 (fields EKOD N 8, NAME_SOKR2
// C 30, REGION C 20, STAFF N 6).
void MakeTable(const std::string& folder, int n) {
    const std::string bundled = ReadFile(kExamples + "enterprises.dbf");
    const auto* bytes = reinterpret_cast<const uint8_t*>(bundled.data());
    const size_t header = Get16(bytes + 8), length = Get16(bytes + 10);
    const int bundledCount = static_cast<int>((bundled.size() - header) / length);
    std::string out = bundled.substr(0, header);
    Put32(static_cast<uint32_t>(n), reinterpret_cast<uint8_t*>(out.data()) + 4);
    for (int i = 0; i < n; ++i) {
        std::string record = bundled.substr(header + (i % bundledCount) * length, length);
        PutNumber(record, 1, 8, 100000 + i);
        PutNumber(record, 59, 6, 10 + i % 490);
        out += record;
    }
    out += '\x1A';
    std::ofstream(folder + "/enterprises.dbf", std::ios::binary) << out;
}

// The database of the main job's SQL shape for N enterprises, its texts
// Cyrillic, made from UTF-8 SQL text by the sqlite3 tool.
void MakeDatabase(const std::string& folder, int n) {
    const std::string sql = folder + "/main_job.sql";
    std::ofstream(sql)
        << "CREATE TABLE firms (ekod INTEGER PRIMARY KEY, name_full VARCHAR(60) NOT NULL, head VARCHAR(30));\n"
           "CREATE TABLE figures (ekod INTEGER NOT NULL REFERENCES firms(ekod), year INTEGER NOT NULL,\n"
           "  quarter INTEGER NOT NULL, revenue REAL NOT NULL, wages REAL NOT NULL, PRIMARY KEY (ekod, year, quarter));\n"
           "WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < " << n - 1 << ")\n"
           "INSERT INTO firms SELECT 100000 + x, 'Общество с ограниченной ответственностью «Ромашка» №' || x,\n"
           "  'Кузнецова Е. Ю.' FROM c;\n"
           "INSERT INTO figures SELECT ekod, 2024, q, 1000 + (ekod % 1000) * 1.25 + q, 300 + (ekod % 97) * 0.5\n"
           "  FROM firms, (SELECT 3 AS q UNION ALL SELECT 4);\n";
    const std::string command = "sqlite3 '" + folder + "/main_job.db' < '" + sql + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("sqlite3 failed: " + command);
}

void RemoveTrace(const std::string& folder) {
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind("resultTestRunVar", 0) == 0) std::filesystem::remove(e.path());
}

// The best of the script program's runs in FOLDER, in seconds (the whole
// process).
double RunScript(const std::string& folder, const std::string& program) {
    std::filesystem::copy_file(kExamples + "main_job.script", folder + "/main_job.script",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string command = "cd '" + folder + "' && '" + program + "' main_job.script </dev/null >out.txt 2>&1";
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        RemoveTrace(folder);
        std::filesystem::remove(folder + "/main_job.xlsx");
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the main job failed in " + folder);
        best = std::min(best, benchsupport::Seconds(std::chrono::steady_clock::now() - start));
    }
    return best;
}

// The best of the peer's runs, in seconds; -1 when it cannot run.
double RunPeer(const std::string& folder) {
    return benchsupport::BestPeerRun(
        "/usr/bin/python3 '" PROJECT_SOURCE_DIR "/bench/main_job/main_job_peer.py' '" + folder + "' 2>/dev/null", kRuns);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string other = argc > 1 ? std::filesystem::absolute(argv[1]).string() : std::string();
    std::printf("the main job over a generated directory (best of %d)\n", kRuns);
    std::printf("%12s %10s %10s %8s %8s", "enterprises", "script s", "peer s", "ratio", "growth");
    if (!other.empty()) std::printf(" %10s %8s", "other s", "to other");
    std::printf("\n");
    double first = 0;
    for (const int n : kSizes) {
        benchsupport::Folder folder("main_job_bench");
        MakeTable(folder.path, n);
        MakeDatabase(folder.path, n);
        const double script = RunScript(folder.path, SCRIPT_BINARY);
        const double peer = RunPeer(folder.path);
        const double otherScript = other.empty() ? 0 : RunScript(folder.path, other);
        const double perFirm = script / n;
        if (first == 0) first = perFirm;
        if (peer > 0)
            std::printf("%12d %10.3f %10.3f %8.2f %8.2f", n, script, peer, script / peer, perFirm / first);
        else
            std::printf("%12d %10.3f %10s %8s %8.2f", n, script, "-", "-", perFirm / first);
        if (!other.empty()) std::printf(" %10.3f %8.2f", otherScript, script / otherScript);
        std::printf(peer > 0 ? "\n" : "  (dbfread or openpyxl missing: tools/install-deps.sh bench)\n");
    }
    return 0;
}
