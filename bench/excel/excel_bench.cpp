// N cells (rows of 100 columns, numbers in even columns and texts in odd
// ones) set through the Excel layer, each by its own chain as the script
// objects make them, and saved; at 100,000, 200,000, 400,000 and 1,000,000
// cells, each size right after libxlsxwriter writing the same cells in the
// same run; and 100,000 cells against openpyxl (the time the Python script
// measures itself, interpreter start left out).
//
// Counters of the layer's runs, from the best of each one's iterations:
// "x_xlsxwriter" is the layer's time over libxlsxwriter's for the same N;
// "growth" is the layer's time per cell over its time per cell at 100,000
// (1 when linear), and "peer_growth" the same for libxlsxwriter.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/support/bench_support.h"
#include "libs/excel/excel_tools.h"
#include "platform/locale/cp1251_literal.h"

using namespace platform::literals;

namespace {

constexpr int kCols = 100;
constexpr int64_t kBase = 100000;
constexpr int64_t kSizes[] = {kBase, 200000, 400000, 1000000};

const std::string& Dir() {
    static benchsupport::Folder f("excel_bench");
    return f.path;
}

using platform::Variant;
using Clock = std::chrono::steady_clock;

// Cell (r, c), 1-based, holds a number in even columns, else the text
// "Текст " and a number.
double NumberAt(int r, int c) { return r * c * 0.5; }
std::string TextTail(int r, int c) {
    std::string tail(1, ' ');
    tail += std::to_string(r * 100 + c);
    return tail;
}

std::string LayerPath(int64_t cells) { return Dir() + "/layer" + std::to_string(cells) + ".xlsx"; }

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The best seconds of the runs so far, by benchmark and N.
std::map<std::string, std::map<int64_t, double>>& Best() {
    static std::map<std::string, std::map<int64_t, double>> best;
    return best;
}

void Record(const char* what, int64_t cells, double seconds) {
    auto [it, fresh] = Best()[what].try_emplace(cells, seconds);
    if (!fresh && seconds < it->second) it->second = seconds;
}

double PerCell(const char* what, int64_t cells) {
    auto& m = Best()[what];
    auto it = m.find(cells);
    return it == m.end() ? 0 : it->second / static_cast<double>(cells);
}

void BM_XlsxwriterFillAndSave(benchmark::State& state) {
    const int64_t cells = state.range(0);
    const int rows = static_cast<int>(cells / kCols);
    const std::string path = Dir() + "/xlsxwriter.xlsx";
    for (auto _ : state) {
        const auto start = Clock::now();
        lxw_workbook* book = workbook_new(path.c_str());
        if (!book) {
            state.SkipWithError("libxlsxwriter made no workbook");
            break;
        }
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= kCols; ++c) {
                const auto row = static_cast<lxw_row_t>(r - 1);
                const auto col = static_cast<lxw_col_t>(c - 1);
                if (c % 2 == 0) {
                    worksheet_write_number(sheet, row, col, NumberAt(r, c), nullptr);
                } else {
                    const std::string text = "Текст" + TextTail(r, c);  // UTF-8
                    worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
                }
            }
        if (workbook_close(book) != LXW_NO_ERROR) {
            state.SkipWithError("libxlsxwriter did not save");
            break;
        }
        const double t = Since(start);
        state.SetIterationTime(t);
        Record("xlsxwriter", cells, t);
    }
    state.SetItemsProcessed(state.iterations() * cells);
}

void BM_LayerFillAndSave(benchmark::State& state) {
    const int64_t cells = state.range(0);
    const int rows = static_cast<int>(cells / kCols);
    const Variant bookKey = Variant::FromString(std::string("Книга1"_cp1251));
    const Variant sheetKey = Variant::FromString(std::string("Лист1"_cp1251));
    const std::string path = LayerPath(cells);
    for (auto _ : state) {
        const auto start = Clock::now();
        TExcelTools tools;
        tools.Connect();
        tools.AddBook();
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= kCols; ++c) {
                Variant v = c % 2 == 0 ? Variant::FromDouble(NumberAt(r, c))
                                       : Variant::FromString(std::string("Текст"_cp1251) + TextTail(r, c));
                tools.Narrow(bookKey).Narrow(sheetKey).SetCellValue(r, c, v);
            }
        if (!tools.Narrow(bookKey).SaveBookAs(path)) {
            state.SkipWithError(tools.LastError.c_str());
            break;
        }
        tools.Quit();
        const double t = Since(start);
        state.SetIterationTime(t);
        Record("layer", cells, t);
    }
    state.SetItemsProcessed(state.iterations() * cells);
    const double layer = PerCell("layer", cells), peer = PerCell("xlsxwriter", cells);
    if (layer > 0 && peer > 0) state.counters["x_xlsxwriter"] = layer / peer;
    if (const double base = PerCell("layer", kBase); base > 0) state.counters["growth"] = layer / base;
    if (const double base = PerCell("xlsxwriter", kBase); base > 0 && peer > 0)
        state.counters["peer_growth"] = peer / base;
}

// The fill of BM_LayerFillAndSave alone, at 100,000 cells: the time of the
// chain per cell.
void BM_LayerFill(benchmark::State& state) {
    const int rows = static_cast<int>(kBase / kCols);
    const Variant bookKey = Variant::FromString(std::string("Книга1"_cp1251));
    const Variant sheetKey = Variant::FromString(std::string("Лист1"_cp1251));
    for (auto _ : state) {
        state.PauseTiming();
        auto tools = std::make_unique<TExcelTools>();
        tools->Connect();
        tools->AddBook();
        state.ResumeTiming();
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= kCols; ++c) {
                Variant v = c % 2 == 0 ? Variant::FromDouble(NumberAt(r, c))
                                       : Variant::FromString(std::string("Текст"_cp1251) + TextTail(r, c));
                tools->Narrow(bookKey).Narrow(sheetKey).SetCellValue(r, c, v);
            }
        state.PauseTiming();
        if (!tools->Ok) state.SkipWithError(tools->LastError.c_str());
        tools->Quit();
        tools.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBase);
}

void BM_LayerOpen(benchmark::State& state) {
    const std::string path = LayerPath(kBase);
    for (auto _ : state) {
        TExcelTools tools;
        tools.Connect();
        if (!tools.OpenBook(path)) state.SkipWithError(tools.LastError.c_str());
        tools.Quit();
    }
    state.SetItemsProcessed(state.iterations() * kBase);
}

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
    state.SetItemsProcessed(state.iterations() * kBase);
}

}  // namespace

int main(int argc, char** argv) {
    // Each size of the layer right after the peer's, so that the ratio
    // compares runs made under the same load.
    for (int64_t n : kSizes) {
        benchmark::RegisterBenchmark("BM_XlsxwriterFillAndSave", BM_XlsxwriterFillAndSave)
            ->Arg(n)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark("BM_LayerFillAndSave", BM_LayerFillAndSave)
            ->Arg(n)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark("BM_LayerFill", BM_LayerFill)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LayerOpen", BM_LayerOpen)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OpenpyxlFillAndSave", BM_OpenpyxlFillAndSave)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
