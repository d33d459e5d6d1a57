// Appending 1,000,000 records of a C, an N and a D field and reading them
// all back by field name, against shapelib's dbfopen doing the same with
// the same table layout. The reads run on tables of 250,000 and 1,000,000
// records, without the record cache (the default) and with a cache of 100
// records per block, which shows how the read grows with the table.
#include <benchmark/benchmark.h>
#include <shapefil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "bench/support/bench_support.h"
#include "foundation/dbf/dbf_data.h"
#include "foundation/dbf/dbf_tables.h"

namespace {

// The record count for the append benchmarks; the read benchmarks use a quarter of it (250,000)
// and the whole of it.
constexpr int kRecords = 1000000;

// One folder for the run, removed at exit.
const std::string& Dir() {
    // A function-local static, so the first benchmark to call Dir() makes the folder and every
    // later call gets that same path.
    static benchsupport::Folder f("dbf_bench");
    return f.path;
}

// Both writers use this layout: a 20-byte text, a 12-wide number with 2 decimals and an 8-byte
// date, so each writer stores the same record size.
TDBF_Fields Layout() {
    TDBF_Fields f;
    AddField(f, "NAME", 'C', 20, 0, false);
    AddField(f, "SUM", 'N', 12, 2, false);
    AddField(f, "DAY", 'D', 8, 0, false);
    return f;
}

// Each record is appended, filled by name and written before the next one. SUM is i * 0.25, so
// record 7 holds 1.75. DAY cycles through 3000 day numbers, so record 3005 gets 40005.
void EngineAppend(const std::string& base, int records = kRecords) {
    DBFLogFlag = false;
    CreateBase(base, Layout(), false);
    TDBF_Data d;
    d.Open(base, "rw", okOnce, true, true);
    for (int i = 0; i < records; ++i) {
        d.Append(true);
        d.SetFieldByName("NAME", platform::Variant::FromString("name " + std::to_string(i)));
        d.SetFieldByName("SUM", platform::Variant::FromDouble(i * 0.25));
        d.SetFieldByName("DAY", platform::Variant::FromDate(40000 + i % 3000));
        d.WriteCurrent(false, false);
    }
    d.Close();
}

void BM_EngineAppend(benchmark::State& state) {
    // Every iteration rewrites the same "engine" table. Iterations(1) keeps this to a single
    // million-record write.
    for (auto _ : state) EngineAppend(Dir() + "/engine");
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_EngineAppend)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ShapelibAppend(benchmark::State& state) {
    for (auto _ : state) {
        // Each write goes to record i, which is one past the last record, so shapelib appends that
        // record.
        DBFHandle h = DBFCreate((Dir() + "/shapelib.dbf").c_str());
        DBFAddField(h, "NAME", FTString, 20, 0);
        DBFAddField(h, "SUM", FTDouble, 12, 2);
        DBFAddNativeFieldType(h, "DAY", 'D', 8, 0);
        for (int i = 0; i < kRecords; ++i) {
            DBFWriteStringAttribute(h, i, 0, ("name " + std::to_string(i)).c_str());
            DBFWriteDoubleAttribute(h, i, 1, i * 0.25);
            char day[9];
            // The year, month and day come from separate moduli, and the day stays at 28 or less,
            // so every date is valid. For i = 13 this gives "20140214". The 9-byte buffer holds
            // the 8 digits and the terminator.
            std::snprintf(day, sizeof day, "%04d%02d%02d", 2009 + i % 8, 1 + i % 12, 1 + i % 28);
            DBFWriteStringAttribute(h, i, 2, day);
        }
        DBFClose(h);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ShapelibAppend)->Iterations(1)->Unit(benchmark::kMillisecond);

// Both readers read the table of RECORDS records that the engine wrote.
std::string ReadFixture(int records) {
    // insert().second is true only the first time a size is seen. Each table is written once per
    // process, even though both readers and all their argument pairs ask for it.
    static std::set<int> made;
    const std::string base = Dir() + "/read" + std::to_string(records);
    if (made.insert(records).second) EngineAppend(base, records);
    return base;
}

void BM_EngineReadByName(benchmark::State& state) {
    // range(0) is the cache size (0 means no record cache) and range(1) is the table size, as the
    // Args pairs below give them.
    const int records = static_cast<int>(state.range(1));
    const std::string base = ReadFixture(records);
    double sum = 0;
    for (auto _ : state) {
        TDBF_Data d;
        // Set on a fresh TDBF_Data before Open, once for each timed pass.
        d.CacheSize = static_cast<uint16_t>(state.range(0));
        d.Open(base, "r", okOnce, true, true);
        for (d.First(true); !d.Eof(); d.Next(true)) {
            benchmark::DoNotOptimize(d.GetFieldByName("NAME"));
            // The running sum goes to DoNotOptimize after the loop, so the SUM reads count as
            // used.
            sum += d.GetFieldByName("SUM").DoubleValue();
            benchmark::DoNotOptimize(d.GetFieldByName("DAY"));
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_EngineReadByName)
    ->Args({0, kRecords / 4})
    ->Args({0, kRecords})
    ->Args({100, kRecords / 4})
    ->Args({100, kRecords})
    ->Unit(benchmark::kMillisecond);

void BM_ShapelibReadByName(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const std::string base = ReadFixture(records);
    double sum = 0;
    for (auto _ : state) {
        DBFHandle h = DBFOpen((base + ".dbf").c_str(), "rb");
        // The field indexes are looked up once per open, outside the record loop.
        const int name = DBFGetFieldIndex(h, "NAME"), s = DBFGetFieldIndex(h, "SUM"),
                  day = DBFGetFieldIndex(h, "DAY");
        const int n = DBFGetRecordCount(h);
        for (int i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(DBFReadStringAttribute(h, i, name));
            sum += DBFReadDoubleAttribute(h, i, s);
            benchmark::DoNotOptimize(DBFReadStringAttribute(h, i, day));
        }
        DBFClose(h);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_ShapelibReadByName)->Arg(kRecords / 4)->Arg(kRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
