// dBase tables and their memo files: the input is the table file, or the
// table file, the separator "#MEMO#" and the memo file. The table opens
// for reading; every record up to a bound is read with every field (memo
// fields read their memo texts) and by name, and the first memo blocks are
// read directly. Conversion and memo errors are the reader's answers to
// damaged files; crashes, leaks and hangs are faults.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "foundation/dbf/dbf_data.h"
#include "foundation/dbf/dbf_tables.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint32_t kMaxRecords = 1000;
const std::string kSeparator = "#MEMO#";

void ReadAll(TDBF_Data& table) {
    const uint32_t count = std::min(table.RecordCount(), kMaxRecords);
    table.First(true);
    for (uint32_t rec = 1; rec <= count; ++rec) {
        table.GoTo(rec);
        if (!table.ReadCurrent(true, false)) break;
        (void)table.IsDeleted();
        for (uint8_t k = 0; k < table.FieldCount(); ++k) {
            try {
                (void)table.GetFieldByIndex(k).ToText();
            } catch (const std::exception&) {
            }
            try {
                (void)table.GetFieldByName(table.FieldName(k));
            } catch (const std::exception&) {
            }
        }
    }
    table.Last(true);
    table.Prior(true);
    table.Next(true);
    for (uint32_t block = 0; block < 4; ++block) {
        try {
            (void)table.ReadMemo(block);
        } catch (const std::exception&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string base = fuzzsupport::ScratchFile("table");
    const std::size_t split = bytes.find(kSeparator);
    fuzzsupport::WriteFile(base + ".dbf", bytes.substr(0, split));
    std::remove((base + ".dbt").c_str());
    if (split != std::string::npos) fuzzsupport::WriteFile(base + ".dbt", bytes.substr(split + kSeparator.size()));

    (void)ReadFieldDefs(base);
    TDBF_Data table;
    // The code-page mode and the record cache vary with the input.
    table.StrType = static_cast<uint8_t>(size % 3);
    table.CacheSize = size % 2 ? 4 : 0;
    try {
        if (table.Open(base, "r", okOnce, true, true)) ReadAll(table);
    } catch (const std::exception&) {
    }
    table.Close();
    return 0;
}
