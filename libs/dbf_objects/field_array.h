// A table's field list as a script Array: one item per field in field
// order, key the field name, value a text of the type letter, then for C
// and N fields "," and the length, then for an N field with decimals ","
// and the decimals: "C,20", "N,10,2", "D". Text fields keep lengths above
// 255 ("C,300").
#pragma once

#include "engine/values/var.h"
#include "foundation/dbf/dbf_fields.h"

// A new temporary Array of the fields.
_VAR_* FieldsToArray(const TDBF_Fields& Fields);
// The field list an Array describes (standard format). Keys become the
// names upper-cased; an item with an empty text has no type and is left
// out. Lengths of N and F fields and all decimals are one byte each.
TDBF_Fields ArrayToFields(_VAR_* Array);
