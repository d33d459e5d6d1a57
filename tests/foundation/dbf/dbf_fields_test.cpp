/*
 * Tests how field lists are laid out in the standard and compact formats, and how CreateBase
 * writes a table's header and descriptors from them. MakeFields and AddField build a TDBF_Fields
 * list, assigning each field its offset and, for a compact list, its byte width. RecordLengthOf,
 * FieldLength and FieldWidth then read those sizes back. The compact width of a field depends on
 * its type, length and decimals. For every type except N and F, the decimals byte carries the high
 * byte of the length. The later tests check the exact header bytes, the memo file, and how the
 * version byte selects the format when a table is opened.
 */
#include <gtest/gtest.h>

#include "platform/locale/cp1251_literal.h"
#include "platform/locale/number_text.h"
#include "tests/foundation/dbf/dbf_test_util.h"

using namespace platform::literals;

using namespace dbftest;

// Offsets start at 1 because byte 0 of a record is the deletion flag. In the standard list, NAME
// takes 1–20, SUM starts at 21 and DAY at 31, so the record length is 1+20+10+8=39.
TEST(Fields, OffsetsAndWidthsInBothFormats) {
    TDBF_Fields s = MakeFields({{"NAME", 'C', 20, 0}, {"SUM", 'N', 10, 2}, {"DAY", 'D', 8, 0}});
    ASSERT_EQ(s.Count, 3);
    EXPECT_EQ(s.Items[0].Offset, 1);
    EXPECT_EQ(s.Items[1].Offset, 21);
    EXPECT_EQ(s.Items[2].Offset, 31);
    EXPECT_EQ(s.Items[1].Size, 0);
    EXPECT_EQ(RecordLengthOf(s, false), 39u);

    // In the compact list SUM shrinks to 6 bytes and DAY to 4, so DAY starts at 1+20+6=27 and the
    // record is 27+4=31 bytes long.
    TDBF_Fields c = MakeFields({{"NAME", 'C', 20, 0}, {"SUM", 'N', 10, 2}, {"DAY", 'D', 8, 0}}, true);
    EXPECT_EQ(c.Items[0].Size, 20);
    EXPECT_EQ(c.Items[1].Size, 6);
    EXPECT_EQ(c.Items[2].Size, 4);
    EXPECT_EQ(c.Items[2].Offset, 27);
    EXPECT_EQ(RecordLengthOf(c, true), 31u);
    // A standard list made compact recomputes every size and offset.
    ComputeFieldSizes(s);
    EXPECT_EQ(s.Items[2].Offset, 27);
}

// Each row gives type, length byte, decimals byte and the expected compact width. For example, C
// with length 0x2C and decimals 1 is 0x2C+1*256=300 bytes, and P of that length is 301.
TEST(Fields, CompactWidths) {
    struct Case {
        char type;
        uint8_t length, decimals;
        uint16_t width;
    } cases[] = {
        {'I', 2, 0, 1},  {'I', 4, 0, 2},  {'I', 7, 0, 3},  {'I', 9, 0, 4},  {'I', 10, 0, 5},
        {'I', 14, 0, 6}, {'I', 16, 0, 7}, {'I', 17, 0, 8}, {'F', 7, 0, 4},  {'F', 11, 0, 6},
        {'F', 15, 0, 8}, {'F', 16, 0, 10}, {'N', 9, 0, 4}, {'N', 9, 2, 6}, {'L', 1, 0, 1},
        {'D', 8, 0, 4},  {'M', 10, 0, 4}, {'B', 10, 0, 4}, {'T', 4, 0, 4},  {'d', 8, 0, 8},
        {'P', 10, 0, 11}, {'C', 33, 0, 33}, {'X', 5, 0, 5},
        // The decimals byte is the high length byte of every type but N and F.
        {'C', 0x2C, 1, 300}, {'X', 0, 2, 512}, {'P', 0x2C, 1, 301}, {'I', 0x2C, 1, 8},
        {'F', 16, 4, 10}, {'N', 9, 1, 6}, {'M', 10, 1, 4},
    };
    // The type and length are streamed on failure so the failing row can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(CompactWidth(c.type, c.length, c.decimals), c.width) << c.type << int(c.length);
}

