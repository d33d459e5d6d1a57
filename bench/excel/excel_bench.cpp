// 100,000 cells (1,000 rows by 100 columns, numbers and texts) set through
// the Excel layer, each by its own chain as the script objects make them,
// and saved; against openpyxl filling and saving the same cells (the time
// the Python script measures itself, interpreter start left out).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "libs/excel/excel_tools.h"

namespace {

constexpr int kRows = 1000;
constexpr int kCols = 100;

struct Folder {
    std::string path;
    Folder() {
        std::string templ = (std::filesystem::temp_directory_path() / "excel_bench_XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

const std::string& Dir() {
    static Folder f;
    return f.path;
}

using platform::Variant;

void BM_LayerFillAndSave(benchmark::State& state) {
    const Variant book = Variant::FromString("\xCA\xED\xE8\xE3\xE0" "1");  // Книга1
    const Variant sheet = Variant::FromString("\xCB\xE8\xF1\xF2" "1");     // Лист1
    const std::string path = Dir() + "/layer.xlsx";
    for (auto _ : state) {
        TExcelTools tools;
        tools.Connect();
        tools.AddBook();
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) {
                Variant v = c % 2 == 0 ? Variant::FromDouble(r * c * 0.5)
                                       : Variant::FromString("\xD2\xE5\xEA\xF1\xF2 " + std::to_string(r * 100 + c));
                tools.Narrow(book).Narrow(sheet).SetCellValue(r, c, v);
            }
        if (!tools.Narrow(book).SaveBookAs(path)) state.SkipWithError(tools.LastError.c_str());
        tools.Quit();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_LayerFillAndSave)->Unit(benchmark::kMillisecond);

void BM_LayerOpen(benchmark::State& state) {
    const std::string path = Dir() + "/layer.xlsx";
    for (auto _ : state) {
        TExcelTools tools;
        tools.Connect();
        if (!tools.OpenBook(path)) state.SkipWithError(tools.LastError.c_str());
        tools.Quit();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_LayerOpen)->Unit(benchmark::kMillisecond);

void BM_OpenpyxlFillAndSave(benchmark::State& state) {
    const std::string cmd = "/usr/bin/python3 '" PROJECT_SOURCE_DIR "/bench/excel/openpyxl_fill.py' '" + Dir() +
                            "/openpyxl.xlsx'";
    for (auto _ : state) {
        FILE* p = popen(cmd.c_str(), "r");
        char buf[64] = {};
        bool ok = p && std::fgets(buf, sizeof buf, p) != nullptr;
        if (p) pclose(p);
        if (!ok) {
            state.SkipWithError("openpyxl did not run");
            break;
        }
        state.SetIterationTime(std::atof(buf));
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_OpenpyxlFillAndSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
