/*
 * Implements the script type of format values, each wrapping one layer format object for a cell
 * range. A value's Data is a heap-allocated shared_ptr to a FormatHandle, so copies share the
 * object. Close resets that object and so leaves every copy closed. Member reads go through Read
 * and writes through Write; each maps a long name and a short alias to the format object's getter
 * or setter. Names neither one knows fall through to the generic object type, and border members
 * act on the border chosen by the last Call.
 */
#include "libs/excel_objects/var_excel_format.h"

#include "engine/errors/no_single_value_error.h"
#include "engine/errors/script_error.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "libs/excel/excel_format.h"
#include "libs/excel/excel_values.h"
#include "libs/excel_objects/format_words.h"

namespace {

// Shared by the copies of one value; the object goes with Close.
struct FormatHandle {
    // Empty after Close; IsNull and Format test it.
    std::unique_ptr<TExcelFormat> Object;
};
using FormatRef = std::shared_ptr<FormatHandle>;

FormatRef* RefOf(void* data) { return static_cast<FormatRef*>(data); }

std::unique_ptr<VarExcelFormat> gType;

// A missing value reads as the text "Null" for the word and colour lookups.
std::string TextOf(_VAR_* v) { return v ? v->AsStr() : std::string("Null"); }
// A missing value counts as false.
bool FlagOf(_VAR_* v) { return v && v->AsBool(); }

}  // namespace

VarExcelFormat* VarExcelFormat::Instance() { return gType.get(); }

std::string VarExcelFormat::GetTypeName() { return "Excel>Format"; }

void VarExcelFormat::SetCallName() {
    CallObjectName = "Excel>Format";
    CallMethodName.clear();
}

void* VarExcelFormat::NewData() { return nullptr; }

void VarExcelFormat::FreeData(void*& Data) {
    delete RefOf(Data);
    Data = nullptr;
}

void VarExcelFormat::CopyData(void* Source, void*& Destination) {
    Destination = Source ? new FormatRef(*RefOf(Source)) : nullptr;
}

bool VarExcelFormat::IsNull() {
    FormatRef* ref = RefOf(Current->Data);
    // Null without storage, with an empty shared pointer, or after Close.
    return !ref || !*ref || !(*ref)->Object;
}

std::string VarExcelFormat::AsStr() { return IsNull() ? GetTypeName() + "(closed)" : GetTypeName(); }

TExcelFormat& VarExcelFormat::Format() {
    if (IsNull()) RaiseScriptError("Excel>Format: format closed");
    return *(*RefOf(Current->Data))->Object;
}

_VAR_* VarExcelFormat::Call(GrafVarArray* Args) {
    _VAR_* x = Current;
    TExcelFormat& f = Format();
    VarPtr word(Args ? Args->Get(int64_t{0}) : NewNilVar());
    // An unknown edge word gives no code and leaves the chosen border as it was; the value itself
    // is returned either way.
    if (auto code = EdgeCode(word->AsStr())) f.SelectBorder(*code);
    return x;
}

_VAR_* VarExcelFormat::Read(const std::string& n) {
    // Format runs first, so on a closed value every member read raises, even for a name the base
    // type would answer.
    TExcelFormat& f = Format();
    if (n == "Value") return NewVarFromVariant(f.GetValue());
    if (n == "Bold" || n == "B") return NewBoolVar(f.GetBold());
    if (n == "Italic" || n == "I") return NewBoolVar(f.GetItalic());
    if (n == "Strike" || n == "S") return NewBoolVar(f.GetStrikethrough());
    if (n == "BgColor" || n == "BG") return NewIntVar(f.GetInteriorColor());
    if (n == "FontName" || n == "Familly") return NewStrVar(f.GetFontName());
    if (n == "FontSize" || n == "Size") return NewIntVar(f.GetFontSize());
    if (n == "FontColor" || n == "Color") return NewIntVar(f.GetFontColor());
    // Layer codes come back as words through the format word tables, the same kind of text a write
    // takes.
    if (n == "BorderStyle" || n == "Line") return NewStrVar(LineStyleName(f.GetLineStyle()));
    if (n == "BorderColor" || n == "LineColor") return NewIntVar(f.GetBorderColor());
    if (n == "BorderWeight" || n == "Weight") return NewStrVar(WeightName(f.GetWeight()));
    if (n == "Align") return NewStrVar(AlignName(f.GetHorizontalAlignment()));
    if (n == "VAlign") return NewStrVar(VAlignName(f.GetVerticalAlignment()));
    if (n == "UnderLine" || n == "U") return NewStrVar(UnderlineName(f.GetUnderline()));
    // Clear returns the value itself rather than a new one.
    if (n == "Clear") {
        f.ClearBorder();
        return Current;
    }
    if (n == "Close") {
        (*RefOf(Current->Data))->Object.reset();
        return NewNilVar();
    }
    // Unknown names return nullptr so Member can try the base type.
    return nullptr;
}

