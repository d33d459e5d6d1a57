/*
 * Checks that the field exists before reading it, returns non-text values as read, and trims only
 * string values.
 */
#include "frontends/common/trimmed_field.h"

#include "platform/locale/trim_text.h"

platform::Variant GetFieldByNameTrimmed(TDBF_Data& Table, const std::string& Name) {
    if (Table.FieldIndex(Name) == NoField) return platform::Variant::FromString("");
    platform::Variant v = Table.GetFieldByName(Name);
    if (v.Kind() != platform::VarKind::String) return v;
    return platform::Variant::FromString(platform::Trim(v.StringValue()));
}
