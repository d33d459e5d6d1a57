// The Ids of the workbook part's relationships, made distinct. A damaged
// package may give two relationships one Id; written back as read, the
// file would still be damaged, and a reader could take one relationship
// for the other.
#pragma once

#include "platform/xlsx/workbook_model.h"

namespace platform::xlsx {

// Gives each relationship of BOOK's workbook part an Id of its own. The
// sheets, the formats and the strings keep theirs (in that order of
// precedence); a kept relationship whose Id one of them, or a kept one
// before it, already has gets a fresh Id. A reference of the workbook part
// (an external link's, a pivot cache's) to an Id that a sheet, the formats
// or the strings hold cannot mean them: it moves to the first kept
// relationship that gave that Id up.
void SeparateRelationshipIds(BookModel& book);

}  // namespace platform::xlsx
