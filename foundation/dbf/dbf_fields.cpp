/*
 * Builds and measures a table's field list. AddField and AddFieldFromDescriptor both go through
 * Append, which caps the list at 255 items, keeps Count equal to the item count and places each
 * new field after the one before it. A standard list places fields by their declared length and
 * leaves Size at 0. A compact list first gives each field the Size that CompactWidth derives from
 * its type and length bytes. RecordLengthOf, the lookups and MakeDescriptor read the list these
 * calls leave.
 */
#include "foundation/dbf/dbf_fields.h"

#include <algorithm>
#include "platform/locale/case_tables.h"

namespace {

struct DefaultLength {
    uint8_t length;
    uint8_t decimals;
};

// Used by AddField only when the given length is 0; a type letter not listed gets length 0 and
// decimals 0.
DefaultLength DefaultOf(char type) {
    switch (type) {
        case 'C': return {10, 0};
        case 'N': return {11, 1};
        case 'F': return {15, 4};
        case 'L': return {1, 0};
        case 'D': return {8, 0};
        case 'M': return {10, 0};
        case 'B': return {10, 0};
        case 'I': return {10, 0};
        case 'P': return {10, 0};
        case 'T': return {4, 0};
        case 'd': return {8, 0};
        default: return {0, 0};
    }
}

// Byte count of a compact float by declared length, choosing a format EncodeFloat knows: 4 bytes
// below 8, 6 below 12, 8 below 16, else 10; an N field of length 10 with 2 decimals thus takes 6
// bytes.
uint8_t FloatWidth(uint8_t length) {
    if (length < 8) return 4;
    if (length < 12) return 6;
    if (length < 16) return 8;
    return 10;
}

uint8_t IntegerWidth(uint16_t length) {
    if (length < 3) return 1;
    if (length < 5) return 2;
    if (length < 8) return 3;
    if (length < 10) return 4;
    if (length < 13) return 5;
    if (length < 15) return 6;
    if (length < 17) return 7;
    return 8;
}

// Offset of the last field from the one before it.
void PlaceLast(TDBF_Fields& f, bool compact) {
    size_t n = f.Items.size();
    TDBF_Field& last = f.Items[n - 1];
    if (n == 1) {
        last.Offset = 1;
    } else {
        const TDBF_Field& prev = f.Items[n - 2];
        last.Offset = static_cast<uint16_t>(prev.Offset + FieldWidth(prev, compact));
    }
}

bool Append(TDBF_Fields& f, TDBF_Field field, bool compact) {
    // Refused before the push, so a full list stays unchanged and Count, a byte, never passes 255.
    if (f.Items.size() >= MaxFields) return false;
    f.Items.push_back(std::move(field));
    f.Count = static_cast<uint8_t>(f.Items.size());
    // A compact field needs its Size before PlaceLast can use it; a standard field is placed by
    // its declared length.
    if (compact)
        ComputeFieldSize(f);
    else
        PlaceLast(f, false);
    return true;
}

uint16_t DeclaredLength(char type, uint8_t length, uint8_t decimals) {
    // For types other than N and F the decimals byte is the length's high byte: a C field of
    // length 300 is kept as Length 44, Decimals 1, and 44 | 1 << 8 gives 300 back.
    return HasDecimals(type) ? length : static_cast<uint16_t>(length | decimals << 8);
}

}  // namespace

bool HasDecimals(char type) { return type == 'N' || type == 'F'; }

uint16_t FieldLength(const TDBF_Field& field) { return DeclaredLength(field.Type, field.Length, field.Decimals); }

uint16_t CompactWidth(char type, uint8_t length, uint8_t decimals) {
    const uint16_t full = DeclaredLength(type, length, decimals);
    switch (type) {
        case 'N': return decimals > 0 ? FloatWidth(length) : IntegerWidth(length);
        case 'F': return FloatWidth(length);
        case 'L': return 1;
        case 'D':
        case 'M':
        case 'B':
        case 'T': return 4;
        case 'I': return IntegerWidth(full);
        // One byte more than the declared length, capped so the width still fits 16 bits.
        case 'P': return static_cast<uint16_t>(std::min<int>(full + 1, 0xFFFF));
        case 'd': return 8;
        default: return full;
    }
}

