// One SQL statement against an ODBC data source, its whole result held in
// memory. A context (TODBC) keeps the environment for the life of the
// process; every query connects, runs, fetches every row and disconnects.
// Failure is reported through the context's LastReturn and empty results;
// only setting up the environment raises errors (ODBCError).
//
// Texts are code page 1251 on this side whatever the database keeps: the
// statement, the connection parameters and the column names cross to the
// driver manager as wide text, and text columns of every kind are asked
// for as wide text and come back in 1251, "?" for a character the code
// page lacks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "libs/odbc/odbc_client.h"
#include "libs/odbc/statement_watch.h"
#include "platform/variant/variant.h"

// Field kinds of a result column.
enum TFieldKind : uint8_t {
    fkUnknown = 0, fkString = 1, fkSmallInt = 2, fkInteger = 3, fkWord = 4,
    fkBoolean = 5, fkFloat = 6, fkCurrency = 7, fkBCD = 8, fkDate = 9,
    fkTime = 10, fkDateTime = 11, fkBytes = 12, fkVarBytes = 13,
    fkAutoInc = 14, fkBlob = 15, fkMemo = 16, fkGraphic = 17, fkFmtMemo = 18,
    fkParadoxOle = 19, fkDBaseOle = 20, fkTypedBinary = 21, fkCursor = 22,
    fkFixedChar = 23, fkWideString = 24, fkLargeInt = 25, fkADT = 26,
    fkArray = 27, fkReference = 28, fkDataSet = 29, fkHugeBlob = 30,
    fkHugeClob = 31, fkVariant = 32, fkInterface = 33, fkDispatch = 34,
    fkGuid = 35, fkSQLTimeStamp = 36, fkFMTBcdField = 37,
    fkFixedWideChar = 38, fkWideMemo = 39, fkSQLTimeStamp2 = 40,
    fkString2 = 41,
};
extern const char* const kFieldKindNames[42];

// A statement allocated on the connection.
struct TSTMTRec {
    SQLHSTMT Handle = SQL_NULL_HSTMT;
    std::string SQLText;
};

// One result column with its fetch buffer.
struct TField_ {
    uint8_t Kind = fkUnknown;
    SQLSMALLINT SQLType = 0;
    std::string ColName;
    SQLUSMALLINT ColNumber = 0;  // 1-based
    uint32_t ColSize = 0;
    uint32_t BufferSize = 0;
    std::vector<unsigned char> Buffer;  // zero-filled when made
    bool IsNull = false;        // missing in the current row (NULL or not read)
    SQLLEN Indicator = 0;       // length the driver reported for the current row
    int32_t BlobIndex = -1;     // the current row's long value, or text read in pieces, in TODBC::Blobs
    bool Narrow = false;        // text the driver gives only as narrow (UTF-8) text, not wide
};
using TFields_ = std::vector<TField_>;

// A long value of the current row, or a text longer than its column's
// buffer: bytes for binary and narrow text, UTF-16 code units for wide text.
struct TBlob {
    std::string Data;
};

struct TODBC {
    std::vector<TSTMTRec> Statements;
    SQLHENV HENV = SQL_NULL_HENV;
    SQLHDBC HDBC = SQL_NULL_HDBC;
    bool Connected = false;
    bool Initialised = false;
    SQLRETURN LastReturn = 0;
    std::vector<std::pair<std::string, std::string>> Params;  // in the order first set
    TFields_ Columns;
    std::vector<TBlob> Blobs;      // long values of the current row
    // The buffers of the previous row's long values, taken again by the
    // next row's: a long column read at every row allocates no new buffer.
    std::vector<std::string> SpareBlobs;
    int32_t FetchStatus = 0;       // 0 while rows remain, -1 after the last
    int32_t CurrentStatement = 0;
    SQLRETURN QueryError = 0;      // code of the first failed call of the running query
    const ODBCClient* Client = nullptr;
    std::unique_ptr<StatementWatch> Watch;  // cancels a waiting call on a stop; made with the first statement

    TODBC() = default;
    TODBC(const TODBC&) = delete;
    TODBC& operator=(const TODBC&) = delete;
    ~TODBC();
};

class TODBC_Array;

void ODBCInit(TODBC& ctx);
void ODBCAllocEnv(TODBC& ctx);
// Frees what the context still holds, the environment last, and gives back
// its use of the driver manager.
void ODBCDone(TODBC& ctx);

void ODBCSetParam(TODBC& ctx, const std::string& name, const std::string& value);
std::string ODBCGetParam(const TODBC& ctx, const std::string& name);
void ODBCClearParams(TODBC& ctx);
std::string ODBCBraceValue(const std::string& text);
std::string ODBCConnectionString(const TODBC& ctx);

void ODBCConnect(TODBC& ctx);
void ODBCDisconnect(TODBC& ctx);
int32_t ODBCExecute(TODBC& ctx, const std::string& sql);
void ODBCCloseStatement(TODBC& ctx);
void ODBCFreeStatement(TODBC& ctx, int32_t index);
void ODBCFetchNext(TODBC& ctx);
platform::Variant ODBCColumnValue(const TODBC& ctx, const std::string& name);
int32_t ODBCColumnCount(const TODBC& ctx);
std::unique_ptr<TODBC_Array> ODBCQuery(TODBC& ctx, const std::string& sql);

// The whole result of a query: rows by columns of variants, with a cursor.
class TODBC_Array {
public:
    // A result without columns and rows.
    TODBC_Array() = default;
    // Takes the described columns and every row still to fetch of the
    // context's current statement.
    explicit TODBC_Array(TODBC& ctx);

    TFields_ Columns;
    std::vector<std::vector<platform::Variant>> Values;
    int32_t RowCursor = 0;

    // The integer 1 for a cell outside the result.
    const platform::Variant& GetValue(int32_t column, int32_t row) const;
    // A numeric key is a column index, any other a column name.
    platform::Variant GetValueByKey(const platform::Variant& key) const;
    std::string ColumnName(int32_t index) const;
    int32_t FindColumn(const std::string& name) const;
    int32_t RowCount() const { return static_cast<int32_t>(Values.size()); }
    int32_t ColumnCount() const { return static_cast<int32_t>(Columns.size()); }

    void First() { RowCursor = 0; }
    void Next() { ++RowCursor; }
    void Prior() { --RowCursor; }
    void Last() { RowCursor = RowCount() - 1; }
    bool Eof() const { return static_cast<uint32_t>(RowCursor) >= Values.size(); }
};
