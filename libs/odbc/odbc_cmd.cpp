#include "libs/odbc/odbc_cmd.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/locale/codepage.h"
#include "platform/locale/number_text.h"
#include "platform/locale/case_tables.h"
#include "platform/locale/trim_text.h"

using platform::Variant;

const char* const kFieldKindNames[42] = {
    "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float",
    "Currency", "BCD", "Date", "Time", "DateTime", "Bytes", "VarBytes",
    "AutoInc", "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle",
    "dBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
    "LargeInt", "ADT", "Array", "Reference", "DataSet", "HugeBlob",
    "HugeClob", "Variant", "Interface", "Dispatch", "Guid", "SQLTimeStamp",
    "FMTBcdField", "FixedWideChar", "WideMemo", "SQLTimeStamp", "String",
};

namespace {

constexpr uint32_t kMaxTextSize = 8191;   // characters of a text buffer
constexpr SQLLEN kFirstPiece = 1024;      // bytes asked for first of a long value
constexpr SQLLEN kLongChunk = 32768;      // most bytes per later piece of unknown total

bool IsOk(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// A call on statement H that waits on the database: under the watch, which
// a stop signal cancels. The watch is made with the first statement.
template <typename Call>
SQLRETURN Waiting(TODBC& ctx, SQLHSTMT h, Call call) {
    if (!ctx.Watch) ctx.Watch = std::make_unique<StatementWatch>(*ctx.Client);
    return ctx.Watch->Run(h, call);
}

// Remembers the first failure of the running query, so that the closing
// calls cannot hide it.
void NoteFailure(TODBC& ctx, SQLRETURN rc) {
    if (rc < 0 && ctx.QueryError == 0)
        ctx.QueryError = rc;
}

// SQL types whose values have one size: the kind and the fetch buffer's
// size (their ColSize is 0).
struct FixedSizeType {
    SQLSMALLINT Type;
    uint8_t Kind;
    uint32_t BufferSize;
};
constexpr FixedSizeType kFixedSizeTypes[] = {
    {SQL_SMALLINT, fkSmallInt, 4},
    {SQL_TINYINT, fkSmallInt, 4},
    // 64 bits: SQLite reports its 64-bit integers as INTEGER.
    {SQL_INTEGER, fkInteger, 8},
    {SQL_BIT, fkBoolean, 2},
    {SQL_NUMERIC, fkFloat, 8},
    {SQL_DECIMAL, fkFloat, 8},
    {SQL_FLOAT, fkFloat, 8},
    {SQL_REAL, fkFloat, 8},
    {SQL_DOUBLE, fkFloat, 8},
    {SQL_BIGINT, fkLargeInt, 8},
    {SQL_TYPE_DATE, fkDate, 8},
    {SQL_TYPE_TIME, fkTime, 8},
    {SQL_TYPE_TIMESTAMP, fkDateTime, 8},
    {SQL_LONGVARBINARY, fkBlob, 16},
    {SQL_LONGVARCHAR, fkMemo, 16},
    {SQL_WLONGVARCHAR, fkWideMemo, 16},
};

// Kind, ColSize and BufferSize of a column by its SQL type. C is the
// reported column size, saturated to 16 bits so that a huge size neither
// wraps into a tiny buffer nor asks for an enormous one.
void Classify(SQLSMALLINT type, SQLULEN reported, TField_& f) {
    for (const FixedSizeType& t : kFixedSizeTypes) {
        if (t.Type == type) {
            f.Kind = t.Kind;
            f.ColSize = 0;
            f.BufferSize = t.BufferSize;
            return;
        }
    }
    const uint32_t c = static_cast<uint32_t>(std::min<SQLULEN>(reported, 0xFFFF));
    switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
        f.Kind = type == SQL_CHAR ? fkFixedChar : fkString;
        f.ColSize = std::min(c + 1, kMaxTextSize);
        break;
    case SQL_GUID:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        f.Kind = type == SQL_GUID ? fkGuid : fkWideString;
        f.ColSize = c + 1;
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
        f.Kind = type == SQL_BINARY ? fkBytes : fkVarBytes;
        f.ColSize = c; f.BufferSize = 10;
        return;
    default:
        f.Kind = fkUnknown; f.ColSize = c; f.BufferSize = 10;
        return;
    }
    // Text buffers hold wide text, in which every text is asked for.
    f.BufferSize = (f.ColSize + 1) * 2;
}

// For its life the calling thread's code set is UTF-8. The driver manager
// takes the code set in force when a connection handle is made as the one
// in which it hands wide texts to drivers that take only narrow ones (the
// SQLite and PostgreSQL ANSI drivers); UTF-8 is that of the databases here.
class Utf8CodeSet {
public:
    Utf8CodeSet() : previous_(Locale() ? uselocale(Locale()) : nullptr) {}
    ~Utf8CodeSet() {
        if (previous_ != nullptr)
            uselocale(previous_);
    }
    Utf8CodeSet(const Utf8CodeSet&) = delete;
    Utf8CodeSet& operator=(const Utf8CodeSet&) = delete;

private:
    // Made once and kept for the process; none where the system lacks it.
    static locale_t Locale() {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return utf8;
    }
    locale_t previous_;
};

// Trim of a cell's text, done on the text itself.
std::string TrimInPlace(std::string s) {
    const std::string_view t = platform::TrimView(s);
    if (t.size() != s.size()) {
        const size_t at = static_cast<size_t>(t.data() - s.data()), n = t.size();
        s.erase(at + n);
        s.erase(0, at);
    }
    return s;
}

SQLHSTMT CurrentHandle(const TODBC& ctx) {
    if (ctx.CurrentStatement < 0 || static_cast<size_t>(ctx.CurrentStatement) >= ctx.Statements.size())
        return SQL_NULL_HSTMT;
    return ctx.Statements[ctx.CurrentStatement].Handle;
}

void ClearColumns(TODBC& ctx) {
    ctx.Columns.clear();
    ctx.Blobs.clear();
    ctx.SpareBlobs.clear();
}

// The current row's long values given up, their buffers kept for the next.
void ReleaseBlobs(TODBC& ctx) {
    for (TBlob& b : ctx.Blobs)
        ctx.SpareBlobs.push_back(std::move(b.Data));
    ctx.Blobs.clear();
}

// A column name the driver manager gave: LEN characters at most, up to a
// terminator (a narrow driver's name can be reported by its UTF-8 bytes).
std::string NameText(const SQLWCHAR* name, SQLSMALLINT len) {
    size_t n = 0;
    while (n < static_cast<size_t>(len) && name[n] != 0) ++n;
    return platform::Utf16BytesToCp1251(name, n);
}

void DescribeColumns(TODBC& ctx, int32_t index) {
    ClearColumns(ctx);
    const ODBCClient& api = *ctx.Client;
    SQLHSTMT h = ctx.Statements[index].Handle;
    SQLSMALLINT count = 0;
    ctx.LastReturn = api.SQLNumResultCols(h, &count);
    if (!IsOk(ctx.LastReturn))
        count = 0;
    for (SQLUSMALLINT n = 1; n <= static_cast<SQLUSMALLINT>(std::max<SQLSMALLINT>(count, 0)); ++n) {
        SQLWCHAR name[41] = {};
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        ctx.LastReturn = api.SQLDescribeColW(h, n, name, 41, &nameLen, &type, &size, &digits, &nullable);
        TField_ f;
        f.ColName = NameText(name, std::clamp<SQLSMALLINT>(nameLen, 0, 40));
        if (nameLen > 40) {
            std::vector<SQLWCHAR> longName(static_cast<size_t>(nameLen) + 1, 0);
            SQLSMALLINT got = 0;  // bytes
            ctx.LastReturn = api.SQLColAttributeW(h, n, SQL_DESC_NAME, longName.data(),
                                                  static_cast<SQLSMALLINT>(longName.size() * 2), &got, nullptr);
            if (IsOk(ctx.LastReturn))
                f.ColName = NameText(longName.data(), std::clamp<SQLSMALLINT>(got / 2, 0, nameLen));
        }
        Classify(type, size, f);
        f.SQLType = type;
        f.ColNumber = n;
        f.Buffer.assign(f.BufferSize, 0);
        ctx.Columns.push_back(std::move(f));
    }
}

// Reads a value piece by piece into a blob of the current row, after the
// bytes already in DATA; PIECE is the size of the next call's target.
// Narrow and wide text come as text of their own kind; each full piece
// then ends in a terminator that is not part of the value. False when the
// first call failed, so that nothing of the value was taken.
//
// Every piece has room for one whole character at least, and a piece
// counts only whole characters: a driver that tells a wide text's length
// in characters asks thereby for pieces of half the size, and still gets
// the text piece by piece. A piece said to be full that holds no character
// of text, or after which the length told did not shrink, added nothing:
// the read ends with what came before, whatever the driver answers.
bool ReadPieces(TODBC& ctx, SQLHSTMT h, TField_& f, SQLSMALLINT target, std::string data, SQLLEN piece) {
    const ODBCClient& api = *ctx.Client;
    const SQLLEN term = target == SQL_C_CHAR ? 1 : target == SQL_C_WCHAR ? 2 : 0;
    const SQLLEN unit = target == SQL_C_WCHAR ? 2 : 1;  // bytes of one character
    size_t have = data.size();
    SQLLEN lastTotal = SQL_NO_TOTAL;  // the length told before the last full piece
    SQLLEN lastRoom = 0;              // what that piece added
    for (bool first = true;; first = false) {
        piece = std::max(piece, term + unit);
        data.resize(have + static_cast<size_t>(piece));
        std::memset(data.data() + have, 0, static_cast<size_t>(unit));
        SQLLEN ind = 0;
        SQLRETURN rc =
            Waiting(ctx, h, [&] { return api.SQLGetData(h, f.ColNumber, target, data.data() + have, piece, &ind); });
        ctx.LastReturn = rc;
        if (rc == SQL_NO_DATA && have > 0)
            break;
        if (!IsOk(rc)) {
            f.IsNull = true;  // a failed read gives an empty value
            return !first;
        }
        if (ind == SQL_NULL_DATA) {
            f.IsNull = true;
            return true;
        }
        if (ind != SQL_NO_TOTAL && lastTotal != SQL_NO_TOTAL && ind >= lastTotal) {
            have -= static_cast<size_t>(lastRoom);
            break;
        }
        const SQLLEN room = (piece - term) / unit * unit;
        if (ind != SQL_NO_TOTAL && ind <= room) {
            have += static_cast<size_t>(std::max<SQLLEN>(ind, 0) / unit * unit);
            break;
        }
        if (term > 0 && std::all_of(data.begin() + have, data.begin() + have + unit, [](char c) { return c == 0; }))
            break;
        have += static_cast<size_t>(room);
        lastTotal = ind;
        lastRoom = room;
        // With the total known, the rest comes in one more call.
        piece = ind == SQL_NO_TOTAL ? std::min(piece * 2, kLongChunk) : ind - room + term;
    }
    data.resize(have);
    f.BlobIndex = static_cast<int32_t>(ctx.Blobs.size());
    ctx.Blobs.push_back(TBlob{std::move(data)});
    return true;
}

bool ReadLong(TODBC& ctx, SQLHSTMT h, TField_& f, SQLSMALLINT target) {
    std::string data;
    if (!ctx.SpareBlobs.empty()) {
        data = std::move(ctx.SpareBlobs.back());
        ctx.SpareBlobs.pop_back();
        data.clear();
    }
    return ReadPieces(ctx, h, f, target, std::move(data), kFirstPiece);
}

// A text longer than its column's buffer (a driver reports an unsized
// varchar as 255, or a size in characters that UTF-8 letters outgrow)
// arrives cut, with the full length or no total in the indicator: the
// rest is read in pieces after what the buffer holds.
void ReadRestOfText(TODBC& ctx, SQLHSTMT h, TField_& f, SQLSMALLINT target) {
    const SQLLEN term = target == SQL_C_WCHAR ? 2 : 1;
    const SQLLEN room = static_cast<SQLLEN>(f.BufferSize) - term;
    if (ctx.LastReturn != SQL_SUCCESS_WITH_INFO || f.IsNull || room <= 0)
        return;
    if (f.Indicator != SQL_NO_TOTAL && f.Indicator <= room)
        return;
    std::string head(reinterpret_cast<const char*>(f.Buffer.data()), static_cast<size_t>(room));
    const SQLLEN piece = f.Indicator == SQL_NO_TOTAL ? kFirstPiece : f.Indicator - room + term;
    ReadPieces(ctx, h, f, target, std::move(head), piece);
}

double TimeOfDay(int h, int m, int s) { return (h * 3600.0 + m * 60.0 + s) / 86400.0; }
bool ValidTime(int h, int m, int s) { return h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60; }

// An automation date keeps the time as a positive fraction also before 1899.
double ComposeDate(double days, double time) { return days < 0 ? days - time : days + time; }

void StoreDate(TField_& f, double value) { std::memcpy(f.Buffer.data(), &value, sizeof value); }

template <typename T>
T Load(const TField_& f) {
    T v;
    std::memcpy(&v, f.Buffer.data(), sizeof v);
    return v;
}

void FetchColumn(TODBC& ctx, SQLHSTMT h, TField_& f) {
    const ODBCClient& api = *ctx.Client;
    auto get = [&](SQLSMALLINT target, void* buf, SQLLEN len) {
        f.Indicator = 0;
        ctx.LastReturn = Waiting(ctx, h, [&] { return api.SQLGetData(h, f.ColNumber, target, buf, len, &f.Indicator); });
        if (!IsOk(ctx.LastReturn))
            f.IsNull = true;  // a failed read gives an empty value, never the previous row's
        else if (f.Indicator == SQL_NULL_DATA)
            f.IsNull = true;
        return !f.IsNull;
    };
    const SQLLEN size = static_cast<SQLLEN>(f.BufferSize);
    // Text of every kind is asked for as wide text, which the driver makes
    // from whatever its database keeps. A driver that refuses (PostgreSQL's
    // ANSI driver) is asked again for narrow text, from then on for the
    // whole column.
    const SQLSMALLINT text = f.Narrow ? SQL_C_CHAR : SQL_C_WCHAR;
    auto refused = [&] {
        if (f.Narrow || ctx.LastReturn >= 0)
            return false;
        f.Narrow = true;
        f.IsNull = false;
        return true;
    };
    switch (f.Kind) {
    case fkFixedChar:
    case fkString:
    case fkGuid:
    case fkWideString:
    case fkFixedWideChar:
        if (!get(text, f.Buffer.data(), size) && refused())
            get(SQL_C_CHAR, f.Buffer.data(), size);
        ReadRestOfText(ctx, h, f, f.Narrow ? SQL_C_CHAR : SQL_C_WCHAR);
        break;
    case fkSmallInt:
        get(SQL_C_SSHORT, f.Buffer.data(), 2);
        break;
    case fkInteger:
        get(SQL_C_SBIGINT, f.Buffer.data(), 8);
        break;
    case fkBoolean:
        f.Buffer[0] = f.Buffer[1] = 0;
        get(SQL_C_BIT, f.Buffer.data(), 2);
        break;
    case fkFloat:
        get(SQL_C_DOUBLE, f.Buffer.data(), 8);
        break;
    case fkLargeInt:
        get(SQL_C_SBIGINT, f.Buffer.data(), 8);
        break;
    case fkDate: {
        SQL_DATE_STRUCT d{};
        if (get(SQL_C_TYPE_DATE, &d, sizeof d)) {
            auto days = platform::EncodeDate(d.year, d.month, d.day);
            if (days) StoreDate(f, *days); else f.IsNull = true;
        }
        break;
    }
    case fkTime: {
        SQL_TIME_STRUCT t{};
        if (get(SQL_C_TYPE_TIME, &t, sizeof t)) {
            if (ValidTime(t.hour, t.minute, t.second)) StoreDate(f, TimeOfDay(t.hour, t.minute, t.second));
            else f.IsNull = true;
        }
        break;
    }
    case fkDateTime: {
        SQL_TIMESTAMP_STRUCT ts{};
        if (get(SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts)) {
            auto days = platform::EncodeDate(ts.year, ts.month, ts.day);
            if (days && ValidTime(ts.hour, ts.minute, ts.second))
                StoreDate(f, ComposeDate(*days, TimeOfDay(ts.hour, ts.minute, ts.second)));
            else
                f.IsNull = true;
        }
        break;
    }
    case fkBytes:
    case fkVarBytes:
        get(SQL_C_BINARY, f.Buffer.data(), size);
        break;
    case fkBlob:
        ReadLong(ctx, h, f, SQL_C_BINARY);
        break;
    case fkMemo:
    case fkWideMemo:
        if (!ReadLong(ctx, h, f, text) && refused())
            ReadLong(ctx, h, f, SQL_C_CHAR);
        break;
    default:
        break;  // not fetched
    }
}

void FetchRow(TODBC& ctx) {
    SQLHSTMT h = CurrentHandle(ctx);
    ReleaseBlobs(ctx);
    for (TField_& f : ctx.Columns) {
        f.IsNull = false;
        f.BlobIndex = -1;
        FetchColumn(ctx, h, f);
    }
}

void AfterFetch(TODBC& ctx, SQLRETURN rc) {
    ctx.LastReturn = rc;
    if (IsOk(rc)) {
        FetchRow(ctx);
        return;
    }
    ctx.FetchStatus = -1;
    // A statement without a result set has nothing to fetch; only a result
    // that breaks off counts as a failure.
    if (!ctx.Columns.empty())
        NoteFailure(ctx, rc);
}

void FetchFirst(TODBC& ctx) {
    SQLHSTMT h = CurrentHandle(ctx);
    AfterFetch(ctx, Waiting(ctx, h, [&] { return ctx.Client->SQLFetch(h); }));
}

std::string NarrowText(const TField_& f) {
    const SQLLEN room = static_cast<SQLLEN>(f.BufferSize) - 1;
    const SQLLEN n = (f.Indicator >= 0 && f.Indicator <= room) ? f.Indicator : room;
    return std::string(reinterpret_cast<const char*>(f.Buffer.data()), static_cast<size_t>(std::max<SQLLEN>(n, 0)));
}

// Narrow text of a driver is UTF-8, the code set the driver manager hands
// such drivers wide texts in; bytes that are no UTF-8 are kept as they are.
std::string NarrowToText(const std::string& bytes) {
    std::string text;
    return platform::Utf8ToCp1251(bytes, text) ? text : bytes;
}

std::string WideText(const TField_& f) {
    const SQLLEN room = static_cast<SQLLEN>(f.BufferSize) - 2;
    const SQLLEN n = (f.Indicator >= 0 && f.Indicator <= room) ? f.Indicator : room;
    return platform::Utf16BytesToCp1251(f.Buffer.data(), static_cast<size_t>(std::max<SQLLEN>(n, 0)) / 2);
}

// The text a column read in pieces holds in its blob; none when it fitted
// its buffer.
const std::string* PiecedText(const TODBC& ctx, const TField_& f) {
    if (f.BlobIndex < 0 || static_cast<size_t>(f.BlobIndex) >= ctx.Blobs.size())
        return nullptr;
    return &ctx.Blobs[f.BlobIndex].Data;
}

// The text of a text column of the current row in 1251: from its buffer
// or, read in pieces, from its blob.
std::string FieldText(const TODBC& ctx, const TField_& f) {
    const std::string* pieced = PiecedText(ctx, f);
    if (f.Narrow)
        return NarrowToText(pieced ? *pieced : NarrowText(f));
    if (pieced)
        return platform::Utf16BytesToCp1251(pieced->data(), pieced->size() / 2);
    return WideText(f);
}

Variant CellValue(const TODBC& ctx, const TField_& f) {
    if (f.IsNull)
        return Variant::FromString("");
    switch (f.Kind) {
    case fkFixedChar: {
        std::string s = FieldText(ctx, f);
        s.resize(std::min(s.size(), s.find('\0')));
        return Variant::FromString(TrimInPlace(std::move(s)));
    }
    case fkString:
    case fkGuid:
    case fkWideString:
    case fkFixedWideChar:
        return Variant::FromString(TrimInPlace(FieldText(ctx, f)));
    case fkSmallInt:
        return Variant::FromInt(Load<int16_t>(f), platform::VarKind::Int16);
    case fkInteger: {
        // A value beyond 32 bits keeps its width instead of wrapping.
        const int64_t v = Load<int64_t>(f);
        const bool narrow = v >= INT32_MIN && v <= INT32_MAX;
        return Variant::FromInt(v, narrow ? platform::VarKind::Int32 : platform::VarKind::Int64);
    }
    case fkWord:
        return Variant::FromInt(Load<uint16_t>(f), platform::VarKind::Int32);
    case fkBoolean:
        return Variant::FromBool(f.Buffer[0] != 0 || f.Buffer[1] != 0);
    case fkFloat:
    case fkCurrency:
        return Variant::FromDouble(Load<double>(f));
    case fkBCD:
        return Variant::FromDouble(static_cast<double>(Load<int64_t>(f)));
    case fkLargeInt:
        return Variant::FromInt(Load<int64_t>(f), platform::VarKind::Int64);
    case fkDate:
    case fkTime:
    case fkDateTime:
        return Variant::FromDate(Load<double>(f));
    case fkMemo:
    case fkWideMemo:
        if (!PiecedText(ctx, f))
            return Variant::FromString("");
        return Variant::FromString(TrimInPlace(FieldText(ctx, f)));
    default:
        return Variant::FromString("");  // binary and unknown kinds
    }
}

const TField_* FindField(const TODBC& ctx, const std::string& name) {
    for (const TField_& f : ctx.Columns)
        if (platform::SameLatinText(f.ColName, name))
            return &f;
    return nullptr;
}

}  // namespace

