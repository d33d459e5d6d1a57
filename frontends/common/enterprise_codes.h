// The code tables of the enterprise directory: ownership (KFS), legal form
// (KOPF, with the ownership sub-group it files an enterprise under) and the
// regions by district. Texts are code page 1251.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text of a KFS number; empty for a number outside the table.
std::string KfsText(int64_t Kfs);

struct KopfEntry {
    std::string Text;       // empty outside the table
    uint8_t FormGroup = 0;  // 1 to 5: the sub-group under the ownership group; 0 none
};
KopfEntry KopfOf(int64_t Kopf);

struct RegionEntry {
    uint16_t Code;
    std::string District;
    std::string Region;
};
// In the order of the table: districts in the order first met, regions
// in order within them.
const std::vector<RegionEntry>& RegionTable();
// The entry of a KOD_OKRUG code, or null.
const RegionEntry* FindRegion(uint16_t Code);
