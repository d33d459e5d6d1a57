// Books from other programs with stray parts at the usual names, saved by
// the stand-in and read by openpyxl: the cells are the ones the book had.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "platform/zip/package_zip.h"
#include "tests/platform/workbook/stand_in.h"
#include "tests/platform/xlsx/stray_parts.h"
#include "tests/support/command_output.h"

using namespace wbtest;

namespace {

// The cells as openpyxl reads them; "<failed>" and the output when it fails.
std::string OpenpyxlCells(const std::string& path) {
    const std::string cmd =
        "/usr/bin/python3 '" PROJECT_SOURCE_DIR "/tests/platform/xlsx/openpyxl_cells.py' '" + path + "' 2>&1";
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

// A container with parts large enough to be compressed in several pieces,
// checked by another program's zip reader (checksums included).
TEST(PackageInterop, LargePartsPassAnotherZipReader) {
    std::string big;
    for (int i = 0; big.size() < (size_t(5) << 20); ++i) big += "<row r=\"" + std::to_string(i) + "\"><c><v>1</v></c></row>";
    TempFolder dir;
    const std::string path = dir.File("big.zip");
    std::ofstream(path, std::ios::binary) << platform::xlsx::BuildZip({{"a.xml", "<a/>"}, {"big.xml", big}});
    const std::string cmd = "/usr/bin/python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                            "print(z.testzip(), [(i.filename, i.file_size) for i in z.infolist()])' '" +
                            path + "' 2>&1";
    const testsupport::CommandResult r = testsupport::RunCommand(cmd);
    EXPECT_TRUE(r.Ok) << r.Output;
    EXPECT_EQ(r.Output, "None [('a.xml', 4), ('big.xml', " + std::to_string(big.size()) + ")]\n");
}