TODBC::~TODBC() { ODBCDone(*this); }

void ODBCInit(TODBC& ctx) {
    if (ctx.Initialised)
        return;
    ctx.Client = &ODBCLoadClient();
    try {
        ODBCAllocEnv(ctx);
    } catch (...) {
        ctx.Client = nullptr;
        ODBCReleaseClient();
        throw;
    }
    ctx.Initialised = true;
    ctx.Connected = false;
    ClearColumns(ctx);
}

void ODBCAllocEnv(TODBC& ctx) {
    const ODBCClient& api = *ctx.Client;
    ctx.LastReturn = api.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &ctx.HENV);
    if (ctx.LastReturn == SQL_ERROR)
        throw ODBCError("Could not allocate ODBC Environment handle");
    ctx.LastReturn = api.SQLSetEnvAttr(ctx.HENV, SQL_ATTR_ODBC_VERSION,
                                       reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(SQL_OV_ODBC3)), 0);
}

void ODBCDone(TODBC& ctx) {
    if (!ctx.Initialised)
        return;
    while (!ctx.Statements.empty())
        ODBCFreeStatement(ctx, static_cast<int32_t>(ctx.Statements.size()) - 1);
    ODBCDisconnect(ctx);
    if (ctx.HENV != SQL_NULL_HENV)
        ctx.Client->SQLFreeHandle(SQL_HANDLE_ENV, ctx.HENV);
    ctx.HENV = SQL_NULL_HENV;
    ClearColumns(ctx);
    ctx.Client = nullptr;
    ctx.Initialised = false;
    ODBCReleaseClient();
}