// A zero length takes a per-type default: N 0/5 becomes 11 with 1 decimal, C becomes 10, F becomes
// 15 with 4 decimals, and X stays 0. A C length of 300 is split into low byte 0x2C and high byte
// 1. A name longer than ten characters is cut to ten.
TEST(Fields, AddFieldDefaultsNamesAndHighLengthByte) {
    TDBF_Fields f;
    AddField(f, "N1", 'N', 0, 5, false);
    AddField(f, "C1", 'C', 0, 3, false);
    AddField(f, "X1", 'X', 0, 3, false);
    AddField(f, "F1", 'F', 0, 9, false);
    AddField(f, "F2", 'F', 20, 9, false);      // F keeps its decimals as N does
    AddField(f, "C2", 'C', 300, 0, false);     // 300 = 0x12C
    AddField(f, "ABCDEFGHIJKL", 'C', 5, 0, false);
    EXPECT_EQ(f.Items[0].Length, 11);
    EXPECT_EQ(f.Items[0].Decimals, 1);
    EXPECT_EQ(f.Items[1].Length, 10);
    EXPECT_EQ(f.Items[2].Length, 0);
    EXPECT_EQ(f.Items[3].Length, 15);
    EXPECT_EQ(f.Items[3].Decimals, 4);
    EXPECT_EQ(f.Items[4].Decimals, 9);
    EXPECT_EQ(f.Items[5].Length, 0x2C);
    EXPECT_EQ(f.Items[5].Decimals, 0x01);
    // The offsets accumulate the full lengths, so the last field starts at
    // 1+11+10+0+15+20+300=357.
    EXPECT_EQ(f.Items[6].Offset, 1 + 11 + 10 + 0 + 15 + 20 + 300);
    EXPECT_EQ(f.Items[6].Name, "ABCDEFGHIJ");
    // The full length of each field; N and F keep their decimals apart.
    std::vector<uint16_t> lengths;
    for (const TDBF_Field& i : f.Items) lengths.push_back(FieldLength(i));
    EXPECT_EQ(lengths, (std::vector<uint16_t>{11, 10, 0, 15, 20, 300, 5}));
    EXPECT_EQ(RecordLengthOf(f, false), 1u + 11 + 10 + 0 + 15 + 20 + 300 + 5);
}

// Standard: SUM starts at 301 and P at 311, giving a record of 1+300+10+260=571. Compact: SUM is 6
// bytes, P starts at 307 and takes 261 bytes, giving 568.
TEST(Fields, LongTextFieldsInBothFormats) {
    for (bool compact : {false, true}) {
        TDBF_Fields f = MakeFields({{"LONG", 'C', 300, 0}, {"SUM", 'N', 10, 2}, {"P", 'P', 260, 0}}, compact);
        EXPECT_EQ(f.Items[1].Offset, 301) << compact;
        EXPECT_EQ(f.Items[2].Offset, compact ? 307 : 311) << compact;
        EXPECT_EQ(FieldWidth(f.Items[2], compact), compact ? 261 : 260) << compact;
        EXPECT_EQ(RecordLengthOf(f, compact), compact ? 568u : 571u) << compact;
        // The descriptor carries the high byte; read back, the field is as long.
        TDBF_Fields back;
        // Reading the descriptor back must rebuild the 300 from its low and high bytes in both
        // formats.
        AddFieldFromDescriptor(back, MakeDescriptor(f.Items[0]), compact);
        EXPECT_EQ(FieldLength(back.Items[0]), 300) << compact;
        EXPECT_EQ(FieldWidth(back.Items[0], compact), 300) << compact;
    }
}

