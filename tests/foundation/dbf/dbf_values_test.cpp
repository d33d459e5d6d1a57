/*
 * Checks how TDBF_Data turns Variant values into a field's stored bytes and back, in both the
 * standard text layout and the compact binary one. Most tests build a one-field table with
 * OneField, write a value, compare the raw bytes in hex, read the value back and often reopen the
 * file to see that the bytes persist. Other tests retype a field inside the file to plant bytes
 * the writer would refuse, then check the reads. The rest cover conversion errors that leave the
 * buffer untouched, code page modes, lookup by name or key, blank records, records longer than 255
 * bytes, and the float codecs on their own.
 */
#include <cmath>
#include <limits>
#include <tuple>

#include <gtest/gtest.h>

#include "foundation/dbf/dbf_float.h"
#include "platform/locale/cp1251_literal.h"
#include "platform/locale/number_text.h"
#include "tests/foundation/dbf/dbf_test_util.h"

using namespace platform::literals;

using namespace dbftest;
using platform::Variant;
using platform::VarKind;

namespace {

// Spells each byte as two lowercase hex digits, high nibble first, so byte 0x2C becomes "2c";
// comparing these strings makes gtest print binary field contents, zero bytes included, in
// readable form.
std::string Hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A one-field table open for writing.
struct OneField {
    TempFolder t;
    TDBF_Data d;
    TDBF_Field field;
    // StrType is set before Open so the text mode is in force when the table opens, and the field
    // descriptor is copied only after Open, when its Offset is known. With the default strType of
    // 1, text given in 1251 is stored in 866, as the code page cases expect.
    OneField(char type, int length, int decimals, bool compact, uint8_t strType = 1) {
        DBFLogFlag = false;
        CreateBase(t / "v", MakeFields({{"F", type, length, decimals}}), compact);
        d.StrType = strType;
        EXPECT_TRUE(d.Open(t / "v", "rw", okOnce, true, true));
        field = d.GetFields().Items.at(0);
    }
    // Copies the field's bytes out of the current record buffer, starting at its Offset. The width
    // comes from FieldWidth because a compact field can take fewer bytes than its declared length;
    // for example, a compact N 9.0 field takes 4.
    std::string Stored() {
        const ar_buf& b = d.GetBuffer();
        size_t w = FieldWidth(field, d.IsCompact());
        return std::string(b.begin() + field.Offset, b.begin() + field.Offset + w);
    }
};

const double kJune28 = 41088;  // 28 June 2012

Variant S(const char* s) { return Variant::FromString(s); }
Variant D(double d) { return Variant::FromDouble(d); }
Variant I(int64_t i) { return Variant::FromInt(i); }
Variant B(bool b) { return Variant::FromBool(b); }

struct Case {
    const char* name;
    char type;
    int length, decimals;
    Variant value;
    std::string stored;  // the field's bytes
    Variant back;        // what reading the field gives
};

// Each case gets a fresh table so no value carries into the next. After the in-memory checks the
// record is written, the table is closed and reopened read-only, and the bytes are compared again,
// which shows that what the buffer held is what reached the file.
void RunCases(const std::vector<Case>& cases, bool compact) {
    for (const Case& c : cases) {
        OneField f(c.type, c.length, c.decimals, compact);
        f.d.SetFieldByIndex(0, c.value);
        EXPECT_EQ(Hex(f.Stored()), Hex(c.stored)) << c.name;
        Variant back = f.d.GetFieldByIndex(0);
        // On a mismatch the message prints the kind as a number and the text of what came back.
        EXPECT_TRUE(back == c.back) << c.name << ": read " << int(back.Kind()) << " '" << back.ToText() << "'";
        // The record survives the file.
        ASSERT_TRUE(f.d.WriteCurrent(true, false));
        f.d.Close();
        ASSERT_TRUE(f.d.Open(f.t / "v", "r", okOnce, true, true));
        EXPECT_EQ(Hex(f.Stored()), Hex(c.stored)) << c.name << " after reopening";
    }
}

}  // namespace

