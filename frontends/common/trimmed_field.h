// The front-ends read every field of their directory trimmed.
#pragma once

#include <string>

#include "foundation/dbf/dbf_data.h"

// GetFieldByName, with a text value's blanks and control characters
// removed at both ends; other values unchanged; the empty text for a name
// that is no field.
platform::Variant GetFieldByNameTrimmed(TDBF_Data& Table, const std::string& Name);
