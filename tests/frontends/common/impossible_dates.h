// A directory table whose date field, one that reading the directory
// touches, holds impossible dates: as another program can leave it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/dbf/dbf_tables.h"
#include "tests/support/code_pages.h"
#include "tests/support/file_bytes.h"

namespace testsupport {

// The three enterprises "Завод", "Альфа" and "Бета" (EKOD 00001 to 00003)
// in BASE + ".dbf"; the date field KOPF holds 20231301 in the first,
// 20240115 in the second and 20230230 in the third.
inline void WriteDirectoryWithImpossibleDates(const std::string& base) {
    DBFLogFlag = false;
    TDBF_Fields f;
    AddField(f, "EKOD", 'C', 8, 0, false);
    AddField(f, "NAME_SOKR2", 'C', 20, 0, false);
    AddField(f, "WD", 'N', 3, 0, false);
    AddField(f, "KOPF", 'D', 8, 0, false);
    CreateBase(base, f, false);
    TDBF_Data d;
    d.StrType = 1;
    ASSERT_TRUE(d.Open(base, "rw", okOnce, true, true));
    for (auto [ekod, name] : {std::pair{"00001", "Завод"}, std::pair{"00002", "Альфа"}, std::pair{"00003", "Бета"}}) {
        d.Append(true);
        d.SetFieldByName("EKOD", platform::Variant::FromString(ekod));
        d.SetFieldByName("NAME_SOKR2", platform::Variant::FromString(Cp1251(name)));
        d.SetFieldByName("WD", platform::Variant::FromInt(1));
        ASSERT_TRUE(d.WriteCurrent(true, false));
    }
    ASSERT_TRUE(d.Close());
    // The dates go in as bytes: the table's own writer refuses them.
    std::string bytes = ReadFileBytes(base + ".dbf");
    const auto word = [&](size_t at) { return size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8; };
    const size_t header = word(8), record = word(10), kopf = 1 + 8 + 20 + 3;
    const char* dates[] = {"20231301", "20240115", "20230230"};
    for (size_t i = 0; i < 3; ++i) std::memcpy(&bytes[header + i * record + kopf], dates[i], 8);
    WriteFileBytes(base + ".dbf", bytes);
}

// The message a window gives once it is up, over the table at BASE.
inline std::string ImpossibleDatesMessage(const std::string& base) {
    return "Справочник предприятий " + base + ".dbf: записей, в которых не удалось прочитать поле, 2; "
           "такие поля считаются пустыми. Первая: запись 1, поле KOPF: '20231301' is not a valid date";
}

}  // namespace testsupport