TEST(Values, StandardEncodings) {
    const std::string dom866 = "\x84\xAE\xAC";  // "Дом" in 866
    // In the standard layout N and F values become right-aligned text with a point, rounded to the
    // declared decimals (N 7.1 turns -3.25 into "-3.3"). C values are left-aligned and
    // blank-padded, and the types without a text rule of their own (I, T, d, P, B) store their
    // text as a C field would.
    RunCases(
        {
            {"N 12.5", 'N', 8, 2, D(12.5), "   12.50", D(12.5)},
            {"N text with a point", 'N', 8, 2, S("1.5"), "    1.50", D(1.5)},
            {"N text with a comma", 'N', 8, 2, S("2,25"), "    2.25", D(2.25)},
            {"N null", 'N', 8, 2, Variant::Null(), "    0.00", D(0)},
            {"N integer", 'N', 5, 0, I(42), "   42", D(42)},
            {"N no decimals cuts", 'N', 5, 0, D(2.7), "    2", D(2)},
            {"N negative", 'N', 7, 1, D(-3.25), "   -3.3", D(-3.3)},
            {"N exactly full", 'N', 5, 0, I(99999), "99999", D(99999)},
            // F fields are numbers as N fields are; they used to keep the
            // number's text, with a decimal comma that other readers refuse.
            {"F with decimals", 'F', 8, 3, D(0.125), "   0.125", D(0.125)},
            {"F text with a point", 'F', 8, 2, S("1.5"), "    1.50", D(1.5)},
            // Without decimals an F field holds a whole number, rounded, as
            // other readers show it; it used to keep every digit that fit.
            {"F without decimals rounds half up", 'F', 6, 0, D(12.5), "    13", D(13)},
            {"F without decimals rounds", 'F', 6, 0, D(2.0 / 3), "     1", D(1)},
            {"F without decimals rounds negatives", 'F', 6, 0, D(-2.5), "    -3", D(-3)},
            {"F without decimals, a small negative", 'F', 6, 0, D(-1E-6), "     0", D(0)},
            {"C padded", 'C', 6, 0, S("ab"), "ab    ", S("ab    ")},
            {"C cut", 'C', 3, 0, S("abcdef"), "abc", S("abc")},
            {"C code page", 'C', 5, 0, S("Дом"_cp1251.data()), dom866 + "  ", S("Дом  "_cp1251.data())},
            {"C integer", 'C', 4, 0, I(-7), "-7  ", S("-7  ")},
            {"C boolean", 'C', 2, 0, B(true), "T ", S("T ")},
            {"C date", 'C', 8, 0, Variant::FromDate(kJune28), "20120628", S("20120628")},
            {"C null", 'C', 3, 0, Variant::Null(), "   ", S("   ")},
            {"L true", 'L', 1, 0, B(true), "T", B(true)},
            {"L y", 'L', 1, 0, S("y"), "T", B(true)},
            {"L 1", 'L', 1, 0, S("1"), "T", B(true)},
            {"L Yes", 'L', 1, 0, S("Yes"), "T", B(true)},
            {"L no", 'L', 1, 0, S("no"), "F", B(false)},
            {"L false", 'L', 1, 0, B(false), "F", B(false)},
            {"L empty", 'L', 1, 0, S(""), "F", B(false)},
            {"D date", 'D', 8, 0, Variant::FromDate(kJune28 + 0.75), "20120628", Variant::FromDate(kJune28)},
            {"D digits", 'D', 8, 0, S("20120628"), "20120628", Variant::FromDate(kJune28)},
            {"D number", 'D', 8, 0, I(20120628), "20120628", Variant::FromDate(kJune28)},
            {"I as text", 'I', 6, 0, I(300), "300   ", S("300   ")},
            {"T as text", 'T', 4, 0, S("1:02"), "1:02", S("1:02")},
            {"d as text", 'd', 8, 0, S("x"), "x       ", S("x       ")},
            {"P as text", 'P', 3, 0, S("abc"), "abc", S("abc")},
            {"B as text", 'B', 3, 0, S("b"), "b  ", S("b  ")},
        },
        false);
}

