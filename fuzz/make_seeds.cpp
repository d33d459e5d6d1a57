// Writes the seeds of the dBase, workbook, data-script and compiled-file
// targets with the project's own writers: fuzz_make_seeds <corpus folder>
// fills <folder>/dbf_table, <folder>/xlsx_package and <folder>/data_script,
// and compiles every script of <folder>/script_run into
// <folder>/compiled_file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/compiler/func_var.h"
#include "engine/errors/script_error.h"
#include "foundation/dbf/dbf_data.h"
#include "foundation/dbf/dbf_tables.h"
#include "platform/locale/cp1251_literal.h"
#include "platform/variant/variant.h"
#include "platform/xlsx/xlsx_writer.h"
#include "platform/zip/package_zip.h"

using namespace platform::literals;

namespace {

namespace fs = std::filesystem;
using platform::Variant;
using namespace platform::xlsx;

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes bytes over the file, creating it or cutting it to nothing first.
void Spit(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A table of every field type with two records, one of them deleted; the
// seed is the table file, "#MEMO#" and the memo file when there is one.
std::string Table(const fs::path& scratch, bool compact, bool memo) {
    // Every call uses the same base name in the scratch folder and deletes the table at the end,
    // so calls do not see each other's files.
    const std::string base = (scratch / "seed").string();
    TDBF_Fields fields;
    AddField(fields, "NAME", 'C', 12, 0, compact);
    AddField(fields, "COUNT", 'N', 6, 0, compact);
    AddField(fields, "PRICE", 'N', 10, 2, compact);
    AddField(fields, "RATE", 'F', 0, 0, compact);
    AddField(fields, "OK", 'L', 0, 0, compact);
    AddField(fields, "DAY", 'D', 0, 0, compact);
    if (compact) {
        AddField(fields, "SMALL", 'I', 4, 0, compact);
        AddField(fields, "WHEN", 'T', 0, 0, compact);
    }
    if (memo) AddField(fields, "NOTE", 'M', 0, 0, compact);
    CreateBase(base, fields, compact);
    {
        TDBF_Data table;
        // A table that cannot be opened gives an empty seed, and its files are left in the scratch
        // folder.
        if (!table.Open(base, "rw", okOnce, true, true)) return std::string();
        for (int k = 0; k < 2; ++k) {
            table.Append(true);
            // The second record's name is Cyrillic in 1251 bytes, so the seed carries non-ASCII
            // text.
            table.SetFieldByName("NAME", Variant::FromString(std::string(k ? "Мир"_cp1251 : "first")));
            table.SetFieldByName("COUNT", Variant::FromInt(k ? -42 : 7));
            table.SetFieldByName("PRICE", Variant::FromDouble(k ? 1234.5 : 0.25));
            table.SetFieldByName("RATE", Variant::FromDouble(3.14159));
            table.SetFieldByName("OK", Variant::FromBool(k == 0));
            // Dates go in as numbers: 45000 for the first record, 45001 for the second.
            table.SetFieldByName("DAY", Variant::FromDate(45000 + k));
            if (compact) {
                table.SetFieldByName("SMALL", Variant::FromInt(k ? 255 : -3));
                table.SetFieldByName("WHEN", Variant::FromDate(45000.5));
            }
            if (memo) table.SetFieldByName("NOTE", Variant::FromString(k ? std::string(600, 'x') : "short note"));
            // The second argument is true only for the second record, the one the description
            // above calls deleted.
            table.WriteCurrent(false, k == 1);
        }
        // The table is closed in its own scope before its files are read back, so the bytes read
        // are what Close left on disk.
        table.Close();
    }
    std::string seed = Slurp(base + ".dbf");
    // Memo tables add the separator the table target splits on, then the memo file.
    if (memo) seed += "#MEMO#" + Slurp(base + ".dbt");
    DeleteBase(base);
    return seed;
}

// The parts of a package as the workbook target's part list.
std::string PartList(const std::string& zip) {
    std::string out;
    // Each part becomes "@@@ " and its name on one line, then its body and a newline; a part a.xml
    // holding x gives "@@@ a.xml\nx\n".
    for (const auto& [name, body] : ReadZip(zip)) out += "@@@ " + name + "\n" + body + "\n";
    return out;
}

std::string Book() {
    // The book from NewBook must have at least two sheets, since the second one is renamed below.
    std::shared_ptr<BookModel> book = NewBook("seed");
    SheetModel& s = *book->sheets[0];
    // Sets a cell's kind, number and text together; values a kind does not use are passed as 0 or
    // empty.
    auto put = [&](int32_t r, int32_t c, CellKind kind, double number, const std::string& text) {
        Cell& cell = s.cells.Get(r, c);
        cell.kind = kind;
        cell.number = number;
        cell.text = text;
    };
    put(1, 1, CellKind::Text, 0, "name");
    put(1, 2, CellKind::Number, 12.5, "");
    put(2, 1, CellKind::Bool, 1, "");
    put(2, 2, CellKind::Error, 0, "#N/A");
    put(3, 3, CellKind::Text, 0, " padded ");
    // One formula cell and one merged range across three columns of row 5 give the writer those
    // parts to emit.
    s.cells.Get(4, 1).formula = std::make_shared<Formula>(Formula{"A1&B1", ""});
    s.merges.push_back(CellRect{5, 1, 5, 3});
    book->sheets[1]->name = "Second";
    return WorkbookBytes(*book);
}

// A data-script seed: the script, then the table (and its memo file) and
// the workbook as the target's sections.
std::string DataScript(const std::string& script, const std::string& table, const std::string& book) {
    // An empty table or book adds no mark, so the target writes no file for it; a table string
    // from Table may already carry its own #MEMO# section.
    std::string seed = script;
    if (!table.empty()) seed += "#TABLE#" + table;
    if (!book.empty()) seed += "#BOOK#" + book;
    return seed;
}

void DataScriptSeeds(const fs::path& folder, const fs::path& scratch, const std::string& book) {
    fs::create_directories(folder);
    // One memo table serves the first two seeds; the compact seeds get fresh compact tables, and
    // the last two a table without memo.
    const std::string memo = Table(scratch, false, true);
    Spit(folder / "table_walk",
         DataScript("db = DBF('t'); s = ''; for (r in db) s = s + r.NAME + r.NOTE; db.Insert.Line('x', 1);"
                    "db.NOTE = 'memo'; db.Write; b = db.MemoWrite(0, s); Output(db.Rows, db.MemoRead(b), db().Sum);"
                    "db.Position = 2; db.Read; db.Deleted = 1; db.Write; db.Close;",
                    memo, ""));
    Spit(folder / "table_pack",
         DataScript("Output(DBF.PackRec('t'), DBF.PackMemo('t'), DBF.Fields('t'));"
                    "DBF.ReFields('t', ['NAME' :> 'C,4', 'X' :> 'N,3', 'NOTE' :> 'M']);"
                    "DBF.Create('u', ['NAME' :> 'C,8']); DBF.InsertRec('t', 'u'); DBF.CopyData('t', 'u', ['NAME' :> 'NAME']);"
                    "Output(DBF.AsArray('u', 'NAME', 'NAME'), DBF.ReVal('u', 'NAME', 'z'));",
                    memo, ""));
    Spit(folder / "compact_table",
         DataScript("db = DBF('t', 'rw'); db.Insert.Set(['NAME' :> 'c', 'SMALL' :> 9, 'OK' :> 1]);"
                    "for (r in db) Output(r.NAME, r.COUNT, r.PRICE, r.RATE, r.OK, r.DAY, r.SMALL, r.WHEN, r.NOTE);",
                    Table(scratch, true, true), ""));
    Spit(folder / "compact_memo",
         DataScript("db = DBF('t'); db.NOTE = 'a longer memo text'; db.Write; b = db.MemoWrite(1, db.NAME);"
                    "Output(db.MemoRead(b), db.NOTE, db.IsMemos); db.Close; Output(DBF.PackMemo('t'), DBF.PackRec('t'));"
                    "DBF.ReFields('t', ['NAME' :> 'C,3', 'NOTE' :> 'M']); for (r in DBF('t')) Output(r.NAME, r.NOTE);",
                    Table(scratch, true, true), ""));
    // The workbook goes in as its part list, which the target packs back into a zip container
    // before the script runs.
    Spit(folder / "book_sheets",
         DataScript("w = Excel('b.xlsx'); Output(w.List, w.Rows, w.High, w['A1'], w['A4']); w.AddList('More');"
                    "w(2); w['B2'] = 3; fm = w.Format('A1:C3'); fm.Weight = 2; fm.Line = 1; w.Copy('A1:B2');"
                    "w.Paste('D4'); w.Cut('A5:C5'); w.Clean('C3'); for (c in w) Output(c); w.SaveAs('c.xlsx');"
                    "x = Excel('c.xlsx'); Output(x.ShName, x['B2']); Excel.CloseAll;",
                    "", PartList(book)));
    Spit(folder / "book",
         DataScript("w = Excel('b.xlsx'); Output(w['A1'], w['B1'], w['B2'], w.ShName); w['C3'] = 'x'; w(2);"
                    "w.Select; w['A1'] = 5; w.Save; db = DBF('t'); w['A2'] = db.NAME; w.Close;",
                    Table(scratch, false, false), PartList(book)));
    // The script names an ODBC driver "SQLite3" and a database file q.db, then copies query
    // results into the workbook and the table.
    Spit(folder / "odbc",
         DataScript("ODBC.Param['Driver'] = 'SQLite3'; ODBC.Param['Database'] = 'q.db';"
                    "ODBC('CREATE TABLE a(x INTEGER, y VARCHAR(9))'); ODBC(\"INSERT INTO a VALUES(1, 'p'), (2, 'q')\");"
                    "r = ODBC('SELECT x, y FROM a ORDER BY x'); Output(ODBC.Result, r.Rows, r.Cols, r.y, r());"
                    "w = Excel('b.xlsx'); w['A1'] = r.x; db = DBF('t'); db.Insert.Line(r.y);",
                    Table(scratch, false, false), PartList(book)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder>\n");
        return 2;
    }
    const fs::path corpus = argv[1];
    // A fixed scratch folder under the system temporary folder, removed once the table and book
    // seeds are written.
    const fs::path scratch = fs::temp_directory_path() / "vel_fuzz_seeds";
    fs::create_directories(scratch);
    fs::create_directories(corpus / "dbf_table");
    fs::create_directories(corpus / "xlsx_package");
    Spit(corpus / "dbf_table" / "standard", Table(scratch, false, false));
    Spit(corpus / "dbf_table" / "standard_memo", Table(scratch, false, true));
    Spit(corpus / "dbf_table" / "compact", Table(scratch, true, false));
    Spit(corpus / "dbf_table" / "compact_memo", Table(scratch, true, true));
    const std::string book = Book();
    Spit(corpus / "xlsx_package" / "book.xlsx", book);
    Spit(corpus / "xlsx_package" / "book_parts", PartList(book));
    // A seed from a book with nothing put in it, beside the filled one.
    Spit(corpus / "xlsx_package" / "new_book_parts", PartList(WorkbookBytes(*NewBook("empty"))));
    DataScriptSeeds(corpus / "data_script", scratch, book);
    fs::remove_all(scratch);

    // corpus/script_run must exist: directory_iterator built without an error code throws when it
    // cannot open the folder.
    fs::create_directories(corpus / "compiled_file");
    for (const auto& entry : fs::directory_iterator(corpus / "script_run")) {
        try {
            // Every entry is compiled whatever its extension; the output keeps the entry's stem
            // and adds .bin.
            auto script = CFuncVar::Create("seed", Slurp(entry.path()));
            Spit(corpus / "compiled_file" / (entry.path().stem().string() + ".bin"), script->SaveToBytes());
        } catch (const ScriptError& e) {
            std::fprintf(stderr, "%s: %s\n", entry.path().string().c_str(), e.Message().c_str());
        }
    }
    return 0;
}
