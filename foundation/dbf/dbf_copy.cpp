// Copying values between two open tables, as the whole-table operations
// do: the code pages of the two, and memos as memos of the target.
#include <cstring>

#include "foundation/dbf/dbf_bytes.h"
#include "foundation/dbf/dbf_data.h"
#include "platform/locale/trim_text.h"

// Maps the header's language driver byte to a code page: 0x26 and 0x65 give 866, 0xC9 gives 1251,
// and any other byte gives 0, meaning unknown.
uint16_t TDBF_Data::CodePage() const {
    switch (Header[LanguageDriverOffset]) {
        case 0x26:
        case 0x65: return 866;
        case 0xC9: return 1251;
        default: return 0;
    }
}

uint8_t StrTypeFor(uint16_t CodePage) { return CodePage == 866 ? 1 : 0; }

// A target with an unknown code page is treated as 866. Conversion happens only when the source's
// page is known and differs. For example, source 1251 and target 0 give a target of 866, so
// Source.StrType becomes 0 and Target.StrType becomes 1.
void PrepareCopy(TDBF_Data& Source, TDBF_Data& Target) {
    const uint16_t from = Source.CodePage();
    const uint16_t to = Target.CodePage() ? Target.CodePage() : 866;
    const bool convert = from != 0 && from != to;
    Source.StrType = convert ? StrTypeFor(from) : 0;
    Target.StrType = convert ? StrTypeFor(to) : 0;
}

bool TDBF_Data::IsMemoField(const TDBF_Field& f) const { return f.Type == 'M' || (Compact && f.Type == 'B'); }

// Returns false when the field runs past the buffer. In compact tables a memo is present when its
// first 4 bytes are nonzero; otherwise when the text before any NUL is not blank after trimming.
bool TDBF_Data::HoldsMemo(const TDBF_Field& f) const {
    if (size_t(f.Offset) + FieldWidth(f, Compact) > Buffer.size()) return false;
    const uint8_t* at = &Buffer[f.Offset];
    if (Compact) return f.Size >= 4 && Get32(at) != 0;
    std::string text(reinterpret_cast<const char*>(at), FieldLength(f));
    text = text.substr(0, text.find('\0'));
    return !platform::Trim(text).empty();
}

void TDBF_Data::CopyFieldFrom(TDBF_Data& Source, uint8_t From, const std::string& To) {
    if (!Writable || Buffer.empty() || From >= Source.Fields.Count) return;
    const uint8_t i = LookupField(To);
    if (i == NoField) return;
    const TDBF_Field& field = Fields.Items[i];
    const TDBF_Field& from = Source.Fields.Items[From];
    // The target's memo reference is cleared first, with zeros in compact tables and blanks
    // otherwise, before the new value is set.
    if (IsMemoField(field) && size_t(field.Offset) + FieldWidth(field, Compact) <= Buffer.size())
        std::memset(&Buffer[field.Offset], Compact ? 0 : ' ', FieldWidth(field, Compact));
    // A source memo field that holds no memo is copied as empty text instead of being read.
    const bool noMemo = Source.IsMemoField(from) && !Source.HoldsMemo(from);
    SetFieldValue(noMemo ? platform::Variant::FromString("") : Source.GetFieldByIndex(From), field);
}