bool VarExcelFormat::Write(const std::string& n, _VAR_* v) {
    // Format runs first, so assigning any name, known or not, raises on a closed value.
    TExcelFormat& f = Format();
    if (n == "Value")
        f.SetValue(v ? v->AsVariant() : platform::Variant::Null());
    else if (n == "Bold" || n == "B")
        f.SetBold(FlagOf(v));
    else if (n == "Italic" || n == "I")
        f.SetItalic(FlagOf(v));
    else if (n == "Strike" || n == "S")
        f.SetStrikethrough(FlagOf(v));
    else if (n == "BgColor" || n == "BG")
        f.SetInteriorColor(ColourIndex(TextOf(v)));
    else if (n == "FontName" || n == "Familly")
        f.SetFontName(TextOf(v));
    else if (n == "FontSize" || n == "Size")
        f.SetFontSize(static_cast<int32_t>(v ? v->AsInt() : 0));
    else if (n == "FontColor" || n == "Color")
        f.SetFontColor(ColourIndex(TextOf(v)));
    else if (n == "Merge")
        f.SetMerge(FlagOf(v));
    else if (n == "BorderStyle" || n == "Line")
        f.SetLineStyle(LineStyleCode(TextOf(v)));
    else if (n == "BorderColor" || n == "LineColor")
        f.SetBorderColor(ColourIndex(TextOf(v)));
    else if (n == "BorderWeight" || n == "Weight")
        f.SetWeight(WeightCode(TextOf(v)));
    else if (n == "Align")
        f.SetHorizontalAlignment(AlignCode(TextOf(v)));
    else if (n == "VAlign")
        f.SetVerticalAlignment(VAlignCode(TextOf(v)));
    else if (n == "UnderLine" || n == "U")
        f.SetUnderline(UnderlineCode(TextOf(v)));
    else
        return false;
    return true;
}

_VAR_* VarExcelFormat::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    if (IsSet) {
        // Write returns false for an unknown name so the base type can take it.
        if (Write(Name, V)) return NewNilVar();
        return _Object_::Member(Name, V, IsSet);
    }
    try {
        // A NullValueError raised here is rethrown as NoSingleValueError with the same text.
        if (_VAR_* r = Read(Name)) return r;
    } catch (const NullValueError& e) {
        // A setting the range's cells do not share: reading it fails, while
        // assigning it sets it on every cell.
        throw NoSingleValueError(e.what());
    }
    return _Object_::Member(Name, V, IsSet);
}

bool VarExcelFormat::HasMember(const std::string& Name) {
    static const char* const kNames[] = {
        "Value",  "Bold",        "B",         "Italic",       "I",      "Strike", "S",
        "BgColor", "BG",         "FontName",  "Familly",      "FontSize", "Size", "FontColor",
        "Color",  "Merge",       "BorderStyle", "Line",       "BorderColor", "LineColor",
        "BorderWeight", "Weight", "Align",    "VAlign",       "UnderLine", "U",   "Clear",
        "Close"};
    for (const char* n : kNames)
        if (Name == n) return true;
    return _Object_::HasMember(Name);
}

_VAR_* NewExcelFormatVar(std::unique_ptr<TExcelFormat> Format) {
    auto* v = new _VAR_(VarExcelFormat::Instance(), true);
    auto handle = std::make_shared<FormatHandle>();
    handle->Object = std::move(Format);
    v->Data = new FormatRef(std::move(handle));
    return v;
}

void VarExcelFormatStartup() {
    // Repeated start-ups keep the existing type object.
    if (!gType) gType = std::make_unique<VarExcelFormat>();
}

void VarExcelFormatShutdown() { gType.reset(); }