TEST(Values, CompactEncodings) {
    RunCases(
        {
            {"I 1 byte wraps", 'I', 2, 0, I(300), Bytes({0x2C}), I(44)},
            {"I 2 bytes negative", 'I', 4, 0, I(-1), Bytes({0xFF, 0xFF}), I(65535)},
            {"I 5 bytes", 'I', 10, 0, I(123456), Bytes({0x40, 0xE2, 0x01, 0, 0}), I(123456)},
            {"I text", 'I', 9, 0, S(" 77"), Bytes({77, 0, 0, 0}), I(77)},
            {"I fraction gives 0", 'I', 9, 0, D(12.5), Bytes({0, 0, 0, 0}), I(0)},
            {"I beyond 32 bits gives 0", 'I', 17, 0, I(int64_t(1) << 40), std::string(8, '\0'), I(0)},
            {"N without decimals", 'N', 9, 0, I(1000), Bytes({0xE8, 0x03, 0, 0}), I(1000)},
            {"N with decimals: real48", 'N', 10, 2, D(12.5), Bytes({0x84, 0, 0, 0, 0, 0x48}), D(12.5)},
            {"F real48 negative", 'F', 11, 0, D(-12.5), Bytes({0x84, 0, 0, 0, 0, 0xC8}), D(-12.5)},
            {"F single", 'F', 7, 0, D(1.5), Bytes({0, 0, 0xC0, 0x3F}), D(1.5)},
            {"F double", 'F', 15, 0, D(0.1), Bytes({0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}), D(0.1)},
            {"F extended", 'F', 16, 0, D(1.0), Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}), D(1.0)},
            {"F extended negative", 'F', 16, 0, D(-2.5), Bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}), D(-2.5)},
            {"F text with a point gives 0", 'F', 15, 0, S("1.5"), std::string(8, '\0'), D(0)},
            {"F text with a comma", 'F', 7, 0, S("1,5"), Bytes({0, 0, 0xC0, 0x3F}), D(1.5)},
            {"L true", 'L', 1, 0, B(true), Bytes({1}), B(true)},
            {"L text True", 'L', 1, 0, S("True"), Bytes({1}), B(true)},
            {"L -1", 'L', 1, 0, I(-1), Bytes({1}), B(true)},
            {"L 1 is not true", 'L', 1, 0, I(1), Bytes({0}), B(false)},
            {"D date", 'D', 8, 0, Variant::FromDate(kJune28), Bytes({0xDA, 0x35, 0x0B, 0}), Variant::FromDate(kJune28)},
            {"D text", 'D', 8, 0, S("28.06.2012"), Bytes({0xDA, 0x35, 0x0B, 0}), Variant::FromDate(kJune28)},
            {"T time text", 'T', 4, 0, S("10:30:15"), Bytes({0xD8, 0x02, 0x41, 0x02}),
             Variant::FromDate(37815000 / 86400000.0)},
            {"d date-time", 'd', 8, 0, Variant::FromDate(kJune28 + 0.5),
             Bytes({0, 0, 0, 0, 0x10, 0x10, 0xE4, 0x40}), Variant::FromDate(kJune28 + 0.5)},
            {"P scrambled", 'P', 10, 0, S("abc"), Bytes({3, 0x62, 0x61, 0x60}) + std::string(7, '\0'), S("abc")},
            {"C trimmed", 'C', 5, 0, S("  ab  "), Bytes({'a', 'b', 0, 0, 0}), S("ab")},
            {"C cut", 'C', 2, 0, S("abc"), "ab", S("ab")},
            {"C code page", 'C', 3, 0, S("Дом"_cp1251.data()), "\x84\xAE\xAC", S("Дом"_cp1251.data())},
            {"C number", 'C', 4, 0, D(1.5), Bytes({'1', ',', '5', 0}), S("1,5")},
        },
        true);
}

// Unreadable input to a compact date is not an error. Null in a D field stores today, and text in
// a d field stores the current time, checked to fall between two clock reads with a small slack.
TEST(Values, CompactDatesOfUnreadableTextsAreTodayOrNow) {
    OneField f('D', 8, 0, true);
    f.d.SetFieldByIndex(0, Variant::Null());
    EXPECT_TRUE(f.d.GetFieldByIndex(0) == Variant::FromDate(platform::Today()));
    OneField g('d', 8, 0, true);
    double before = platform::Now();
    g.d.SetFieldByIndex(0, S("no date"));
    double stored = g.d.GetFieldByIndex(0).DoubleValue();
    EXPECT_GE(stored, before - 1e-6);
    EXPECT_LE(stored, platform::Now() + 1e-6);
}

