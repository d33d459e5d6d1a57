// Books from other programs with stray parts at the usual names, saved by
// the stand-in and read by openpyxl: the cells are the ones the book had.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "tests/platform/workbook/stand_in.h"
#include "tests/platform/workbook/stray_parts.h"

using namespace wbtest;

namespace {

// The cells as openpyxl reads them; "<failed>" and the output when it fails.
std::string OpenpyxlCells(const std::string& path) {
    const std::string cmd =
        "/usr/bin/python3 '" PROJECT_SOURCE_DIR "/tests/platform/workbook/openpyxl_cells.py' '" + path + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "<cannot run python>";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "<failed>\n" + out;
}

}  // namespace

TEST(PackageInterop, StrayPartsDoNotChangeWhatOpenpyxlReads) {
    for (const StrayPartBook& b : StrayPartBooks()) {
        SCOPED_TRACE(b.name);
        TempFolder dir;
        const std::string path = dir.File("other.xlsx"), saved = dir.File("saved.xlsx");
        std::ofstream(path, std::ios::binary) << StrayPartPackage(b);
        NewApp().Get("Workbooks").Call("Open", {S(path)}).Call("SaveAs", {S(saved)});
        EXPECT_EQ(OpenpyxlCells(saved),
                  "Data!A1=str:name\nData!B1=float:12.5\nData!C1=bool:True\n"
                  "Data!A2=str: padded \nData!B2=str:#N/A\n");
    }
}