void ODBCSetParam(TODBC& ctx, const std::string& name, const std::string& value) {
    for (auto& p : ctx.Params)
        if (platform::SameLatinText(p.first, name)) {
            p.second = value;
            return;
        }
    ctx.Params.emplace_back(name, value);
}

std::string ODBCGetParam(const TODBC& ctx, const std::string& name) {
    for (const auto& p : ctx.Params)
        if (platform::SameLatinText(p.first, name))
            return p.second;
    return {};
}

void ODBCClearParams(TODBC& ctx) { ctx.Params.clear(); }

// Standard ODBC quoting: a text with a separator or a special character
// goes in braces, a "}" inside them doubled.
std::string ODBCBraceValue(const std::string& text) {
    std::string t = platform::Trim(text);
    if (t.find_first_of(" !()*,=@[]{};") == std::string::npos)
        return t;
    std::string out = "{";
    for (char c : t) {
        out += c;
        if (c == '}') out += '}';
    }
    out += '}';
    return out;
}

std::string ODBCConnectionString(const TODBC& ctx) {
    std::string s;
    for (const auto& p : ctx.Params)
        s += ODBCBraceValue(p.first) + "=" + ODBCBraceValue(p.second) + ";";
    return s;
}

void ODBCConnect(TODBC& ctx) {
    if (!ctx.Initialised)
        return;
    const ODBCClient& api = *ctx.Client;
    {
        Utf8CodeSet narrow;
        ctx.LastReturn = api.SQLAllocHandle(SQL_HANDLE_DBC, ctx.HENV, &ctx.HDBC);
    }
    std::u16string in = platform::Cp1251ToUtf16(ODBCConnectionString(ctx));
    SQLWCHAR out[1024];
    SQLSMALLINT outLen = 0;
    ctx.LastReturn = api.SQLDriverConnectW(ctx.HDBC, nullptr, reinterpret_cast<SQLWCHAR*>(in.data()),
                                           static_cast<SQLSMALLINT>(std::min<size_t>(in.size(), 32767)),
                                           out, 1024, &outLen, SQL_DRIVER_NOPROMPT);
    if (ctx.LastReturn == SQL_ERROR) {
        NoteFailure(ctx, ctx.LastReturn);
        api.SQLFreeHandle(SQL_HANDLE_DBC, ctx.HDBC);  // its code would hide the refusal
        ctx.HDBC = SQL_NULL_HDBC;
        ctx.Connected = false;
        return;
    }
    ctx.Connected = true;
}

