// A stand-in for the driver manager with one scripted result of three rows:
// N (INTEGER), whose read fails on the second row; M (long text delivered
// in pieces without a total); W (wide text), WM (long wide text) and V
// (text longer than its reported size, cut without a total). M and V are
// UTF-8 text that the stand-in refuses to give as wide text, as narrow
// drivers do. A statement that names CHARS gives instead one column C of
// long wide text whose lengths are told in characters, not bytes, as some
// drivers do: a piece without room for one whole character gets nothing.
// One that names STUCK gives that column from a driver that, after every
// piece, tells the same length (rows 1 and 3: it writes one character) or
// no total (row 2: it writes nothing).
// It shows what the drivers at hand cannot be made to do on demand.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct Statement {
    bool chars = false;  // the statement named CHARS or STUCK
    bool stuck = false;  // the statement named STUCK
    int row = 0;
    size_t pos[6] = {};  // read position of each column read in pieces
};

// " Привет, мир " with blanks around it.
const std::u16string kWide = u" \u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440 ";

int environment, connection;

const std::u16string& WideMemo() {
    static const std::u16string text = [] {
        std::u16string s;
        while (s.size() < 50000) s += u"\u0401\u0436 ";
        return s;
    }();
    return text;
}

// " narrow: узкий текст " in UTF-8.
const std::string& Narrow() {
    static const std::string text = " narrow: узкий текст ";
    return text;
}

// "кусок за куском " in UTF-8 again and again: pieces end inside letters.
const std::string& Memo() {
    static const std::string text = [] {
        std::string s;
        while (s.size() < 100000)
            s += "кусок за куском ";
        return s;
    }();
    return text;
}

