// Field values: encoding variants into the record buffer and decoding them,
// in the standard (text) and the compact (binary) format.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "foundation/dbf/dbf_data.h"
#include "foundation/dbf/dbf_float.h"
#include "foundation/text/text_utils.h"
#include "platform/locale/case_tables.h"
#include "platform/locale/number_text.h"
#include "platform/locale/trim_text.h"

using platform::Trim;
using platform::Variant;
using platform::VarKind;

namespace {

// Day number of 30 December 1899 when 1 January 0001 is day 1.
constexpr int32_t kDateDelta = 693594;

// A decimal integer: blanks before it, a sign, digits and nothing after.
std::optional<int64_t> ParseInt(const std::string& s) {
    // Only leading blanks are skipped. A trailing blank, any other non-digit, an empty or
    // all-blank text, or a sign with no digits after it gives nullopt.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i >= s.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        // The test comes before the multiply, so v stays at most about 1.1e13 and v * 10 cannot
        // overflow int64. Texts with more digits give nullopt.
        if (v > (int64_t(1) << 40)) return std::nullopt;  // far beyond any use here
        v = v * 10 + (s[i] - '0');
    }
    return negative ? -v : v;
}

// Unparsable text and values outside int32 both give 0, so a failed conversion looks the same as a
// stored zero.
int32_t ParseInt32Or0(const std::string& s) {
    std::optional<int64_t> v = ParseInt(s);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return 0;
    return static_cast<int32_t>(*v);
}

// Trims first. A blank, unparsable, negative or above-UINT32_MAX text gives block number 0.
uint32_t BlockNumber(const std::string& text) {
    std::optional<int64_t> v = ParseInt(Trim(text));
    if (!v || *v < 0 || *v > UINT32_MAX) return 0;
    return static_cast<uint32_t>(*v);
}

// Splits S at every SEP. Each part must be 1 to 4 digits, and the part count must lie in
// [minParts, maxParts]. "5.3.99" gives {5, 3, 99}, while "5..3" and "5.3." fail on an empty part.
std::optional<std::vector<int>> Numbers(const std::string& s, char sep, size_t minParts, size_t maxParts) {
    std::vector<int> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        std::string part = s.substr(start, p == std::string::npos ? std::string::npos : p - start);
        if (part.empty() || part.size() > 4) return std::nullopt;
        for (char c : part)
            if (c < '0' || c > '9') return std::nullopt;
        // Cannot throw: the part was just checked to be 1 to 4 digits.
        out.push_back(std::stoi(part));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    if (out.size() < minParts || out.size() > maxParts) return std::nullopt;
    return out;
}

