/*
 * Converts between a table's field list and a script Array in the text form the header describes.
 * FieldsToArray builds one text per field from its type letter, length and decimals. ArrayToFields
 * walks the Array's items in order, splits each text at its first and last comma, and rebuilds the
 * fields through AddField with upper-cased names.
 */
#include "libs/dbf_objects/field_array.h"

#include <charconv>
#include <string>

#include "engine/values/array_type.h"
#include "engine/values/literals.h"
#include "platform/locale/case_tables.h"

namespace {

// The decimal number TEXT holds, FALLBACK when it holds none.
int64_t NumberOr(const std::string& text, int64_t fallback) {
    int64_t n = 0;
    const char* e = text.data() + text.size();
    // Succeeds only when from_chars consumes the whole text: "12" gives 12, while "12x", "" or a
    // number too large for int64_t gives FALLBACK.
    auto [p, ec] = std::from_chars(text.data(), e, n);
    return ec == std::errc() && p == e && !text.empty() ? n : fallback;
}

}  // namespace

_VAR_* FieldsToArray(const TDBF_Fields& Fields) {
    VarPtr result(NewArrayVar());
    GrafVarArray* items = ArrayItems(result.get());
    for (const TDBF_Field& f : Fields.Items) {
        std::string text(1, f.Type);
        if (f.Type == 'C' || f.Type == 'N') {
            text += ',' + std::to_string(FieldLength(f));
            if (HasDecimals(f.Type) && f.Decimals != 0) text += ',' + std::to_string(f.Decimals);
        }
        items->Add(f.Name, NewStrVar(text));
    }
    return result.release();
}

TDBF_Fields ArrayToFields(_VAR_* Array) {
    TDBF_Fields fields;
    ClearFields(fields);
    GrafVarArray* items = ArrayItems(Array);
    if (!items) return fields;
    TGraf* node = items->Head;
    for (int32_t i = 0; i < items->Count && node; ++i, node = node->Next) {
        const std::string text = static_cast<_VAR_*>(node->Value)->AsStr();
        if (text.empty()) continue;
        const char type = text[0];
        const size_t first = text.find(',');
        const size_t last = text.rfind(',');
        int64_t length = 0;
        int64_t decimals = 0;
        // One comma: "C,20" gives length 20. Two: "N,10,2" gives length 10 and decimals 2. None:
        // "D" keeps both at 0. A missing or unreadable length becomes 1, so "C," or "C,x" gives
        // length 1.
        if (first != std::string::npos && first == last) {
            length = NumberOr(text.substr(first + 1), 1);
        } else if (first != std::string::npos) {
            length = NumberOr(text.substr(first + 1, last - first - 1), 1);
            decimals = NumberOr(text.substr(last + 1), 0);
        }
        // Only N and F keep decimals; the others take a two-byte length.
        const uint16_t len = HasDecimals(type) ? static_cast<uint8_t>(length) : static_cast<uint16_t>(length);
        AddField(fields, platform::UpperLatin(node->Name.str()), type, len, static_cast<uint8_t>(decimals), false);
    }
    return fields;
}
