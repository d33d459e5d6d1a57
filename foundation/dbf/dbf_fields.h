// The field list of a dBase table and the byte layout of its descriptors.
// Two formats: the standard one stores every field as text in its Length
// bytes; the compact one (version byte 7F) stores fields in binary in the
// Size bytes their declared length needs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One field of a table.
struct TDBF_Field {
    std::string Name;   // at most 10 characters, as stored (not upper-cased)
    char Type = 0;      // type letter, case-sensitive ('d' and 'D' differ)
    uint16_t Offset = 0;  // position in the record; the deletion mark is at 0
    uint16_t Size = 0;    // width in a compact record; 0 in a standard list
    uint8_t Length = 0;   // low byte of the field length
    uint8_t Decimals = 0;  // decimals of N and F, high byte of the length otherwise
};

struct TDBF_Fields {
    std::vector<TDBF_Field> Items;
    uint8_t Count = 0;
};

constexpr uint8_t MaxFields = 255;
constexpr uint8_t NoField = 255;  // "no such field" of the index lookups

using TDBF_Descriptor = std::array<uint8_t, 32>;

void ClearFields(TDBF_Fields& Fields);

// Appends a field (the name cut to 10 characters, type unchecked). A
// length of 0 takes the type's default length. For every type but N and F the
// 16-bit length fills Length and Decimals and the given decimals are
// ignored. False, with the list unchanged, when the list already holds 255
// fields.
bool AddField(TDBF_Fields& Fields, const std::string& Name, char Type, uint16_t Length,
              uint8_t Decimals, bool Compact);
bool AddFieldFromDescriptor(TDBF_Fields& Fields, const TDBF_Descriptor& Descriptor, bool Compact);

// Size and Offset of the last field, or of every field, by the compact rule.
void ComputeFieldSize(TDBF_Fields& Fields);
void ComputeFieldSizes(TDBF_Fields& Fields);

// A copy of the field at Index; an all-zero item beyond the last field.
TDBF_Field GetFieldDef(const TDBF_Fields& Fields, uint8_t Index);
// Latin letters compared without case; NoField when absent.
uint8_t FindFieldIndex(const std::vector<TDBF_Field>& Items, const std::string& Name);
std::string FieldNameAt(const TDBF_Fields& Fields, uint8_t Index);

// Whether the descriptor's decimals byte holds decimals (N and F) rather
// than the high byte of the field length (every other type, so that text
// fields can be longer than 255).
bool HasDecimals(char Type);
// The declared length of a field: Length for N and F, Length + 256 x
// Decimals for every other type.
uint16_t FieldLength(const TDBF_Field& Field);
// The width of a field in a record of the given format.
uint16_t FieldWidth(const TDBF_Field& Field, bool Compact);
// The compact width of a type for the descriptor's length and decimals bytes.
uint16_t CompactWidth(char Type, uint8_t Length, uint8_t Decimals);
// 1 (the deletion mark) plus the widths of all fields.
uint32_t RecordLengthOf(const TDBF_Fields& Fields, bool Compact);

// The 32-byte descriptor written for a field of a new table.
TDBF_Descriptor MakeDescriptor(const TDBF_Field& Field);