// A date-time text in the locale's forms: "dd.mm.yyyy", "dd.mm.yyyy h:nn:ss"
// or "h:nn:ss" (seconds optional; a date without a year is in this year; a
// two-digit year lies within 50 years of this one).
std::optional<double> TextToDateTime(const std::string& text) {
    std::string s = Trim(text);
    if (s.empty()) return std::nullopt;
    std::string datePart, timePart;
    // A blank separates date and time. Without one, a colon marks a time-only text and anything
    // else is a date only.
    size_t blank = s.find(' ');
    if (blank != std::string::npos) {
        datePart = s.substr(0, blank);
        timePart = Trim(s.substr(blank + 1));
    } else if (s.find(':') != std::string::npos) {
        timePart = s;
    } else {
        datePart = s;
    }
    double result = 0;
    if (!datePart.empty()) {
        auto d = Numbers(datePart, '.', 2, 3);
        if (!d) return std::nullopt;
        int thisYear, m0, d0;
        platform::DecodeDate(platform::Today(), thisYear, m0, d0);
        int year = d->size() == 3 ? (*d)[2] : thisYear;
        // A year written with at most two characters after the last dot is put into the 100-year
        // window starting 50 years back. With this year 2030 the window starts at 1980: "5.3.99"
        // gives 1999, and "5.3.10" gives 1910, below 1980, so 2010. Three-digit years stay as
        // written.
        if (d->size() == 3 && datePart.size() - datePart.rfind('.') - 1 <= 2) {
            int century = (thisYear - 50) / 100 * 100;
            year += century;
            if (year < thisYear - 50) year += 100;
        }
        // Arguments are year, month, day, so the text's first number is the day. An impossible day
        // or month yields nullopt.
        std::optional<double> date = platform::EncodeDate(year, (*d)[1], (*d)[0]);
        if (!date) return std::nullopt;
        result = *date;
    }
    if (!timePart.empty()) {
        auto t = Numbers(timePart, ':', 2, 3);
        if (!t) return std::nullopt;
        int h = (*t)[0], mi = (*t)[1], sec = t->size() == 3 ? (*t)[2] : 0;
        if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
        double frac = (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
        // A negative day number takes the time with the same sign, so the fraction's magnitude is
        // still the time of day. A time-only text gives a value in [0, 1).
        result = result < 0 ? result - frac : result + frac;
    }
    return result;
}

// Whether V equals the boolean true by the automation comparison: numbers
// compare with -1, texts are read as a boolean.
bool EqualsTrue(const Variant& v) {
    // A number counts as true only at exactly -1, so numeric 1 is false. The text "1", by
    // contrast, is true through the number branch below.
    if (v.Kind() == VarKind::Bool) return v.BoolValue();
    if (v.IsNumeric() || v.Kind() == VarKind::Date) return v.AsDouble() == -1.0;
    if (v.Kind() == VarKind::String) {
        std::string t = platform::Upper1251(Trim(v.StringValue()));
        if (t == "TRUE") return true;
        if (t == "FALSE") return false;
        // Any text that parses as a nonzero number is true. Unparsable text is false.
        std::optional<double> n = platform::TextToFloat(t);
        return n && *n != 0;
    }
    return false;
}

int64_t VariantToInt(const Variant& v) {
    if (v.IsSignedInt()) return v.IntValue();
    if (v.IsUnsignedInt()) return static_cast<int64_t>(v.UIntValue());
    // True maps to -1, the value EqualsTrue accepts for numbers.
    if (v.Kind() == VarKind::Bool) return v.BoolValue() ? -1 : 0;
    if (v.IsFloat() || v.Kind() == VarKind::Date) {
        double d = v.AsDouble();
        // Non-finite values and magnitudes beyond about the int64 range give 0 instead of an
        // out-of-range cast.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return 0;
        // Rounds in the current rounding mode. Under the default, 2.5 gives 2 and 3.5 gives 4.
        return static_cast<int64_t>(std::nearbyint(d));
    }
    return 0;
}

// Infinities and NaN have no digits to store in a numeric field; their
// text would read as 0.
void RefuseNonFinite(const Variant& v, char type) {
    // Only float variants of types that HasDecimals accepts are checked. Other kinds pass
    // unchanged.
    if (HasDecimals(type) && v.IsFloat() && !std::isfinite(v.AsDouble()))
        throw EConvertError("'" + v.ToText() + "' is not a finite number and does not fit a numeric field");
}

// Yields the YYYYMMDD form that case 'D' of VariantToFieldText reads back at offsets 0, 4 and 6.
std::string EightDigits(int y, int m, int d) {
    return IntToStrZeroPad(4, y) + IntToStrZeroPad(2, m) + IntToStrZeroPad(2, d);
}

std::string TodayDigits() {
    int y, m, d;
    platform::DecodeDate(platform::Today(), y, m, d);
    return EightDigits(y, m, d);
}

bool IsFirstTrue(const std::string& t) {
    // Only the first character decides. An empty text or one starting with a blank is false.
    return !t.empty() && (t[0] == '1' || t[0] == 'T' || t[0] == 'Y' || t[0] == 't' || t[0] == 'y');
}

void PutLE(uint64_t v, int n, uint8_t* out) {
    // Least significant byte first. Bytes above N are dropped, so 0x0102 with n = 4 gives 02 01 00
    // 00. Callers keep n at most 8.
    for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t GetLE(const uint8_t* in, int n) {
    // Reads the bytes as an unsigned little-endian number, the reverse of PutLE.
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t(in[i]) << (8 * i);
    return v;
}

std::string UpToZero(const uint8_t* p, size_t n) {
    // The text ends at the first zero byte, or after N bytes when there is none.
    const void* z = std::memchr(p, 0, n);
    size_t len = z ? static_cast<size_t>(static_cast<const uint8_t*>(z) - p) : n;
    return std::string(reinterpret_cast<const char*>(p), len);
}

}  // namespace

// Turns V into text first, then shapes that text for TYPE. WIDTH carries the field length in its
// low byte and the decimals in its high byte.
std::string VariantToFieldText(const Variant& v, char type, uint16_t width) {
    RefuseNonFinite(v, type);
    std::string t;
    if (v.IsNumeric()) {
        t = v.ToText();
    } else if (v.Kind() == VarKind::Date) {
        int y, m, d;
        platform::DecodeDate(v.DoubleValue(), y, m, d);
        t = EightDigits(y, m, d);
    } else if (v.Kind() == VarKind::String) {
        t = v.StringValue();
    } else if (v.Kind() == VarKind::Bool) {
        t.assign(1, v.BoolValue() ? 'T' : 'F');
    } else {
        t.assign(width, ' ');
    }

    const uint8_t length = width & 0xFF;
    switch (type) {
        case 'D': {
            // A date variant already arrives as YYYYMMDD. A text must use the same layout;
            // characters after the eighth are ignored.
            auto y = ParseInt(t.substr(0, 4));
            auto m = ParseInt(t.size() > 4 ? t.substr(4, 2) : std::string());
            auto d = ParseInt(t.size() > 6 ? t.substr(6, 2) : std::string());
            std::optional<double> date;
            // The range checks pass only plausible parts to EncodeDate, which then rejects
            // impossible days such as 31 in a 30-day month.
            if (y && m && d && *y > 0 && *y < 10000 && *m > 0 && *m < 13 && *d > 0 && *d < 32)
                date = platform::EncodeDate(int(*y), int(*m), int(*d));
            if (!date) throw EConvertError("'" + t + "' is not a valid date");
            return EightDigits(int(*y), int(*m), int(*d));
        }
        case 'L': return IsFirstTrue(t) ? "T" : "F";
        case 'N':
        case 'F': {
            const uint8_t dec = width >> 8;
            long double x = StrToFloatDot(t);
            std::string r;
            try {
                // An F field without decimals holds a whole number, as other
                // readers take it: rounded, where an N field drops the fraction.
                if (type == 'F' && dec == 0) x = std::roundl(x);
                // With decimals, length - dec - 1 is passed as the first argument, leaving one
                // place for the point. Width 8 with 2 decimals passes 5. The result size is still
                // checked against length below.
                r = dec > 0 ? FormatFixed(static_cast<uint8_t>(std::max(int(length) - dec - 1, 0)), dec, x)
                            : FormatFixed(length, 0, x);
            } catch (const std::exception&) {
                throw EConvertError("'" + t + "' does not fit a numeric field");
            }
            if (r.size() > length)
                throw EConvertError("'" + t + "' does not fit a numeric field of width " +
                                    std::to_string(length) + " with " + std::to_string(dec) +
                                    " decimals");
            // Right-aligns the number by padding with blanks on the left to exactly the field
            // length.
            return std::string(length - r.size(), ' ') + r;
        }
        // Other types pass unchanged. SetStandardValue pads or cuts them.
        default: return t;
    }
}

std::string TDBF_Data::ToFile(const std::string& s) const {
    // StrType 1 and 2 pick opposite conversion directions, and ToProgram mirrors this. Any other
    // value leaves text as it is.
    if (StrType == 1) return WinToDos(s);
    if (StrType == 2) return DosToWin(s);
    return s;
}

std::string TDBF_Data::ToProgram(const std::string& s) const {
    if (StrType == 1) return DosToWin(s);
    if (StrType == 2) return WinToDos(s);
    return s;
}

// Lookup ---------------------------------------------------------------------

uint8_t TDBF_Data::LookupField(const std::string& name) {
    // A name written as stored needs no upper-casing when no two field
    // names differ in letter case only.
    if (DistinctNames) {
        for (size_t i = 0; i < Fields.Items.size(); ++i) {
            if (Fields.Items[i].Name == name) {
                CachedName = UpperNames[i];
                CachedIndex = static_cast<uint8_t>(i);
                return CachedIndex;
            }
        }
    }
    // Falls back to a case-insensitive search when the exact scan finds nothing or names may
    // differ only in case.
    std::string upper = platform::Upper1251(name);
    // The last field found answers a repeated name. The count test ignores an index that no longer
    // exists.
    if (CachedIndex < Fields.Count && upper == CachedName) return CachedIndex;
    for (size_t i = 0; i < UpperNames.size(); ++i) {
        if (UpperNames[i] == upper) {
            CachedName = std::move(upper);
            CachedIndex = static_cast<uint8_t>(i);
            return CachedIndex;
        }
    }
    return NoField;
}

void TDBF_Data::SetFieldByName(const std::string& name, const Variant& v) {
    // Does nothing when the data is not writable, there is no record buffer or the name is
    // unknown.
    if (!Writable || Buffer.empty()) return;
    uint8_t i = LookupField(name);
    if (i != NoField) SetFieldValue(v, Fields.Items[i]);
}

Variant TDBF_Data::GetFieldByName(const std::string& name) {
    // A missing buffer or an unknown name reads as an empty text, the same as an empty text field.
    if (Buffer.empty()) return Variant::FromString("");
    uint8_t i = LookupField(name);
    if (i == NoField) return Variant::FromString("");
    return GetFieldValue(Fields.Items[i]);
}

void TDBF_Data::SetFieldByIndex(uint8_t index, const Variant& v) {
    if (!Writable || Buffer.empty() || index >= Fields.Count) return;
    CachedName = UpperNames[index];
    CachedIndex = index;
    SetFieldValue(v, Fields.Items[index]);
}

Variant TDBF_Data::GetFieldByIndex(uint8_t index) {
    if (Buffer.empty() || index >= Fields.Count) return Variant::FromString("");
    CachedName = UpperNames[index];
    CachedIndex = index;
    return GetFieldValue(Fields.Items[index]);
}

void TDBF_Data::SetField(const Variant& key, const Variant& v) {
    if (key.Kind() == VarKind::String)
        SetFieldByName(key.StringValue(), v);
    else
        SetFieldByIndex(static_cast<uint8_t>(VariantToInt(key) & 0xFF), v);
}

Variant TDBF_Data::GetField(const Variant& key) {
    if (key.Kind() == VarKind::String) return GetFieldByName(key.StringValue());
    return GetFieldByIndex(static_cast<uint8_t>(VariantToInt(key) & 0xFF));
}

uint8_t TDBF_Data::FieldIndex(const std::string& name) const { return FindFieldIndex(Fields.Items, name); }

std::string TDBF_Data::FieldName(uint8_t index) const { return FieldNameAt(Fields, index); }

// Encoding -------------------------------------------------------------------

void TDBF_Data::SetFieldValue(const Variant& v, const TDBF_Field& field) {
    if (Buffer.empty()) return;
    // A field reaching past the record buffer is silently skipped.
    if (size_t(field.Offset) + FieldWidth(field, Compact) > Buffer.size()) return;
    if (Compact)
        SetCompactValue(v, field);
    else
        SetStandardValue(v, field);
}

void TDBF_Data::SetStandardValue(const Variant& v, const TDBF_Field& field) {
    // Length 10 with 2 decimals packs to 0x020A, which VariantToFieldText unpacks.
    const uint16_t width = static_cast<uint16_t>(field.Length | field.Decimals << 8);
    std::string s = VariantToFieldText(v, field.Type, width);
    const size_t length = FieldLength(field);
    uint8_t* at = &Buffer[field.Offset];
    // The old bytes feed the journal line and, for memos, the previous block number.
    const std::string old(reinterpret_cast<const char*>(at), length);

    std::string edit;
    if (Log)
        edit = JournalRecordLine(CurRec, "Edit " + field.Name + "{[" + Trim(s) + "]} => {[" + Trim(old) + "]}");
    s = ToFile(s);
    if (field.Type == 'M') {
        const size_t w = std::max<size_t>(10, length);
        // A memo field holds its block number as right-aligned text. An empty value only blanks
        // the field and writes no memo.
        if (s.empty()) {
            s.assign(w, ' ');
        } else {
            // WriteMemo receives the block the field pointed at before, 0 when that was blank.
            uint32_t b = WriteMemo(BlockNumber(old), s);
            s = b == 0 ? std::string() : std::to_string(b);
            if (s.size() < w) s.insert(0, w - s.size(), ' ');
        }
    } else if (s.size() < length) {
        // N fields are right-aligned and all other types left-aligned, each padded with blanks.
        if (field.Type == 'N')
            s.insert(0, length - s.size(), ' ');
        else
            s.append(length - s.size(), ' ');
    }
    // The edit text is added only here, after any memo write, right before the bytes change.
    if (Log) Log->PendingText += edit;
    // Copies at most the field length, cutting longer text on the right.
    std::memcpy(at, s.data(), std::min(s.size(), length));
}

void TDBF_Data::SetCompactValue(const Variant& v, const TDBF_Field& field) {
    // Runs before any byte is touched, so a refused value leaves the field unchanged.
    RefuseNonFinite(v, field.Type);
    const size_t size = field.Size;
    // A field of no bytes (a text field of length 0) holds nothing.
    if (size == 0) return;
    // Starts from zeros, so bytes the value does not fill end up 0.
    ar_buf bytes(size, 0);
    uint8_t* at = &Buffer[field.Offset];
    // A compact N field is stored as float when it has decimals, otherwise as integer.
    const char type = field.Type == 'N' ? (field.Decimals > 0 ? 'F' : 'I') : field.Type;
    switch (type) {
        case 'I': {
            // Goes through the value's text and int32. A text such as "1.5" fails ParseInt and
            // stores 0.
            int64_t n = ParseInt32Or0(v.ToText());
            // A negative number is stored in two's complement. Only the low min(size, 8) bytes are
            // kept.
            PutLE(static_cast<uint64_t>(n), static_cast<int>(std::min<size_t>(size, 8)), bytes.data());
            break;
        }
        case 'F': {
            // Unparsable text stores 0. EncodeFloat reports false when X cannot be held in SIZE
            // bytes.
            double x = platform::TextToFloat(v.ToText()).value_or(0);
            if (!EncodeFloat(x, static_cast<int>(size), bytes.data()))
                throw EConvertError("'" + v.ToText() + "' does not fit a floating-point field of " +
                                    std::to_string(size) + " bytes");
            break;
        }
        // Numeric 1 stores 0, because EqualsTrue takes only -1 as true for numbers.
        case 'L': bytes[0] = EqualsTrue(v) ? 1 : 0; break;
        case 'D': {
            // Unparsable or empty text stores today. The time part is dropped: dt 0 stores 693594
            // and dt 1.75 stores 693595.
            double dt = TextToDateTime(v.ToText()).value_or(platform::Today());
            PutLE(static_cast<uint32_t>(int32_t(std::trunc(dt)) + kDateDelta), 4, bytes.data());
            break;
        }
        case 'T': {
            double dt = TextToDateTime(v.ToText()).value_or(platform::Now());
            // Stores only the time of day, in milliseconds: a fraction of 0.5 gives 43200000. The
            // date part is dropped.
            int32_t ms = static_cast<int32_t>(std::llround(std::fabs(dt - std::trunc(dt)) * 86400000.0));
            PutLE(static_cast<uint32_t>(ms), 4, bytes.data());
            break;
        }
        case 'd': {
            double dt = TextToDateTime(v.ToText()).value_or(platform::Now());
            EncodeFloat(dt, 8, bytes.data());
            break;
        }
        case 'P': {
            std::string t = ToFile(Trim(v.ToText()));
            // The count byte limits the text to 255 characters.
            t = t.substr(0, std::min<size_t>({FieldLength(field), size > 0 ? size - 1 : 0, 255}));
            const uint8_t n = static_cast<uint8_t>(t.size());
            if (size > 0) bytes[0] = n;
            // Each character is XORed with the count. "AB" gives 02, 'A'^2, 'B'^2, and an empty
            // text leaves all bytes zero.
            for (size_t i = 0; i < t.size(); ++i) bytes[i + 1] = static_cast<uint8_t>(t[i]) ^ n;
            break;
        }
        case 'M':
        case 'B': {
            // B holds binary text: no trimming and no code-page conversion.
            std::string t = type == 'M' ? ToFile(Trim(v.ToText())) : v.ToText();
            uint32_t block = 0;
            // An empty text calls no WriteMemo and stores block 0. Otherwise WriteMemo gets the
            // block number currently in the field.
            if (!t.empty()) block = WriteMemo(static_cast<uint32_t>(GetLE(at, 4)), t);
            PutLE(block, static_cast<int>(std::min<size_t>(size, 4)), bytes.data());
            break;
        }
        default: {  // C and letters without a meaning
            std::string t = ToFile(Trim(v.ToText()));
            // Text longer than the field is cut; a shorter one leaves zero bytes after it.
            std::memcpy(bytes.data(), t.data(), std::min(t.size(), size));
            break;
        }
    }
    // Written in one piece at the end, so any earlier throw leaves the field untouched.
    std::memcpy(at, bytes.data(), size);
}

// Decoding -------------------------------------------------------------------

Variant TDBF_Data::GetFieldValue(const TDBF_Field& field) {
    if (Buffer.empty()) return Variant::FromString("");
    // A field reaching past the buffer reads as an empty text, as in GetFieldByName.
    if (size_t(field.Offset) + FieldWidth(field, Compact) > Buffer.size()) return Variant::FromString("");
    return Compact ? GetCompactValue(field) : GetStandardValue(field);
}

Variant TDBF_Data::GetStandardValue(const TDBF_Field& field) {
    // Reads up to the first zero byte within the field.
    std::string text = UpToZero(&Buffer[field.Offset], FieldLength(field));
    // A blank memo field is not read as a block; its blanks pass on as text.
    if (field.Type == 'M' && !Trim(text).empty()) text = ReadMemo(BlockNumber(text));
    Variant v = FieldTextToVariant(text, field.Type);
    // Only text results get the code-page conversion.
    if (v.Kind() == VarKind::String) return Variant::FromString(ToProgram(v.StringValue()));
    return v;
}

Variant TDBF_Data::FieldTextToVariant(const std::string& text, char type) const {
    switch (type) {
        case 'D': {
            // Other writers store an empty date as zeros; it reads as a
            // blank one does.
            if (text.find_first_not_of("0 ") == std::string::npos)
                return Variant::FromDate(*platform::EncodeDate(1900, 1, 1));
            // Missing or unparsable parts default to year 1900, month 1 and day 1. A four-digit
            // text alone gives January 1 of that year.
            int y = static_cast<int>(ParseInt(text.substr(0, 4)).value_or(1900));
            int m = static_cast<int>(ParseInt(text.size() > 4 ? text.substr(4, 2) : "").value_or(1));
            int d = static_cast<int>(ParseInt(text.size() > 6 ? text.substr(6, 2) : "").value_or(1));
            std::optional<double> date = platform::EncodeDate(y, m, d);
            if (!date) throw EConvertError("'" + text + "' is not a valid date");
            return Variant::FromDate(*date);
        }
        case 'L': return Variant::FromBool(IsFirstTrue(text));
        case 'N':
        case 'F': return Variant::FromDouble(StrToFloatDot(text));
        default: return Variant::FromString(text);
    }
}

Variant TDBF_Data::GetCompactValue(const TDBF_Field& field) {
    const size_t size = field.Size;
    const uint8_t* at = &Buffer[field.Offset];
    const char type = field.Type == 'N' ? (field.Decimals > 0 ? 'F' : 'I') : field.Type;
    switch (type) {
        // Read as unsigned little-endian bytes, up to 8.
        case 'I': return Variant::FromInt(static_cast<int64_t>(GetLE(at, static_cast<int>(std::min<size_t>(size, 8)))));
        case 'F': return Variant::FromDouble(DecodeFloat(at, static_cast<int>(size)));
        // Any nonzero first byte is true.
        case 'L': return Variant::FromBool(size > 0 && at[0] != 0);
        case 'D': {
            int32_t day = static_cast<int32_t>(GetLE(at, 4));
            // Zero, the all-zero blank, and negative day numbers throw instead of yielding a date.
            if (day <= 0) throw EConvertError("'" + std::to_string(day) + ".0' is not a valid timestamp");
            // Reverses the encoding: 693594 gives day 0.
            return Variant::FromDate(double(day - kDateDelta));
        }
        case 'T': {
            int32_t ms = static_cast<int32_t>(GetLE(at, 4));
            // Milliseconds become a fraction of a day with date part 0: 43200000 gives 0.5.
            return Variant::FromDate(ms / 86400000.0);
        }
        case 'd': return Variant::FromDate(DecodeFloat(at, 8));
        case 'P': {
            const uint8_t n = size > 0 ? at[0] : 0;
            // Never reads past the field, even when the count byte is larger than the field holds.
            const size_t count = std::min<size_t>(n, size > 0 ? size - 1 : 0);
            std::string t(count, '\0');
            for (size_t i = 0; i < count; ++i) t[i] = static_cast<char>(at[i + 1] ^ n);
            return Variant::FromString(Trim(ToProgram(UpToZero(reinterpret_cast<const uint8_t*>(t.data()), t.size()))));
        }
        case 'M':
        case 'B': {
            uint32_t block = static_cast<uint32_t>(GetLE(at, 4));
            // Block 0 means no memo and reads as an empty text without touching the memo file.
            if (block == 0) return Variant::FromString("");
            std::string t = ReadMemo(block);
            // B content is returned raw. M content is cut at a zero byte, converted and trimmed.
            if (type == 'B') return Variant::FromString(t);
            return Variant::FromString(Trim(ToProgram(UpToZero(reinterpret_cast<const uint8_t*>(t.data()), t.size()))));
        }
        // C and unknown types are cut at a zero byte, converted and trimmed, so stored blanks are
        // lost.
        default: return Variant::FromString(Trim(ToProgram(UpToZero(at, size))));
    }
}

// Blank records ----------------------------------------------------------------

void TDBF_Data::InitBlankRecord() {
    if (Buffer.empty()) return;
    // Every byte, the deletion mark included, starts as UndeletedMark. Fields below overwrite
    // their own part.
    std::fill(Buffer.begin(), Buffer.end(), UndeletedMark);
    for (const TDBF_Field& f : Fields.Items) {
        const size_t w = FieldWidth(f, Compact);
        if (size_t(f.Offset) + w > Buffer.size()) continue;
        uint8_t* at = &Buffer[f.Offset];
        std::string s;
        if (Compact) {
            // Compact fields other than C become zeros. Compact C fields keep the UndeletedMark
            // fill.
            if (f.Type != 'C') std::memset(at, 0, w);
            continue;
        }
        // Standard defaults: D is today, L is "F", N is zero. Other types keep the fill.
        if (f.Type == 'D')
            s = TodayDigits();
        else if (f.Type == 'L')
            s = "F";
        else if (f.Type == 'N') {
            try {
                s = FormatFixed(f.Length, f.Decimals, 0);
            } catch (const std::exception&) {
                // decimals beyond what a number text can hold: the field stays blank
            }
        }
        // Never writes past the field width.
        std::memcpy(at, s.data(), std::min(s.size(), w));
    }
}

void TDBF_Data::ClearBuffer(bool fill) {
    if (Buffer.empty()) return;
    // Without FILL the record gets the per-field defaults of InitBlankRecord.
    if (!fill) {
        InitBlankRecord();
        return;
    }
    // FILL fills compact records with zeros and standard ones with UndeletedMark. Byte 0 is then
    // set to UndeletedMark in either case.
    std::fill(Buffer.begin(), Buffer.end(), Compact ? 0 : UndeletedMark);
    Buffer[0] = UndeletedMark;
}