TEST(Values, ConversionErrorsLeaveTheBuffer) {
    struct Case {
        const char* name;
        char type;
        int length, decimals;
        Variant value;
    } cases[] = {
        {"D with dashes", 'D', 8, 0, S("2012-06-28")},
        {"D null", 'D', 8, 0, Variant::Null()},
        {"D month 13", 'D', 8, 0, S("20121301")},
        // A number too wide for its field used to be cut to its first
        // characters ("1234567." for 1234567.5 in N 8.2).
        {"N too wide", 'N', 8, 2, D(1234567.5)},
        {"N integer too wide", 'N', 5, 0, I(123456)},
        {"N beyond 64 bits", 'N', 20, 2, D(1e30)},
    };
    // Each bad value must throw EConvertError before anything is written, so the field's bytes
    // still equal those of the freshly opened record.
    for (const Case& c : cases) {
        OneField f(c.type, c.length, c.decimals, false);
        const std::string before = f.Stored();
        EXPECT_THROW(f.d.SetFieldByIndex(0, c.value), EConvertError) << c.name;
        EXPECT_EQ(f.Stored(), before) << c.name;
    }
    // Infinities and NaN used to be stored as 0 (or, in a standard F field,
    // as their text).
    const double inf = std::numeric_limits<double>::infinity();
    // Every combination of layout, non-finite value and numeric field shape must throw; in the
    // compact layout F 7 and F 15 are the single and double encodings of the table above.
    for (bool compact : {false, true}) {
        for (double x : {inf, -inf, std::nan("")}) {
            for (auto [type, length, decimals] : {std::tuple{'N', 8, 2}, {'N', 5, 0}, {'F', 15, 0}, {'F', 7, 0}}) {
                OneField f(type, length, decimals, compact);
                // Opening again after the empty log exists lets the edits below go to the journal.
                Spit(f.t / "v.log", "");  // an edit would be journaled
                ASSERT_TRUE(f.d.Open(f.t / "v", "rw", okOnce, true, true));
                // A good value comes first, so the failing write has non-blank bytes to preserve
                // and the file has one accepted edit to compare against.
                f.d.SetFieldByIndex(0, D(1));
                const std::string before = f.Stored();
                EXPECT_THROW(f.d.SetFieldByIndex(0, D(x)), EConvertError) << compact << type << length << x;
                EXPECT_EQ(f.Stored(), before) << compact << type << length << x;
                ASSERT_TRUE(f.d.WriteCurrent(true, false));
                f.d.Close();
                // Only the first edit reached the journal (the compact
                // format journals none) and the file.
                EXPECT_EQ(JournalLines(f.t / "v.log").size(), compact ? 0u : 2u) << compact << type << x;
                ASSERT_TRUE(f.d.Open(f.t / "v", "r", okOnce, true, true));
                EXPECT_EQ(f.Stored(), before) << compact << type << length << x;
            }
        }
    }
    // The standalone conversion rejects infinity as well, without any table.
    EXPECT_THROW(VariantToFieldText(D(inf), 'N', 10), EConvertError);
    OneField single('F', 7, 0, true);
    // 1e39 exceeds the largest single-precision float, about 3.4e38, so a compact F 7 field
    // refuses it.
    EXPECT_THROW(single.d.SetFieldByIndex(0, D(1e39)), EConvertError);
    OneField real48('F', 9, 0, true);
    // 1e300 is beyond the real48 range; RoundTrips shows EncodeReal48 already failing at 1e39.
    EXPECT_THROW(real48.d.SetFieldByIndex(0, D(1e300)), EConvertError);
}