// Hands out Text piece by piece as SQLGetData does, each piece ending in
// a terminator of the text's own width.
template <typename Text>
SQLRETURN Piece(const Text& text, size_t& pos, SQLPOINTER target, SQLLEN length, SQLLEN* ind, bool total) {
    using Char = typename Text::value_type;
    if (pos >= text.size() && pos > 0) return SQL_NO_DATA;
    const size_t room = static_cast<size_t>(length) / sizeof(Char) - 1;
    const size_t left = text.size() - pos;
    const size_t n = std::min(left, room);
    std::memcpy(target, text.data() + pos, n * sizeof(Char));
    static_cast<Char*>(target)[n] = 0;
    pos += n;
    *ind = (n < left && !total) ? SQL_NO_TOTAL : static_cast<SQLLEN>(left * sizeof(Char));
    return n < left ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// As Piece for wide text, the length told in characters.
SQLRETURN PieceInCharacters(const std::u16string& text, size_t& pos, SQLPOINTER target, SQLLEN length,
                            SQLLEN* ind) {
    if (pos >= text.size() && pos > 0) return SQL_NO_DATA;
    const size_t whole = static_cast<size_t>(length) / sizeof(char16_t);
    const size_t room = whole > 0 ? whole - 1 : 0;
    const size_t left = text.size() - pos;
    const size_t n = std::min(left, room);
    // The caller's pieces need not be aligned.
    std::memcpy(target, text.data() + pos, n * sizeof(char16_t));
    if (whole > 0) std::memset(static_cast<char*>(target) + n * sizeof(char16_t), 0, sizeof(char16_t));
    pos += n;
    *ind = static_cast<SQLLEN>(left);
    return n < left ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // namespace

extern "C" {

SQLRETURN SQLAllocHandle(SQLSMALLINT type, SQLHANDLE, SQLHANDLE* out) {
    if (type == SQL_HANDLE_ENV) *out = &environment;
    else if (type == SQL_HANDLE_DBC) *out = &connection;
    else *out = new Statement;
    return SQL_SUCCESS;
}

SQLRETURN SQLFreeHandle(SQLSMALLINT type, SQLHANDLE h) {
    if (type == SQL_HANDLE_STMT) delete static_cast<Statement*>(h);
    return SQL_SUCCESS;
}

SQLRETURN SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_SUCCESS; }

SQLRETURN SQLDriverConnectW(SQLHDBC, SQLHWND, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                            SQLSMALLINT*, SQLUSMALLINT) {
    return SQL_SUCCESS;
}

SQLRETURN SQLDisconnect(SQLHDBC) { return SQL_SUCCESS; }
SQLRETURN SQLPrepareW(SQLHSTMT h, SQLWCHAR* text, SQLINTEGER length) {
    std::string narrow;
    for (SQLINTEGER i = 0; length == SQL_NTS ? text[i] != 0 : i < length; ++i)
        narrow += static_cast<char>(text[i]);
    auto* s = static_cast<Statement*>(h);
    s->stuck = narrow.find("STUCK") != std::string::npos;
    s->chars = s->stuck || narrow.find("CHARS") != std::string::npos;
    return SQL_SUCCESS;
}
SQLRETURN SQLExecute(SQLHSTMT) { return SQL_SUCCESS; }

SQLRETURN SQLNumResultCols(SQLHSTMT h, SQLSMALLINT* count) {
    *count = static_cast<Statement*>(h)->chars ? 1 : 5;
    return SQL_SUCCESS;
}

SQLRETURN SQLDescribeColW(SQLHSTMT h, SQLUSMALLINT n, SQLWCHAR* name, SQLSMALLINT, SQLSMALLINT* nameLen,
                          SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    static const char* const names[] = {"", "N", "M", "W", "WM", "V", "C"};
    static const SQLSMALLINT types[] = {0, SQL_INTEGER, SQL_LONGVARCHAR, SQL_WVARCHAR, SQL_WLONGVARCHAR, SQL_VARCHAR,
                                        SQL_WLONGVARCHAR};
    if (static_cast<Statement*>(h)->chars) n = 6;
    const size_t len = std::strlen(names[n]);
    for (size_t i = 0; i <= len; ++i) name[i] = static_cast<SQLWCHAR>(names[n][i]);
    *nameLen = static_cast<SQLSMALLINT>(len);
    *type = types[n];
    *size = n == 3 ? 20 : n == 5 ? 4 : 1000000;
    *digits = 0;
    *nullable = SQL_NULLABLE;
    return SQL_SUCCESS;
}

SQLRETURN SQLColAttributeW(SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLLEN*) {
    return SQL_ERROR;
}

SQLRETURN SQLFetch(SQLHSTMT h) {
    auto* s = static_cast<Statement*>(h);
    if (++s->row > 3) return SQL_NO_DATA;
    for (size_t& p : s->pos) p = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQLFetchScroll(SQLHSTMT h, SQLSMALLINT, SQLLEN) { return SQLFetch(h); }
SQLRETURN SQLCancel(SQLHSTMT) { return SQL_SUCCESS; }

SQLRETURN SQLGetData(SQLHSTMT h, SQLUSMALLINT col, SQLSMALLINT type, SQLPOINTER target, SQLLEN length,
                     SQLLEN* ind) {
    auto* s = static_cast<Statement*>(h);
    if (s->stuck) {
        if (s->row != 2) std::memcpy(target, u"x", sizeof(char16_t) * 2);
        *ind = s->row == 2 ? SQL_NO_TOTAL : 100000;
        return SQL_SUCCESS_WITH_INFO;
    }
    if (s->chars) return PieceInCharacters(WideMemo(), s->pos[0], target, length, ind);
    if ((col == 2 || col == 5) && type != SQL_C_CHAR) return SQL_ERROR;
    switch (col) {
    case 1:
        if (s->row == 2) return SQL_ERROR;
        *static_cast<SQLBIGINT*>(target) = s->row * 10;
        *ind = sizeof(SQLBIGINT);
        return SQL_SUCCESS;
    case 2: return Piece(Memo(), s->pos[2], target, length, ind, false);
    case 3: return Piece(kWide, s->pos[3], target, length, ind, true);
    case 4: return Piece(WideMemo(), s->pos[4], target, length, ind, false);
    default: return Piece(Narrow(), s->pos[5], target, length, ind, false);
    }
}

}  // extern "C"