void ODBCDisconnect(TODBC& ctx) {
    if (!ctx.Connected)
        return;
    ctx.LastReturn = ctx.Client->SQLDisconnect(ctx.HDBC);
    ctx.LastReturn = ctx.Client->SQLFreeHandle(SQL_HANDLE_DBC, ctx.HDBC);
    ctx.HDBC = SQL_NULL_HDBC;
    ctx.Connected = false;
}

int32_t ODBCExecute(TODBC& ctx, const std::string& sql) {
    if (!ctx.Connected)
        return 0;
    std::string text = platform::TrimRight(sql);
    if (text.empty())
        return 0;
    const ODBCClient& api = *ctx.Client;
    ctx.Statements.push_back(TSTMTRec{SQL_NULL_HSTMT, text});
    const int32_t i = static_cast<int32_t>(ctx.Statements.size()) - 1;
    SQLHSTMT h = SQL_NULL_HSTMT;
    ctx.LastReturn = api.SQLAllocHandle(SQL_HANDLE_STMT, ctx.HDBC, &h);
    NoteFailure(ctx, ctx.LastReturn);
    if (!IsOk(ctx.LastReturn))
        h = SQL_NULL_HSTMT;
    ctx.Statements[i].Handle = h;
    std::u16string wide = platform::Cp1251ToUtf16(text);
    ctx.LastReturn = api.SQLPrepareW(h, reinterpret_cast<SQLWCHAR*>(wide.data()),
                                     static_cast<SQLINTEGER>(std::min<size_t>(wide.size(), INT32_MAX)));
    NoteFailure(ctx, ctx.LastReturn);
    ctx.LastReturn = Waiting(ctx, h, [&] { return api.SQLExecute(h); });
    NoteFailure(ctx, ctx.LastReturn);
    DescribeColumns(ctx, i);
    ctx.CurrentStatement = i;
    FetchFirst(ctx);
    return i;
}