TEST(Values, DateReads) {
    OneField f('D', 8, 0, false);
    f.d.ClearBuffer(true);  // a blank date reads as 1 January 1900
    EXPECT_TRUE(f.d.GetFieldByIndex(0) == Variant::FromDate(*platform::EncodeDate(1900, 1, 1)));
    // Valid digits are accepted and read back as that date.
    f.d.SetFieldByIndex(0, S("20121231"));
    EXPECT_TRUE(f.d.GetFieldByIndex(0) == Variant::FromDate(*platform::EncodeDate(2012, 12, 31)));
    // An impossible stored date cannot be read.
    OneField c('C', 8, 0, false);
    ASSERT_TRUE(c.d.Open(c.t / "v", "rw", okOnce, true, true));
    c.d.SetFieldByIndex(0, S("20121301"));
    ASSERT_TRUE(c.d.WriteCurrent(true, false));
    c.d.Close();
    std::string file = Slurp(c.t / "v.dbf");
    // The first field descriptor follows the 32-byte header and holds its type byte 11 bytes in,
    // after the name.
    file[32 + 11] = 'D';
    Spit(c.t / "v.dbf", file);
    ASSERT_TRUE(c.d.Open(c.t / "v", "r", okOnce, true, true));
    EXPECT_THROW(c.d.GetFieldByIndex(0), EConvertError);

    OneField z('D', 8, 0, true);
    z.d.ClearBuffer(true);  // day number 0
    // Reading must throw with a message naming the zero value; ADD_FAILURE marks the run where no
    // exception came.
    try {
        z.d.GetFieldByIndex(0);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'0.0' is not a valid timestamp");
    }
}

// A standard field of type TYPE holding TEXT, written as a text field and
// retyped in the file, as another program would have stored it.
struct StoredAs {
    OneField f;
    // The C field is exactly as wide as TEXT, so the text is stored neither padded nor cut. The
    // file is then retyped as in DateReads and reopened read-only.
    StoredAs(char type, const std::string& text) : f('C', static_cast<int>(text.size()), 0, false) {
        f.d.SetFieldByIndex(0, Variant::FromString(text));
        EXPECT_TRUE(f.d.WriteCurrent(true, false));
        f.d.Close();
        std::string file = Slurp(f.t / "v.dbf");
        file[32 + 11] = type;
        Spit(f.t / "v.dbf", file);
        EXPECT_TRUE(f.d.Open(f.t / "v", "r", okOnce, true, true));
    }
    Variant Read() { return f.d.GetFieldByIndex(0); }
};

TEST(Values, DatesOfZerosReadAsBlankOnes) {
    // Other programs store an empty date as zeros; it used to stop the read.
    const Variant blank = Variant::FromDate(*platform::EncodeDate(1900, 1, 1));
    // Zeros, zeros mixed with blanks, and all blanks read as the blank date; the real date checked
    // afterwards shows the reader still decodes digits.
    for (const char* text : {"00000000", "0000 000", "   0    ", "        "}) {
        StoredAs s('D', text);
        EXPECT_TRUE(s.Read() == blank) << text << ": " << s.Read().ToText();
    }
    StoredAs s('D', "20000101");
    EXPECT_TRUE(s.Read() == Variant::FromDate(*platform::EncodeDate(2000, 1, 1)));
}

TEST(Values, FFieldsReadAPointOrAComma) {
    // The comma is how tables written before kept them.
    for (const char* text : {"   0.125", "0,125   ", "  0,125 "}) {
        // Text aligned left or right, with a point or a comma, gives the same 0.125.
        StoredAs s('F', text);
        EXPECT_TRUE(s.Read() == D(0.125)) << text << ": " << s.Read().ToText();
    }
}

