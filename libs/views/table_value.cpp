#include "libs/views/table_value.h"

// Slices become views once the view type exists; until then a table value
// keeps the Object defaults for them.
_VAR_* varBaseDB::Slice(_VAR_* From, _VAR_* To) { return _Object_::Slice(From, To); }

void varBaseDB::SetSlice(_VAR_* From, _VAR_* To, _VAR_* V) { _Object_::SetSlice(From, To, V); }

_VAR_* varBaseDB::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    if (!IsSet && Name == "Low") return FirstRow();
    if (!IsSet && Name == "High") return LastRow();
    return _Object_::Member(Name, V, IsSet);
}

bool varBaseDB::HasMember(const std::string& Name) {
    return Name == "Low" || Name == "High" || _Object_::HasMember(Name);
}

_VAR_* varBaseDB::Element() { return Current; }