void ODBCCloseStatement(TODBC& ctx) {
    ODBCFreeStatement(ctx, ctx.CurrentStatement);
    ctx.Blobs.clear();
    ctx.SpareBlobs.clear();
    ctx.FetchStatus = 0;
}

void ODBCFreeStatement(TODBC& ctx, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= ctx.Statements.size())
        return;
    if (ctx.Statements[index].Handle != SQL_NULL_HSTMT)
        ctx.LastReturn = ctx.Client->SQLFreeHandle(SQL_HANDLE_STMT, ctx.Statements[index].Handle);
    ctx.Statements.erase(ctx.Statements.begin() + index);
}

void ODBCFetchNext(TODBC& ctx) {
    SQLHSTMT h = CurrentHandle(ctx);
    AfterFetch(ctx, Waiting(ctx, h, [&] { return ctx.Client->SQLFetchScroll(h, SQL_FETCH_NEXT, 0); }));
}

Variant ODBCColumnValue(const TODBC& ctx, const std::string& name) {
    const TField_* f = FindField(ctx, name);
    return f ? CellValue(ctx, *f) : Variant::FromString("");
}

int32_t ODBCColumnCount(const TODBC& ctx) { return static_cast<int32_t>(ctx.Columns.size()); }

std::unique_ptr<TODBC_Array> ODBCQuery(TODBC& ctx, const std::string& sql) {
    ctx.QueryError = 0;
    ODBCConnect(ctx);
    ODBCExecute(ctx, sql);
    auto result = std::make_unique<TODBC_Array>(ctx);
    ODBCCloseStatement(ctx);
    ODBCDisconnect(ctx);
    if (ctx.QueryError != 0)
        ctx.LastReturn = ctx.QueryError;
    return result;
}