uint16_t FieldWidth(const TDBF_Field& field, bool compact) { return compact ? field.Size : FieldLength(field); }

uint32_t RecordLengthOf(const TDBF_Fields& fields, bool compact) {
    // Starts at 1 for the deletion mark; the 32-bit sum also holds records wider than 65535 bytes.
    uint32_t n = 1;
    for (const TDBF_Field& f : fields.Items) n += FieldWidth(f, compact);
    return n;
}

void ClearFields(TDBF_Fields& fields) {
    fields.Items.clear();
    fields.Count = 0;
}

bool AddField(TDBF_Fields& fields, const std::string& name, char type, uint16_t length,
              uint8_t decimals, bool compact) {
    TDBF_Field f;
    f.Name = name.substr(0, 10);
    f.Type = type;
    if (length != 0) {
        f.Length = static_cast<uint8_t>(length & 0xFF);
        f.Decimals = HasDecimals(type) ? decimals : static_cast<uint8_t>(length >> 8);
    } else {
        DefaultLength d = DefaultOf(type);
        f.Length = d.length;
        f.Decimals = d.decimals;
    }
    return Append(fields, std::move(f), compact);
}

bool AddFieldFromDescriptor(TDBF_Fields& fields, const TDBF_Descriptor& d, bool compact) {
    TDBF_Field f;
    size_t len = 0;
    while (len < 11 && d[len] != 0) ++len;
    // The name ends at the first zero byte within the first 11 and is cut to 10 characters.
    f.Name.assign(reinterpret_cast<const char*>(d.data()), std::min<size_t>(len, 10));
    f.Type = static_cast<char>(d[11]);
    f.Length = d[16];
    f.Decimals = d[17];
    return Append(fields, std::move(f), compact);
}

void ComputeFieldSize(TDBF_Fields& fields) {
    if (fields.Items.empty()) return;
    TDBF_Field& last = fields.Items.back();
    last.Size = CompactWidth(last.Type, last.Length, last.Decimals);
    PlaceLast(fields, true);
}

void ComputeFieldSizes(TDBF_Fields& fields) {
    for (size_t i = 0; i < fields.Items.size(); ++i) {
        TDBF_Field& f = fields.Items[i];
        f.Size = CompactWidth(f.Type, f.Length, f.Decimals);
        f.Offset = i == 0 ? 1 : static_cast<uint16_t>(fields.Items[i - 1].Offset + fields.Items[i - 1].Size);
    }
}

TDBF_Field GetFieldDef(const TDBF_Fields& fields, uint8_t index) {
    if (index >= fields.Items.size()) return TDBF_Field{};
    return fields.Items[index];
}

uint8_t FindFieldIndex(const std::vector<TDBF_Field>& items, const std::string& name) {
    std::string want = platform::UpperLatin(name);
    // The scan stops at 255 items, so a match is at most 254 and never equals NoField.
    for (size_t i = 0; i < items.size() && i < MaxFields; ++i)
        if (platform::UpperLatin(items[i].Name) == want) return static_cast<uint8_t>(i);
    return NoField;
}

std::string FieldNameAt(const TDBF_Fields& fields, uint8_t index) {
    return index < fields.Items.size() ? fields.Items[index].Name : std::string();
}

TDBF_Descriptor MakeDescriptor(const TDBF_Field& field) {
    TDBF_Descriptor d{};
    // Byte 10 stays 0 after a name of at most 10 characters, which is where
    // AddFieldFromDescriptor's name scan stops.
    for (size_t i = 0; i < field.Name.size() && i < 10; ++i) d[i] = static_cast<uint8_t>(field.Name[i]);
    d[11] = static_cast<uint8_t>(field.Type);
    for (int i = 12; i <= 15; ++i) d[i] = 0x20;
    d[16] = field.Length;
    d[17] = field.Decimals;
    for (int i = 18; i <= 30; ++i) d[i] = 0x20;
    d[31] = 0x0A;
    return d;
}