TEST(Values, LanguageDriverByteNamesTheCodePage) {
    const std::string dom1251{"Дом"_cp1251}, dom866 = "\x84\xAE\xAC";
    struct Case {
        uint8_t mark;
        uint8_t strType;  // the mode the table opens in
        std::string stored;
    } cases[] = {{0x26, 1, dom866}, {0x65, 1, dom866}, {0xC9, 0, dom1251}, {0x57, 2, dom1251}, {0, 2, dom1251}};
    for (const Case& c : cases) {
        OneField f('C', 3, 0, false);
        // The table is closed before its bytes are edited, so the Open below reads the changed
        // header.
        f.d.Close();
        std::string file = Slurp(f.t / "v.dbf");
        // Byte 29 of the header is the language driver mark that Open turns into a StrType.
        file[29] = static_cast<char>(c.mark);
        Spit(f.t / "v.dbf", file);
        // Without a mark the mode the object had stays (2 here).
        f.d.StrType = 2;
        ASSERT_TRUE(f.d.Open(f.t / "v", "rw", okOnce, true, true));
        EXPECT_EQ(f.d.StrType, c.strType) << int(c.mark);
        // The text written in each mode is the one whose conversion yields c.stored: mode 2 takes
        // 866 input and stores 1251, while modes 0 and 1 take 1251, as CodePageModes shows.
        f.d.SetFieldByIndex(0, Variant::FromString(c.strType == 2 ? dom866 : dom1251));
        EXPECT_EQ(f.Stored(), c.stored) << int(c.mark);
        // CodePage reports 866 for mode 1, 1251 for mode 0 and 0 for mode 2.
        EXPECT_EQ(f.d.CodePage(), c.strType == 2 ? 0 : c.strType == 1 ? 866 : 1251) << int(c.mark);
    }
}

TEST(Values, CodePageModes) {
    const std::string dom1251{"Дом"_cp1251}, dom866 = "\x84\xAE\xAC";
    struct Case {
        uint8_t strType;
        std::string written, stored;
    } cases[] = {{0, dom1251, dom1251}, {1, dom1251, dom866}, {2, dom866, dom1251}, {7, dom866, dom866}};
    for (const Case& c : cases) {
        for (bool compact : {false, true}) {
            OneField f('C', 3, 0, compact, c.strType);
            f.d.SetFieldByIndex(0, Variant::FromString(c.written));
            EXPECT_EQ(f.Stored(), c.stored) << int(c.strType);
            EXPECT_EQ(f.d.GetFieldByIndex(0).StringValue(), c.written) << int(c.strType);
        }
    }
}

TEST(Values, LookupByNameAndKey) {
    TempFolder t;
    DBFLogFlag = false;
    // "ИМЯ" in 1251
    CreateBase(t / "v", MakeFields({{"NAME", 'C', 4, 0}, {"ИМЯ"_cp1251.data(), 'C', 4, 0}}), false);
    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "v", "rw", okOnce, true, true));
    // Name lookup ignores Latin letter case, so "name" finds NAME.
    d.SetFieldByName("name", S("n"));
    d.SetFieldByName(std::string("имя"_cp1251), S("i"));  // "имя": Cyrillic letters match without case
    // An unknown name is ignored on write and reads as an empty string.
    d.SetFieldByName("none", S("x"));
    EXPECT_EQ(d.GetFieldByName("Name").StringValue(), "n   ");
    EXPECT_EQ(d.GetFieldByName(std::string("ИМЯ"_cp1251)).StringValue(), "i   ");
    EXPECT_TRUE(d.GetFieldByName("none") == S(""));
    EXPECT_EQ(d.FieldIndex("name"), 0);
    EXPECT_EQ(d.FieldIndex(std::string("имя"_cp1251)), NoField);  // the index lookup folds Latin letters only
    EXPECT_EQ(d.FieldName(1), "ИМЯ"_cp1251);
    // A position past the last field has an empty name.
    EXPECT_EQ(d.FieldName(2), "");

    d.SetField(I(257), S("k"));  // 257 modulo 256 is field 1
    // A numeric key picks the field by number (1.0 is field 1), and a text key picks it by name.
    EXPECT_EQ(d.GetField(D(1.0)).StringValue(), "k   ");
    EXPECT_EQ(d.GetField(S("NAME")).StringValue(), "n   ");
    EXPECT_TRUE(d.GetFieldByIndex(2) == S(""));
    d.SetFieldByIndex(5, S("x"));  // beyond the last field: nothing

    d.Close();
    ASSERT_TRUE(d.Open(t / "v", "r", okOnce, true, true));
    // The table is read-only now, so this write is dropped. The earlier edits were never written
    // with WriteCurrent, so the field reads blank.
    d.SetFieldByName("NAME", S("zz"));
    EXPECT_EQ(d.GetFieldByName("NAME").StringValue(), "    ");
    d.Close();
    // Names that differ in letter case only: the first one is meant.
    CreateBase(t / "w", MakeFields({{"ab", 'C', 2, 0}, {"AB", 'C', 2, 0}}), false);
    TDBF_Data w;
    ASSERT_TRUE(w.Open(t / "w", "rw", okOnce, true, true));
    w.SetFieldByName("AB", S("x"));
    EXPECT_EQ(w.GetFieldByIndex(0).StringValue(), "x ");
    EXPECT_EQ(w.GetFieldByIndex(1).StringValue(), "  ");
    // Without a buffer reads are empty and writes do nothing.
    ASSERT_TRUE(d.Open(t / "v", "rw", okOnce, false, true));
    EXPECT_TRUE(d.GetFieldByName("NAME") == S(""));
    d.SetFieldByName("NAME", S("zz"));
    // With no buffer, WriteCurrent reports failure instead of writing.
    EXPECT_FALSE(d.WriteCurrent(true, false));
}

