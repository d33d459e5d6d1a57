#include "libs/views/table_value.h"

#include <string_view>

#include "libs/views/base_db.h"

// A slice of a table value, read or assigned, is the work of a new view
// over a copy of the value (the copy shares what the value wraps).
_VAR_* varBaseDB::Slice(_VAR_* From, _VAR_* To) {
    VarPtr view(NewViewOf(Current));
    view->Slice(From, To);
    return view.release();
}

void varBaseDB::SetSlice(_VAR_* From, _VAR_* To, _VAR_* V) {
    VarPtr view(NewViewOf(Current));
    view->SetSlice(From, To, V);
}

_VAR_* varBaseDB::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    const std::string_view n(Name);
    if (!IsSet && n == "Low") return FirstRow();
    if (!IsSet && n == "High") return LastRow();
    return _Object_::Member(Name, V, IsSet);
}

bool varBaseDB::HasMember(const std::string& Name) {
    const std::string_view n(Name);
    return n == "Low" || n == "High" || _Object_::HasMember(Name);
}

_VAR_* varBaseDB::Element() { return Current; }
