#include "frontends/common/trimmed_field.h"

platform::Variant GetFieldByNameTrimmed(TDBF_Data& Table, const std::string& Name) {
    if (Table.FieldIndex(Name) == NoField) return platform::Variant::FromString("");
    platform::Variant v = Table.GetFieldByName(Name);
    if (v.Kind() != platform::VarKind::String) return v;
    const std::string& s = v.StringValue();
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return platform::Variant::FromString(s.substr(b, e - b));
}