TEST(Values, BlankRecords) {
    TempFolder t;
    DBFLogFlag = false;
    auto fields = MakeFields({{"N", 'N', 10, 2}, {"L", 'L', 1, 0}, {"D", 'D', 8, 0}, {"C", 'C', 2, 0}});
    CreateBase(t / "s", fields, false);
    CreateBase(t / "c", fields, true);
    int y, m, dd;
    // Today's date as YYYYMMDD, the text InitBlankRecord puts into a standard D field.
    platform::DecodeDate(platform::Today(), y, m, dd);
    char today[16];
    std::snprintf(today, sizeof today, "%04d%02d%02d", y, m, dd);

    TDBF_Data s;
    ASSERT_TRUE(s.Open(t / "s", "rw", okOnce, true, true));
    // A blank standard record is the space flag, N 10.2 as a right-aligned 0, L as F, D as today
    // and C as two blanks: 1 + 10 + 1 + 8 + 2 = 22 bytes. The byte after them is left out of both
    // comparisons.
    s.InitBlankRecord();
    EXPECT_EQ(std::string(s.GetBuffer().begin(), s.GetBuffer().end() - 1),
              std::string(" ") + "         0" + "F" + today + "  ");
    // ClearBuffer(true) blanks all 22 bytes instead, so the D field holds no date.
    s.ClearBuffer(true);
    EXPECT_EQ(std::string(s.GetBuffer().begin(), s.GetBuffer().end() - 1), std::string(22, ' '));

    TDBF_Data c;
    ASSERT_TRUE(c.Open(t / "c", "rw", okOnce, true, true));
    // In the compact layout N 10.2 takes 6 bytes, L 1 and D 4, all zero after InitBlankRecord,
    // while C keeps two blanks; ClearBuffer zeroes all 13 bytes after the flag.
    c.InitBlankRecord();
    EXPECT_EQ(Hex(std::string(c.GetBuffer().begin(), c.GetBuffer().end() - 1)),
              Hex(" " + std::string(6 + 1 + 4, '\0') + "  "));
    c.ClearBuffer(true);
    EXPECT_EQ(Hex(std::string(c.GetBuffer().begin(), c.GetBuffer().end() - 1)), Hex(" " + std::string(13, '\0')));
}

TEST(Values, VariantToFieldTextBlankKinds) {
    // Kinds without a text give Width blanks, Width counting the high byte.
    EXPECT_EQ(VariantToFieldText(Variant(), 'C', 3 | 1 << 8), std::string(259, ' '));
    EXPECT_EQ(VariantToFieldText(Variant::FromError(5), 'N', 6 | 1 << 8), "   0.0");
    EXPECT_EQ(VariantToFieldText(Variant::FromCurrency(12345), 'N', 6 | 2 << 8), "  1.23");
}

