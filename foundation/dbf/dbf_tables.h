// Whole-table operations on tables named by their base name (the path
// without extension): Base + ".dbf" the table, Base + ".dbt" its memo file,
// Base + ".log" its journal, which is appended to only when it exists.
// The tables an operation reads or writes are waited for while another
// process holds them; one that this process holds fails the open at once
// (TDBF_Data::Open).
//
// The operations that rewrite a table build the new files beside the old
// ones and replace them only once they are complete, through a swap that a
// killed run leaves for the next open to end (dbf_swap.h); on failure the
// original stays as it was and the error (EInOutError) goes to the caller.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/dbf/dbf_fields.h"

// Whether Base can name a table: the system's name of a path stops at a
// NUL byte, so a path holding one would name another file.
bool IsTableName(const std::string& Base);
// The path as a message shows it, a NUL byte as "\0".
std::string ShownPath(const std::string& Path);

// Creates the table (emptying files of the same names); starts its journal
// with " Create New Base" when the journal exists or DBFLogFlag is set. The
// header's language-driver byte is LanguageDriver. Raises EInOutError when
// a file cannot be made.
void CreateBase(const std::string& Base, TDBF_Fields Fields, bool Compact, uint8_t LanguageDriver = 0);
// Renames the table, memo and journal files that exist; true when every
// rename that was tried succeeded.
bool RenameBase(const std::string& Old, const std::string& New);
// Deletes the table and memo files; the journal stays.
bool DeleteBase(const std::string& Base);
// Appends every record of Source, deleted ones included, to Target,
// matching fields by name. Raises EInOutError when Source has records and
// Target does not open.
void CopyRecords(const std::string& Source, const std::string& Target);
// Restructures the table to a new field list (always standard format),
// keeping the values of the fields whose names remain.
void ReField(const std::string& Base, const TDBF_Fields& Fields);
// The table's field list; empty when it does not open.
TDBF_Fields ReadFieldDefs(const std::string& Base);
// Rewrites the memo file without unused blocks; the bytes saved.
int32_t MemoPack(const std::string& Base);
// Removes the records marked deleted; their number.
uint32_t RecPack(const std::string& Base);