TODBC_Array::TODBC_Array(TODBC& ctx) {
    // A query that did not run (no connection, blank text) shows nothing,
    // whatever an earlier statement described.
    if (ctx.Statements.empty())
        return;
    Columns = ctx.Columns;
    if (Columns.empty())
        return;
    // Each column reads the first column of its name, as a lookup by name would.
    std::vector<const TField_*> source;
    for (const TField_& f : Columns)
        source.push_back(FindField(ctx, f.ColName));
    while (ctx.FetchStatus >= 0) {
        std::vector<Variant> row;
        row.reserve(source.size());
        for (const TField_* f : source)
            row.push_back(CellValue(ctx, *f));
        Values.push_back(std::move(row));
        ODBCFetchNext(ctx);
    }
    RowCursor = 0;
}

const Variant& TODBC_Array::GetValue(int32_t column, int32_t row) const {
    static const Variant outside = Variant::FromInt(1, platform::VarKind::Int32);
    if (static_cast<uint32_t>(row) >= Values.size() || static_cast<uint32_t>(column) >= Columns.size())
        return outside;
    return Values[row][column];
}

Variant TODBC_Array::GetValueByKey(const Variant& key) const {
    int32_t column;
    if (key.IsInteger()) {
        column = static_cast<int32_t>(key.IntValue());
    } else if (key.Kind() == platform::VarKind::Currency) {
        column = static_cast<int32_t>(std::nearbyint(static_cast<double>(key.CurrencyScaled()) / 10000.0));
    } else if (key.IsFloat()) {
        const double d = std::nearbyint(key.DoubleValue());
        column = (d >= INT32_MIN && d <= INT32_MAX) ? static_cast<int32_t>(d) : -1;
    } else {
        column = FindColumn(key.ToText());
    }
    return GetValue(column, RowCursor);
}

std::string TODBC_Array::ColumnName(int32_t index) const {
    if (static_cast<uint32_t>(index) >= Columns.size())
        return "ERROR: Not number of Field";
    return Columns[index].ColName;
}

// Compared in place: a script reads a column by its name at every row.
int32_t TODBC_Array::FindColumn(const std::string& name) const {
    const std::string_view key = platform::TrimView(name);
    for (size_t i = 0; i < Columns.size(); ++i)
        if (platform::SameLatinText(Columns[i].ColName, key))
            return static_cast<int32_t>(i);
    return -1;
}