TEST(FloatCodecs, RoundTrips) {
    // The values cover sign, fractions, and tiny and large magnitudes up to near the real48 limit.
    const double values[] = {0, 1, -1, 0.1, 12.5, -12.5, 1e-30, 3.14159265358979, 1.5e38, 123456789.125};
    for (double v : values) {
        uint8_t b[10];
        ASSERT_TRUE(EncodeReal48(v, b)) << v;
        // real48 keeps fewer mantissa bits than a double, so this check allows a relative error,
        // while extended must give the double back exactly.
        EXPECT_NEAR(DecodeReal48(b), v, std::fabs(v) * 4e-12) << v;
        EncodeExtended(v, b);
        EXPECT_EQ(DecodeExtended(b), v) << v;
    }
    uint8_t b[10];
    // Too large for real48: EncodeReal48 returns false.
    EXPECT_FALSE(EncodeReal48(1e39, b));
    EXPECT_TRUE(EncodeReal48(1e-40, b));  // below the smallest real: zero
    EXPECT_EQ(DecodeReal48(b), 0);
    // Denormal doubles keep their value in the wider exponent.
    EncodeExtended(5e-324, b);
    EXPECT_EQ(DecodeExtended(b), 5e-324);
    EncodeExtended(-INFINITY, b);
    EXPECT_EQ(DecodeExtended(b), -INFINITY);
}

// Text fields longer than 255 used to be laid out by the low length byte
// alone, cutting every text and misplacing the fields after them.
TEST(Values, TextFieldsLongerThan255) {
    // Each text is 300 characters: a run of 150, a run of 149 and a final '|'. A cut at 255 or a
    // shifted field therefore shows at once.
    auto text = [](int i) { return std::string(150, char('a' + i)) + std::string(149, char('k' + i)) + "|"; };
    for (bool compact : {false, true}) {
        TempFolder t;
        DBFLogFlag = false;
        CreateBase(t / "l", MakeFields({{"LONG", 'C', 300, 0}, {"SUM", 'N', 10, 2}}), compact);
        {
            TDBF_Data d;
            ASSERT_TRUE(d.Open(t / "l", "rw", okOnce, true, true));
            for (int i = 0; i < 3; ++i) {
                d.Append(true);
                d.SetFieldByName("LONG", S(text(i).c_str()));
                d.SetFieldByName("SUM", D(i + 0.5));
                ASSERT_TRUE(d.WriteCurrent(true, false));
            }
            ASSERT_TRUE(d.Close());
        }
        // A record is the flag, 300 text bytes and SUM (10 as text, 6 as compact real48), giving
        // 311 or 307. The file is 97 header bytes (a 32-byte header, two 32-byte descriptors and a
        // terminator), then three records and one more byte.
        const uint16_t recordLength = compact ? 307 : 311;
        EXPECT_EQ(Slurp(t / "l.dbf").size(), 97u + 3u * recordLength + 1u) << compact;
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "l", "r", okOnce, true, true));
        EXPECT_EQ(d.RecordLength(), recordLength);
        EXPECT_EQ(FieldLength(d.GetFields().Items[0]), 300);
        // SUM starts after the flag and the full 300 text bytes.
        EXPECT_EQ(d.GetFields().Items[1].Offset, 301);
        int i = 0;
        for (d.First(true); !d.Eof(); d.Next(true), ++i) {
            EXPECT_EQ(d.GetFieldByName("LONG").StringValue(), text(i)) << compact << i;
            EXPECT_TRUE(d.GetFieldByName("SUM") == D(i + 0.5)) << compact << i;
        }
        EXPECT_EQ(i, 3);
    }
    // A short text is padded to the full width in the standard format.
    OneField f('C', 300, 0, false);
    f.d.SetFieldByIndex(0, S("ab"));
    EXPECT_EQ(f.Stored(), "ab" + std::string(298, ' '));
    // A compact scrambled text counts its characters in one byte.
    OneField p('P', 300, 0, true);
    p.d.SetFieldByIndex(0, S(std::string(300, 'x').c_str()));
    // The count byte is capped at 255 and each character is stored XORed with it, so only 255
    // characters come back.
    EXPECT_EQ(p.Stored().substr(0, 2), Bytes({255, 'x' ^ 255}));
    EXPECT_EQ(p.d.GetFieldByIndex(0).StringValue(), std::string(255, 'x'));
}
