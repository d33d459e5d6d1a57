// Books from other programs with stray parts at the usual names, saved by
// the stand-in and read by openpyxl: the cells are the ones the book had.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "tests/platform/workbook/stand_in.h"
#include "tests/platform/workbook/stray_parts.h"
#include "tests/support/command_output.h"

using namespace wbtest;

namespace {

// The cells as openpyxl reads them; "<failed>" and the output when it fails.
std::string OpenpyxlCells(const std::string& path) {
    const std::string cmd =
        "/usr/bin/python3 '" PROJECT_SOURCE_DIR "/tests/platform/workbook/openpyxl_cells.py' '" + path + "' 2>&1";
    const testsupport::CommandResult r = testsupport::RunCommand(cmd);
    return r.Ok ? r.Output : "<failed>\n" + r.Output;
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
