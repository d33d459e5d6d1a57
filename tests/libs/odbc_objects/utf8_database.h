// What scripts read from a database that keeps its texts in UTF-8, through
// whichever driver: the table words, made by each test in its own way, and
// the script texts and outputs that show its texts in code page 1251, found
// by a Cyrillic literal, "?" for a character the code page lacks, a long
// text whole, and results copied through views into a dBase table and a
// workbook that dbfread and openpyxl read back.
#pragma once

#include <string>

#include "platform/locale/codepage.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/support/command_output.h"

namespace utf8db {

using namespace platform::literals;

// Code page 1251 texts: "Ёлка и ёж", "Мир", "«Ромашка» №5" and the long
// text's piece "«Ёлка» №1;" (ten letters). The dBase copy takes only
// letters the table's code page 866 shares with 1251: not « » №.
inline const std::string kYolka{"Ёлка и ёж"_cp1251};
inline const std::string kMir{"Мир"_cp1251};
inline const std::string kQuoted{"«Ромашка» №5"_cp1251};
inline const std::string kPiece{"«Ёлка» №1;"_cp1251};
inline constexpr int kPieces = 10000;

inline std::string Memo() {
    std::string s;
    for (int i = 0; i < kPieces; ++i) s += kPiece;
    return s;
}

// The table as UTF-8 SQL, 日 (U+65E5) among Latin letters in row 3 and the
// long text made by SQLite's own functions.
inline std::string SqliteText() {
    return "CREATE TABLE words(k INTEGER, name VARCHAR(40), memo TEXT);\n"
           "INSERT INTO words VALUES(1, '" + platform::Cp1251ToUtf8(kYolka) + "', NULL), (2, '" +
           platform::Cp1251ToUtf8(kMir) + "', NULL), (3, 'a\xE6\x97\xA5" "b', NULL), (4, 'long', replace(hex(zeroblob(" +
           std::to_string(kPieces) + ")), '00', '" + platform::Cp1251ToUtf8(kPiece) + "')), (5, '" +
           platform::Cp1251ToUtf8(kQuoted) + "', NULL);\n";
}

// The same table through script text in 1251, for PostgreSQL.
inline std::string PostgresScript() {
    return "ODBC('CREATE TABLE words(k INTEGER, name VARCHAR(40), memo TEXT)'); Output(ODBC.Result);"
           "ODBC(\"INSERT INTO words VALUES(1, '" + kYolka + "', NULL), (2, '" + kMir + "', NULL), "
           "(3, 'a' || chr(26085) || 'b', NULL), (4, 'long', repeat('" + kPiece + "', " + std::to_string(kPieces) +
           ")), (5, '" + kQuoted + "', NULL)\"); Output(ODBC.Result);";
}

// Reads rows 1 and 5 with the hexadecimal UTF-8 bytes that HEX gives of
// their names and their lengths in letters, finds row 2 by its name, and
// reads row 3 and the long text.
inline std::string ReadScript(const std::string& hex) {
    return "r = ODBC(\"SELECT name, " + hex + " AS h, length(name) AS n FROM words WHERE k IN (1, 5) ORDER BY k\");"
           "for (w in r) Output(w.name, '|', w.h, '|', w.n);"
           "r = ODBC(\"SELECT k FROM words WHERE name = '" + kMir + "'\"); Output(r.Rows, ' ', r.k);"
           "Output(ODBC('SELECT name FROM words WHERE k = 3').name);"
           "m = ODBC('SELECT memo FROM words WHERE k = 4').memo; Output(m.Size); Output(m);";
}

inline std::string HexUpper(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string ReadOutput() {
    std::string out;
    for (const std::string& name : {kYolka, kQuoted})
        out += name + "|" + HexUpper(platform::Cp1251ToUtf8(name)) + "|" + std::to_string(name.size()) + "\n";
    return out + "1 2\n" + "a?b\n" + std::to_string(kPieces * kPiece.size()) + "\n" + Memo() + "\n";
}

// Copies rows 1 to 3 through a view into the dBase table TABLE (without
// its extension) and rows 1, 2, 3 and 5 into the workbook BOOK.
inline std::string CopyScript(const std::string& table, const std::string& book) {
    return "DBF.Create('" + table + "', ['K' :> 'N,5', 'NAME' :> 'C,20']); db = DBF('" + table + "');"
           "db:['K'..'NAME', 1] = ODBC('SELECT k, name FROM words WHERE k < 4 ORDER BY k')(); db = 0;"
           "b = Excel('" + book + "'); b:['A1'..'B1'] = ODBC('SELECT k, name FROM words WHERE k <> 4 ORDER BY k')();"
           "b.Save; Output('copied ', ODBC.Result);";
}

// The copies as dbfread (the table's texts in code page 866) and openpyxl
// read them, in UTF-8: one line per row.
inline testsupport::CommandResult ReadCopies(const std::string& table, const std::string& book) {
    return testsupport::RunCommand(
        "PYTHONIOENCODING=utf-8 /usr/bin/python3 -c \"import sys, dbfread, openpyxl\n"
        "for r in dbfread.DBF(sys.argv[1], encoding='cp866'): print(int(r['K']), r['NAME'])\n"
        "for row in openpyxl.load_workbook(sys.argv[2]).active.iter_rows(values_only=True): print(*row)\n"
        "\" '" + table + ".dbf' '" + book + "' 2>&1");
}

inline std::string CopiesOutput() {
    const std::string rows = "1 " + platform::Cp1251ToUtf8(kYolka) + "\n2 " + platform::Cp1251ToUtf8(kMir) + "\n3 a?b\n";
    return rows + rows + "5 " + platform::Cp1251ToUtf8(kQuoted) + "\n";
}

}  // namespace utf8db