// The 256th AddField returns false and leaves both Count and Items at 255.
TEST(Fields, ListHoldsAtMost255Fields) {
    TDBF_Fields f;
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(AddField(f, "F" + std::to_string(i), 'C', 1, 0, false));
    EXPECT_FALSE(AddField(f, "ONE_MORE", 'C', 1, 0, false));
    EXPECT_EQ(f.Count, 255);
    EXPECT_EQ(f.Items.size(), 255u);
}

// Name lookups ignore case for Latin letters only, so the lower-case 1251 name does not match.
// Indexes past the end yield an empty definition with type 0, or an empty name.
TEST(Fields, Lookups) {
    // "Имя" in 1251 and its lower-case "имя"
    TDBF_Fields f = MakeFields({{"NAME", 'C', 10, 0}, {"Имя"_cp1251.data(), 'C', 5, 0}});
    EXPECT_EQ(FindFieldIndex(f.Items, "name"), 0);
    EXPECT_EQ(FindFieldIndex(f.Items, std::string("Имя"_cp1251)), 1);
    EXPECT_EQ(FindFieldIndex(f.Items, std::string("имя"_cp1251)), NoField);  // Latin letters only
    EXPECT_EQ(FindFieldIndex(f.Items, "NONE"), NoField);
    EXPECT_EQ(GetFieldDef(f, 1).Length, 5);
    EXPECT_EQ(GetFieldDef(f, 2).Type, 0);
    EXPECT_EQ(GetFieldDef(f, 2).Name, "");
    EXPECT_EQ(FieldNameAt(f, 0), "NAME");
    EXPECT_EQ(FieldNameAt(f, 9), "");
    ClearFields(f);
    EXPECT_EQ(f.Count, 0);
    EXPECT_TRUE(f.Items.empty());
}

// A descriptor is 32 bytes: an 11-byte zero-padded name, the type, four spaces, the length and
// decimals bytes, 13 spaces and a newline.
TEST(Fields, DescriptorRoundTrip) {
    TDBF_Fields f = MakeFields({{"ABCDEFGHIJ", 'N', 10, 2}});
    TDBF_Descriptor d = MakeDescriptor(f.Items[0]);
    EXPECT_EQ(std::string(d.begin(), d.end()),
              "ABCDEFGHIJ" + Bytes({0}) + "N    " + Bytes({10, 2}) + std::string(13, ' ') + "\n");
    TDBF_Fields back;
    AddFieldFromDescriptor(back, d, false);
    EXPECT_EQ(back.Items[0].Name, "ABCDEFGHIJ");
    EXPECT_EQ(back.Items[0].Type, 'N');
    EXPECT_EQ(back.Items[0].Length, 10);
    EXPECT_EQ(back.Items[0].Decimals, 2);
    // An 11-byte name without a zero is cut to 10.
    d[10] = 'K';
    AddFieldFromDescriptor(back, d, true);
    EXPECT_EQ(back.Items[1].Name, "ABCDEFGHIJ");
    EXPECT_EQ(back.Items[1].Size, 6);
}

// Header bytes 1–3 hold today's date as year modulo 100, month and day.
std::string TodayBytes() {
    int y, m, d;
    platform::DecodeDate(platform::Today(), y, m, d);
    return Bytes({y % 100, m, d});
}

// The header length is 32+3*32+1=129, counting the 0x0D terminator after the descriptors, and the
// record length is 39. The record count is 0 and no .dbt is made, since there is no memo field.
TEST(CreateBase, HeaderAndDescriptorBytesExact) {
    TempFolder t;
    CreateBase(t / "t", MakeFields({{"NAME", 'C', 20, 0}, {"SUM", 'N', 10, 2}, {"DAY", 'D', 8, 0}}), false);
    std::string expected = Bytes({0x03}) + TodayBytes() + Bytes({0, 0, 0, 0, 129, 0, 39, 0}) +
                           std::string(19, '\0') + "\n";
    expected += "NAME" + std::string(7, '\0') + "C    " + Bytes({20, 0}) + std::string(13, ' ') + "\n";
    expected += "SUM" + std::string(8, '\0') + "N    " + Bytes({10, 2}) + std::string(13, ' ') + "\n";
    expected += "DAY" + std::string(8, '\0') + "D    " + Bytes({8, 0}) + std::string(13, ' ') + "\n";
    expected += Bytes({0x0D, 0x1A}) + std::string(30, '\0');
    EXPECT_EQ(Slurp(t / "t.dbf"), expected);
    EXPECT_FALSE(fs::exists(t / "t.dbt"));
}

