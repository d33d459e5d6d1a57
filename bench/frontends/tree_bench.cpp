// The picker's start with a directory of 10,000 enterprises: reading the
// table, building the classification tree and sorting it, against a goal
// of one second. The peer is the neighbour-swapping sort the tree store
// had, on the same group of 10,000 leaves.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "bench/support/bench_support.h"
#include "foundation/dbf/dbf_tables.h"
#include "foundation/tree/tree_file.h"
#include "frontends/common/enterprise_tree.h"
#include "platform/locale/cp1251_literal.h"

using namespace platform::literals;

namespace {

// Sets the number of directory records, the number of sorted leaves and the items counted per
// iteration.
constexpr int kEnterprises = 10000;

// A directory table of kEnterprises shuffled names, spread over every
// group of the tree.
const std::string& Directory() {
    static benchsupport::Folder folder("frontends_bench");
    // The lambda runs on the first call only, so the table is built once. folder is a static
    // declared earlier, so it outlives every use of base.
    static const std::string base = [] {
        const std::string b = folder.path + "/SPRPR";
        DBFLogFlag = false;
        TDBF_Fields f;
        for (auto [name, type, len] : std::initializer_list<std::tuple<const char*, char, int>>{
                 {"EKOD", 'C', 5}, {"NAME_SOKR2", 'C', 40}, {"ADR", 'C', 40}, {"DIR", 'C', 30}, {"WD", 'N', 3},
                 {"GOS_SECTOR", 'C', 10}, {"KFS", 'N', 2}, {"KOPF", 'N', 2}, {"KOD_OKRUG", 'N', 4},
                 {"IS", 'N', 2}, {"Numb_in_is", 'N', 3}})
            AddField(f, name, type, static_cast<uint16_t>(len), 0, false);
        CreateBase(b, f, false);
        TDBF_Data d;
        d.Open(b, "rw", okOnce, true, true);
        // Seed 10000 with one draw per record is exactly what Names() does. The NAME_SOKR2 values
        // written here are therefore the same sequence that the sort benchmarks use.
        std::mt19937 random(10000);
        const int kopf[] = {40, 41, 42, 47, 65, 67, 81};
        const int okrug[] = {1101, 1110, 2206, 3313, 4404, 5502, 6609, 7703, 1105};
        const int wd[] = {1, 2, 8, 3};
        for (int i = 0; i < kEnterprises; ++i) {
            d.Append(true);
            // This single draw picks every varying field by modulus. For n = 100: WD = wd[0] = 1,
            // KOPF = kopf[2] = 42, KOD_OKRUG = okrug[1] = 1110, IS = 4 and Numb_in_is = 0.
            const auto n = random();
            // The codes run from 10000 to 19999, so each one is unique and fills the 5-byte EKOD
            // field.
            d.SetFieldByName("EKOD", platform::Variant::FromString(std::to_string(10000 + i)));
            d.SetFieldByName("NAME_SOKR2", platform::Variant::FromString(std::string("Завод "_cp1251) + std::to_string(n % 100000)));
            d.SetFieldByName("ADR", platform::Variant::FromString("street " + std::to_string(i)));
            d.SetFieldByName("WD", platform::Variant::FromInt(wd[n % 4]));
            d.SetFieldByName("GOS_SECTOR", platform::Variant::FromString(std::string(n % 3 ? "Г"_cp1251 : "А"_cp1251)));
            d.SetFieldByName("KFS", platform::Variant::FromInt(11));
            d.SetFieldByName("KOPF", platform::Variant::FromInt(kopf[n % 7]));
            d.SetFieldByName("KOD_OKRUG", platform::Variant::FromInt(okrug[n % 9]));
            d.SetFieldByName("IS", platform::Variant::FromInt(static_cast<int64_t>(n % 8)));
            d.SetFieldByName("Numb_in_is", platform::Variant::FromInt(static_cast<int64_t>(n % 50)));
            d.WriteCurrent(false, false);
        }
        d.Close();
        return b;
    }();
    return base;
}

void BM_PickerStart(benchmark::State& state) {
    const std::string& base = Directory();
    SetTreeErrorSink([](const std::string&) {});  // no window: the drawing's complaint is dropped
    for (auto _ : state) {
        // A new tree is built each iteration. FreeAll releases its nodes before the next one, so
        // memory does not pile up across iterations.
        TTree tree(nullptr, nullptr, nullptr, "T");
        std::vector<TRec> recs = LoadEnterpriseTree(tree, base);
        benchmark::DoNotOptimize(recs.data());
        tree.FreeAll();
    }
    state.SetItemsProcessed(state.iterations() * kEnterprises);
}
BENCHMARK(BM_PickerStart)->Unit(benchmark::kMillisecond);

// The "all enterprises" group: 10,000 leaves in file order.
std::vector<std::string> Names() {
    std::mt19937 random(10000);
    std::vector<std::string> names;
    for (int i = 0; i < kEnterprises; ++i) names.push_back(std::string("Завод "_cp1251) + std::to_string(random() % 100000));
    return names;
}

void BM_SortIndustryGroup(benchmark::State& state) {
    const std::vector<std::string> names = Names();
    TTreeDir group(nullptr, "g");
    // The group holds the allocated leaves until FreeAll at the end.
    for (const std::string& n : names) group.Add(new TTreeFile(&group, n));
    // Only the pointer order is saved. Restoring it each iteration gives every sort the same
    // unsorted input.
    const std::vector<TreeClass*> original = group.Items;
    for (auto _ : state) {
        group.Items = original;
        // The second callable returns true only for nodes that are not TTreeFile. Every item here
        // is a TTreeFile, so it returns false for each.
        group.Sort(CompareNodes, [](const TreeClass* node) { return dynamic_cast<const TTreeFile*>(node) == nullptr; });
    }
    group.FreeAll();
}
BENCHMARK(BM_SortIndustryGroup)->Unit(benchmark::kMillisecond);

// The peer: passes of neighbour swaps, as the tree store sorted before.
void BM_SortIndustryGroupBySwaps(benchmark::State& state) {
    const std::vector<std::string> names = Names();
    TTreeDir group(nullptr, "g");
    for (const std::string& n : names) group.Add(new TTreeFile(&group, n));
    const std::vector<TreeClass*> original = group.Items;
    for (auto _ : state) {
        // The passes work on a copy of the pointers, so group.Items stays untouched for FreeAll.
        std::vector<TreeClass*> items = original;
        const size_t n = items.size();
        // The inner range shrinks by one each pass. For 10,000 items that is 49,995,000
        // CompareNodes calls. Null neighbours are never swapped.
        for (size_t pass = 1; pass < n; ++pass)
            for (size_t i = 0; i + pass < n; ++i)
                if (items[i] && items[i + 1] && CompareNodes(items[i], items[i + 1])) std::swap(items[i], items[i + 1]);
        benchmark::DoNotOptimize(items.data());
    }
    group.FreeAll();
}
// One iteration only, because the quadratic pass count makes each run long.
BENCHMARK(BM_SortIndustryGroupBySwaps)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