// The standard memo table gets version 0x83, a header of 32+2*32+1=97 bytes, a 31-byte record and
// a single zero 512-byte memo block.
TEST(CreateBase, MemoTablesInBothFormats) {
    TempFolder t;
    CreateBase(t / "s", MakeFields({{"NAME", 'C', 20, 0}, {"MEMO", 'M', 0, 0}}), false);
    std::string s = Slurp(t / "s.dbf");
    ASSERT_EQ(s.size(), 128u);
    EXPECT_EQ(uint8_t(s[0]), 0x83);
    EXPECT_EQ(s.substr(8, 4), Bytes({97, 0, 31, 0}));
    EXPECT_EQ(Slurp(t / "s.dbt"), std::string(512, '\0'));

    // The compact list is sized by CreateBase itself.
    CreateBase(t / "c", MakeFields({{"NAME", 'C', 20, 0}, {"SUM", 'N', 10, 2}, {"MEMO", 'M', 0, 0}}), true);
    std::string c = Slurp(t / "c.dbf");
    EXPECT_EQ(uint8_t(c[0]), 0xFF);
    EXPECT_EQ(c.substr(8, 4), Bytes({129, 0, 31, 0}));
    EXPECT_EQ(Slurp(t / "c.dbt"), std::string(512, '\0'));

    TDBF_Data d;
    ASSERT_TRUE(d.Open(t / "c", "r", okOnce, true, true));
    EXPECT_TRUE(d.IsCompact());
    EXPECT_TRUE(d.HasMemoFile());
    EXPECT_EQ(d.GetFields().Items[2].Offset, 27);
}

// Only versions 0x7F and 0xFF open as compact tables; 0x03, 0x83 and 0x30 open as standard ones.
TEST(CreateBase, VersionBytesDecideTheFormat) {
    TempFolder t;
    CreateBase(t / "v", MakeFields({{"A", 'C', 4, 0}}), false);
    std::string base = Slurp(t / "v.dbf");
    struct Case {
        uint8_t version;
        bool compact;
    } cases[] = {{0x03, false}, {0x83, false}, {0x30, false}, {0x7F, true}, {0xFF, true}};
    for (const Case& c : cases) {
        base[0] = static_cast<char>(c.version);
        Spit(t / "v.dbf", base);
        TDBF_Data d;
        ASSERT_TRUE(d.Open(t / "v", "r", okOnce, true, true));
        EXPECT_EQ(d.IsCompact(), c.compact) << int(c.version);
    }
}

// Two fields give 1+40000+40000 bytes, which exceeds the 16-bit record length, so the call throws
// and creates no file. Reducing the second field to 25534 gives exactly 65535, stored as FF FF.
TEST(CreateBase, RecordsBeyondTheHeaderLengthFieldAreRefused) {
    TempFolder t;
    EXPECT_THROW(CreateBase(t / "w", MakeFields({{"A", 'C', 40000, 0}, {"B", 'C', 40000, 0}}), false), EInOutError);
    EXPECT_FALSE(fs::exists(t / "w.dbf"));
    CreateBase(t / "w", MakeFields({{"A", 'C', 40000, 0}, {"B", 'C', 25534, 0}}), false);
    EXPECT_EQ(Slurp(t / "w.dbf").substr(10, 2), Bytes({0xFF, 0xFF}));
}
