/*
 * Implements the String value type: each text lives as a std::string in a pooled block hung on the
 * value's Data, made on first access. Most operators edit the value in place and return it; an Int
 * operand picks a position or count form, with positions normalised so negatives count from the
 * end, and any other operand is read as text for a search or removal form. A few text forms hand
 * the value an Int or Bool result instead. A character cursor supports stepping, members give
 * case, trimming and file-path pieces, and calling a String value unescapes its text with the
 * call's arguments behind a scoped format hook.
 */
#include "engine/values/string_type.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/columns/excel_columns.h"
#include "engine/errors/script_error.h"
#include "engine/values/float_type.h"
#include "engine/values/int_type.h"
#include "engine/values/name_tables.h"
#include "engine/values/scalar_math.h"
#include "foundation/ring/block_pool.h"
#include "foundation/text/text_utils.h"
#include "platform/files/os_path.h"
#include "platform/locale/case_tables.h"
#include "platform/locale/number_text.h"
#include "platform/locale/trim_text.h"

namespace {

// The storage of a text: a std::string in a pooled block.
using TextPool = BlockPool<sizeof(std::string)>;

// Constructs the text in place in a block taken from the pool; FreeData must destroy it and give
// the block back rather than delete it.
std::string* NewText(std::string text = std::string()) { return new (TextPool::Take()) std::string(std::move(text)); }

std::string& TextOf(_VAR_* v) {
    // Data may be null on a fresh or freed value; an empty text is made on demand, so every method
    // can treat Data as a string.
    if (!v->Data) v->Data = NewText();
    return *static_cast<std::string*>(v->Data);
}

// Operand kinds are judged by the dynamic type of the value's type object, so a null operand or
// one without a type is none of the three.
bool IsIntOperand(const _VAR_* v) {
    return v && v->ValueType && dynamic_cast<_Int_*>(v->ValueType) != nullptr;
}

bool IsFloatOperand(const _VAR_* v) {
    return v && v->ValueType && dynamic_cast<_Float_*>(v->ValueType) != nullptr;
}

bool IsTextOperand(const _VAR_* v) {
    return v && v->ValueType && dynamic_cast<_String_*>(v->ValueType) != nullptr;
}

// A missing operand reads as empty text or 0 rather than failing.
std::string OperandText(_VAR_* v) { return v ? v->AsStr() : std::string(); }

int64_t OperandInt(_VAR_* v) { return v ? v->AsInt() : 0; }

// The low 32 bits of the operand's integer as a position in a text of
// length L: negative positions count from the end, -1 being L and -(L + 1)
// being 0, and so on around again.
int64_t NormalisedPosition(_VAR_* v, std::size_t L) {
    // Only the low 32 bits count: an operand of 2^32 + 3 acts as position 3.
    const int64_t p = static_cast<int32_t>(static_cast<uint32_t>(OperandInt(v)));
    return WrapIndex(p, static_cast<int64_t>(L), true);
}

// 1-based start of the first occurrence; 0 when absent or Sub is empty.
int64_t FirstPos(const std::string& Sub, const std::string& S) {
    // An empty needle gives 0, not the 1 that std::string::find would suggest by matching at the
    // start.
    if (Sub.empty()) return 0;
    const std::size_t at = S.find(Sub);
    return at == std::string::npos ? 0 : static_cast<int64_t>(at) + 1;
}

int64_t LastPosOf(const std::string& Sub, const std::string& S) {
    return Sub.empty() ? 0 : LastPos(Sub, S);
}

// Removes the first (or every, left to right) occurrence of T, with or
// without regard to letter case. An empty T changes nothing.
std::string RemoveText(const std::string& S, const std::string& T, bool All, bool IgnoreCase) {
    if (T.empty()) return S;
    // Offsets found in the upper-cased copies are used to cut S itself, so the result keeps its
    // own case: removing "AB" from "xabyab" with All and IgnoreCase gives "xy".
    const std::string hay = IgnoreCase ? platform::Upper1251(S) : S;
    const std::string needle = IgnoreCase ? platform::Upper1251(T) : T;
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = hay.find(needle, from);
        if (at == std::string::npos) break;
        out.append(S, from, at - from);
        from = at + T.size();
        if (!All) break;
    }
    out.append(S, from, std::string::npos);
    return out;
}

std::string ReplaceAll(const std::string& S, const std::string& From, const std::string& To) {
    if (From.empty()) return S;
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = S.find(From, from);
        if (at == std::string::npos) break;
        // The limit is checked before each append, so an oversized result is refused before it is
        // built: "aa" with From "a" and To "bbb" checks 3, then 6.
        CheckTextLength(static_cast<uint64_t>(out.size()) + (at - from) + To.size());
        out.append(S, from, at - from);
        out += To;
        from = at + From.size();
    }
    out.append(S, from, std::string::npos);
    return out;
}

// A count of repetitions or blanks: the operand modulo 65536.
uint16_t CountOf(_VAR_* v) { return static_cast<uint16_t>(static_cast<uint64_t>(OperandInt(v)) & 0xFFFF); }

std::string Repeat(const std::string& S, uint16_t Count) {
    // The product is checked in 64 bits before repeating; with Count at most 65535 it cannot
    // overflow.
    CheckTextLength(static_cast<uint64_t>(S.size()) * Count);
    return RepeatString(S, Count);
}

std::string Blanks(uint16_t Count) { return std::string(Count, ' '); }

// Both "\" and ":" end a directory part, so "C:name" splits after the colon.
std::size_t LastSeparator(const std::string& S) { return S.find_last_of("\\:"); }

std::string ExtractFilePath(const std::string& S) {
    const std::size_t sep = LastSeparator(S);
    // The path keeps its trailing separator: "C:\a\b.txt" gives "C:\a\".
    return sep == std::string::npos ? std::string() : S.substr(0, sep + 1);
}

std::string ExtractFileName(const std::string& S) {
    const std::size_t sep = LastSeparator(S);
    return sep == std::string::npos ? S : S.substr(sep + 1);
}

std::string ExtractFileExt(const std::string& S) {
    const std::size_t sep = LastSeparator(S);
    const std::size_t dot = S.rfind('.');
    // A dot before the last separator belongs to a directory: "a.b\c" has no extension, while
    // "x.tar.gz" gives ".gz".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string();
    return S.substr(dot);
}

std::string ExtractFileDrive(const std::string& S) {
    // A drive letter form gives its two characters: "C:\x" gives "C:".
    if (S.size() >= 2 && S[1] == ':') return S.substr(0, 2);
    if (S.size() >= 2 && S[0] == '\\' && S[1] == '\\') {
        // "\\server\share": up to the "\" that ends the share.
        const std::size_t server = S.find('\\', 2);
        // Without a later separator the whole text is the drive: "\\srv\share\dir" gives
        // "\\srv\share", and "\\srv\share" gives itself.
        if (server == std::string::npos) return S;
        const std::size_t share = S.find('\\', server + 1);
        return share == std::string::npos ? S : S.substr(0, share);
    }
    return std::string();
}

std::string ExtractFileDir(const std::string& S) {
    std::string path = ExtractFilePath(S);
    const std::size_t n = path.size();
    // One trailing "\" is dropped unless it follows ":" or another "\": "C:\a\b.txt" gives "C:\a",
    // while "C:\b.txt" keeps "C:\".
    if (n >= 2 && path[n - 1] == '\\' && path[n - 2] != ':' && path[n - 2] != '\\') path.pop_back();
    return path;
}

bool PathExists(const std::string& S) {
    // The error_code overload makes a path that cannot be checked answer false instead of
    // throwing.
    if (S.empty()) return false;
    std::error_code ec;
    return std::filesystem::exists(platform::OsPath(S), ec);
}

// Restores the format hook and argument table of an outer Format call.
class FormatScope {
public:
    // Saves the outer hook and table before installing this call's, so nested String calls each
    // see their own arguments and the outer ones come back when the scope ends.
    explicit FormatScope(GrafVarArray* Args) : hook_(FormatHook), args_(FormatArgs) {
        FormatArgs = Args;
        FormatHook = &_String_::FormatArgument;
    }
    ~FormatScope() {
        FormatHook = std::move(hook_);
        FormatArgs = args_;
    }
    // Not copyable: a copy would restore the saved state a second time.
    FormatScope(const FormatScope&) = delete;
    FormatScope& operator=(const FormatScope&) = delete;

private:
    FormatHookFn hook_;
    GrafVarArray* args_;
};

// Must list every name Member answers on reads, since HasMember consults only this table before
// the base type.
const char* const kMemberNames[] = {"Upper",           "Lower",          "Trim",
                                    "Value",           "Low",            "High",
                                    "ExCol",           "ExtractFileExt", "ExtractFilePath",
                                    "ExtractFileDrive", "ExtractFileName", "ExtractFileDir",
                                    "Exists"};

}  // namespace

std::string SwapCase1251(std::string S) {
    for (char& ch : S) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes 65–90 and 192–223 move up by 32, bytes 97–122 and 224–255 move down by 32, and all
        // other bytes stay, so applying it twice gives the text back.
        if ((c >= 65 && c <= 90) || (c >= 192 && c <= 223))
            ch = static_cast<char>(c + 32);
        else if ((c >= 97 && c <= 122) || c >= 224)
            ch = static_cast<char>(c - 32);
    }
    return S;
}

// ---- type object ----

_String_::_String_() { AddMethod("Split", &MethodOf<_String_, &_String_::Split>); }

// The shared type object registered for BuiltinType::String.
_String_* _String_::Instance() {
    return static_cast<_String_*>(BuiltinTypeObject(BuiltinType::String));
}

const char* _String_::DumpTag() const { return "Str"; }
std::string _String_::GetTypeName() { return "String"; }

void _String_::SetCallName() {
    // A Function value made during a string call builds its type name from these: no object name
    // and "String.Format".
    CallObjectName.clear();
    CallMethodName = "String.Format";
}

// ---- storage and conversions ----

void* _String_::NewData() { return NewText(); }

// The text is destroyed in place and its block returned to the pool; Data is cleared so a second
// free does nothing.
void _String_::FreeData(void*& Data) {
    if (auto* text = static_cast<std::string*>(Data)) {
        text->~basic_string();
        TextPool::Give(text);
    }
    Data = nullptr;
}

void _String_::CopyData(void* Source, void*& Destination) {
    // Copying onto itself does nothing; a null source copies as empty text, and an existing
    // destination string is reused instead of taking a new block.
    if (Source == Destination && Source) return;
    std::string text = Source ? *static_cast<std::string*>(Source) : std::string();
    if (Destination)
        *static_cast<std::string*>(Destination) = std::move(text);
    else
        Destination = NewText(std::move(text));
}

void _String_::ConvertFrom(_Type_* OldType) {
    const std::string text = OldType->AsStr();  // the old type's Current is the value
    // The base conversion runs after the text is read and before it is stored through this type.
    _Type_::ConvertFrom(OldType);
    SetStr(text);
}

std::string _String_::AsStr() { return TextOf(Current); }
void _String_::SetStr(const std::string& Text) { TextOf(Current) = Text; }
// Any non-empty text is true, even "0" or "False".
bool _String_::AsBool() { return !TextOf(Current).empty(); }

// Read as a 32-bit integer text, 0 when it does not parse or is out of range: "$FFFFFFFF" gives
// -1, "3000000000" gives 0.
int64_t _String_::AsInt() { return ReadIntegerText(TextOf(Current), 32).value_or(0); }

// Text that TextToFloat cannot read gives 0.0.
double _String_::AsFloat() { return platform::TextToFloat(TextOf(Current)).value_or(0.0); }

platform::Variant _String_::AsVariant() { return platform::Variant::FromString(TextOf(Current)); }

void _String_::SetBool(bool B) {
    // Setting false empties the text; setting true leaves it as it is.
    if (!B) TextOf(Current).clear();
}

void _String_::SetInt(int64_t I) { TextOf(Current) = std::to_string(I); }
void _String_::SetFloat(double X) { TextOf(Current) = platform::FloatToText(X); }

bool _String_::IsNull() {
    const std::string& s = TextOf(Current);
    // A single NUL byte also counts as null, the same text Index and Element give for a position
    // past the end.
    return s.empty() || (s.size() == 1 && s[0] == '\0');
}

bool _String_::IsEmpty() {
    const std::string& s = TextOf(Current);
    // Only blank and control bytes, so an empty text is empty too.
    return std::all_of(s.begin(), s.end(), platform::IsBlankOrControl);
}

int32_t _String_::Size() {
    // Capped at INT32_MAX so a huge text cannot wrap to a negative size.
    return static_cast<int32_t>(std::min<std::size_t>(TextOf(Current).size(), INT32_MAX));
}

// ---- indexing ----

_VAR_* _String_::Index(_VAR_* Key) {
    // A text key gives the Int 1-based position of its first occurrence, 0 if absent; otherwise
    // position 0 gives the length and 1..L the byte there: "abc"[2] is "b", "abc"[0] is 3,
    // "abc"[-1] is "c".
    _VAR_* x = Current;
    if (IsTextOperand(Key)) {
        const std::string k = Key->AsStr();
        return NewIntVar(FirstPos(k, TextOf(x)));
    }
    const std::size_t L = TextOf(x).size();
    const int64_t p = NormalisedPosition(Key, L);
    if (p == 0) return NewIntVar(static_cast<int64_t>(L));
    if (p <= static_cast<int64_t>(L)) return NewStrVar(std::string(1, TextOf(x)[p - 1]));
    // Past the end gives a one-byte NUL text, which IsNull treats as null.
    return NewStrVar(std::string(1, '\0'));
}

void _String_::SetIndex(_VAR_* Key, _VAR_* V) {
    _VAR_* x = Current;
    // A text key replaces every occurrence of it with V's text: "a-b-c"["-"] = "+" gives "a+b+c".
    if (IsTextOperand(Key)) {
        const std::string k = Key->AsStr();
        const std::string t = OperandText(V);
        std::string& s = TextOf(x);
        s = ReplaceAll(s, k, t);
        return;
    }
    const int64_t p = NormalisedPosition(Key, TextOf(x).size());
    // An Int V writes its low byte at positions 1..L, appends it past the end, and at position 0
    // sets the length: "abc"[0] = 5 pads to "abc  ", while 0 or less empties the text.
    if (IsIntOperand(V)) {
        const int64_t n = V->AsInt();
        const char c = static_cast<char>(static_cast<uint64_t>(n) & 0xFF);
        std::string& s = TextOf(x);
        const auto L = static_cast<int64_t>(s.size());
        if (p == 0) {
            // The new length is V's low 32 bits read as signed.
            const int32_t len = static_cast<int32_t>(static_cast<uint32_t>(n));
            if (len <= 0) {
                s.clear();
            } else {
                CheckTextLength(static_cast<uint64_t>(len));
                try {
                    s.resize(static_cast<std::size_t>(len), ' ');
                } catch (const std::bad_alloc&) {
                    RaiseScriptError("Not enough memory for a text of " + std::to_string(len) +
                                     " characters");
                }
            }
        } else if (p <= L) {
            s[p - 1] = c;
        } else {
            s += c;
        }
        return;
    }
    // Any other V is text: at 0 it goes in front, inside the text a single byte overwrites
    // position p while a longer or empty text is inserted before it, and past the end it is
    // appended.
    const std::string t = OperandText(V);
    std::string& s = TextOf(x);
    const auto L = static_cast<int64_t>(s.size());
    // The limit is checked on the longest outcome, even when a single byte only overwrites.
    CheckTextLength(static_cast<uint64_t>(L) + t.size());
    if (p == 0)
        s.insert(0, t);
    else if (p <= L) {
        if (t.size() == 1)
            s[p - 1] = t[0];
        else
            s.insert(static_cast<std::size_t>(p - 1), t);
    } else {
        s += t;
    }
}

namespace {

// The bounds of a slice of X: a text bound by search (the lower one at its
// first occurrence, the upper one at its last), any other by position; the
// exclusive form lowers the upper bound by one and the flag is cleared.
void SliceBounds(_VAR_* x, _VAR_* From, _VAR_* To, int64_t& A, int64_t& B) {
    const std::size_t L = TextOf(x).size();
    if (IsTextOperand(From))
        A = FirstPos(From->AsStr(), TextOf(x));
    else
        A = NormalisedPosition(From, L);
    if (IsTextOperand(To))
        B = LastPosOf(To->AsStr(), TextOf(x));
    else
        B = NormalisedPosition(To, L);
    // Lowering B gives the exclusive form: bounds 2 and 4 of "Hello" yield "el" instead of "ell".
    if (x->ExclusiveRange) --B;
    // The flag serves one slice; clearing it keeps it from affecting the next slice of the same
    // value.
    x->ExclusiveRange = false;
}

}  // namespace

_VAR_* _String_::Slice(_VAR_* From, _VAR_* To) {
    _VAR_* x = Current;
    int64_t a = 0, b = 0;
    SliceBounds(x, From, To, a, b);
    const std::string& s = TextOf(x);
    const auto L = static_cast<int64_t>(s.size());
    // Any bound outside 1..L, or B below A, gives an empty text rather than an error;
    // "Hello"[2..4] gives "ell".
    if (a <= 0 || b <= 0 || a > L || b > L || b < a) return NewStrVar(std::string());
    return NewStrVar(s.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1)));
}

void _String_::SetSlice(_VAR_* From, _VAR_* To, _VAR_* V) {
    _VAR_* x = Current;
    int64_t a = 0, b = 0;
    SliceBounds(x, From, To, a, b);
    const std::string t = OperandText(V);
    std::string& s = TextOf(x);
    const auto L = static_cast<int64_t>(s.size());
    // Bytes a..b are replaced by V's text, bounds clamped into the text rather than refused:
    // "Hello"[2..4] = "EE" gives "HEEo", and with both bounds 0 the text goes in front.
    const int64_t frontLen = std::clamp<int64_t>(a - 1, 0, L);
    const int64_t restFrom = std::clamp<int64_t>(b, 0, L);
    CheckTextLength(static_cast<uint64_t>(frontLen) + t.size() + static_cast<uint64_t>(L - restFrom));
    s = s.substr(0, static_cast<std::size_t>(frontLen)) + t +
        s.substr(static_cast<std::size_t>(restFrom));
}

// ---- operators ----

_VAR_* _String_::Add(_VAR_* Other) {
    _VAR_* x = Current;
    const std::string t = OperandText(Other);
    // The limit is checked before the text grows; Add keeps the value a String.
    CheckTextLength(static_cast<uint64_t>(TextOf(x).size()) + t.size());
    TextOf(x) += t;
    return x;
}

_VAR_* _String_::Sub(_VAR_* Other) {
    _VAR_* x = Current;
    // Minus an Int deletes the byte at that position, "abc" - 2 giving "ac", and an out-of-range
    // position changes nothing; minus text removes its first occurrence, case counting.
    if (IsIntOperand(Other)) {
        std::string& s = TextOf(x);
        const int64_t p = NormalisedPosition(Other, s.size());
        if (p >= 1 && p <= static_cast<int64_t>(s.size())) s.erase(static_cast<std::size_t>(p - 1), 1);
        return x;
    }
    const std::string t = OperandText(Other);
    TextOf(x) = RemoveText(TextOf(x), t, false, false);
    return x;
}

_VAR_* _String_::Divide(_VAR_* Other) {
    _VAR_* x = Current;
    // Divided by an Int drops the first p bytes, "abcdef" / 2 giving "cdef"; divided by text
    // removes every occurrence, letter case ignored.
    if (IsIntOperand(Other)) {
        std::string& s = TextOf(x);
        const int64_t p = NormalisedPosition(Other, s.size());
        s.erase(0, static_cast<std::size_t>(std::min<int64_t>(p, static_cast<int64_t>(s.size()))));
        return x;
    }
    const std::string t = OperandText(Other);
    TextOf(x) = RemoveText(TextOf(x), t, true, true);
    return x;
}

_VAR_* _String_::IntDiv(_VAR_* Other) {
    _VAR_* x = Current;
    // Integer division by an Int keeps all but the last p bytes, "abcdef" div 2 giving "abcd"; by
    // text it removes every occurrence, case counting.
    if (IsIntOperand(Other)) {
        std::string& s = TextOf(x);
        const auto L = static_cast<int64_t>(s.size());
        const int64_t p = std::min<int64_t>(NormalisedPosition(Other, s.size()), L);
        s.erase(static_cast<std::size_t>(L - p));
        return x;
    }
    const std::string t = OperandText(Other);
    TextOf(x) = RemoveText(TextOf(x), t, true, false);
    return x;
}

_VAR_* _String_::Mod(_VAR_* Other) {
    _VAR_* x = Current;
    // Modulo an Int keeps the first p bytes, "abcdef" mod 2 giving "ab"; modulo text removes the
    // first occurrence, case ignored.
    if (IsIntOperand(Other)) {
        std::string& s = TextOf(x);
        const int64_t p = NormalisedPosition(Other, s.size());
        if (p < static_cast<int64_t>(s.size())) s.erase(static_cast<std::size_t>(p));
        return x;
    }
    const std::string t = OperandText(Other);
    TextOf(x) = RemoveText(TextOf(x), t, false, true);
    return x;
}

_VAR_* _String_::Mul(_VAR_* Other) {
    _VAR_* x = Current;
    // Times an Int repeats the text its count modulo 65536 times, so times 0 or 65536 empties it.
    if (IsIntOperand(Other)) {
        const uint16_t n = CountOf(Other);
        TextOf(x) = Repeat(TextOf(x), n);
        return x;
    }
    const std::string t = OperandText(Other);
    // Times text hands SetIntValue the first position of that text in this one, 0 if absent.
    return x->SetIntValue(FirstPos(t, TextOf(x)));
}

_VAR_* _String_::Shl(_VAR_* Other) {
    _VAR_* x = Current;
    // Shifting left by an Int puts that many blanks, modulo 65536, in front; Shr appends them
    // instead.
    if (IsIntOperand(Other)) {
        const uint16_t n = CountOf(Other);
        CheckTextLength(static_cast<uint64_t>(TextOf(x).size()) + n);
        TextOf(x).insert(0, Blanks(n));
        return x;
    }
    const std::string t = OperandText(Other);
    // By text, as Mul with text: the first position.
    return x->SetIntValue(FirstPos(t, TextOf(x)));
}

_VAR_* _String_::Shr(_VAR_* Other) {
    _VAR_* x = Current;
    if (IsIntOperand(Other)) {
        const uint16_t n = CountOf(Other);
        CheckTextLength(static_cast<uint64_t>(TextOf(x).size()) + n);
        TextOf(x) += Blanks(n);
        return x;
    }
    const std::string t = OperandText(Other);
    // Shr by text uses the last occurrence instead of the first.
    return x->SetIntValue(LastPosOf(t, TextOf(x)));
}

_VAR_* _String_::BitAnd(_VAR_* Other) {
    _VAR_* x = Current;
    // And with an Int keeps only the last p bytes, "abcdef" & 2 giving "ef"; and with a longer
    // text appends that text's part beyond this length, "ab" & "xyzw" giving "abzw".
    if (IsIntOperand(Other)) {
        std::string& s = TextOf(x);
        const auto L = static_cast<int64_t>(s.size());
        const int64_t p = std::min<int64_t>(NormalisedPosition(Other, s.size()), L);
        s.erase(0, static_cast<std::size_t>(L - p));
        return x;
    }
    const std::string t = OperandText(Other);
    std::string& s = TextOf(x);
    if (t.size() > s.size()) s += t.substr(s.size());
    return x;
}

_VAR_* _String_::BitOr(_VAR_* Other) {
    _VAR_* x = Current;
    if (IsIntOperand(Other)) {
        // Or with an Int tests whether the length equals it, Xor below tests that it differs; or
        // with text keeps the longer text, the current one on a tie.
        const int64_t n = Other->AsInt();
        return x->SetBoolValue(static_cast<int64_t>(TextOf(x).size()) == n);
    }
    const std::string t = OperandText(Other);
    if (t.size() > TextOf(x).size()) TextOf(x) = t;
    return x;
}

_VAR_* _String_::BitXor(_VAR_* Other) {
    _VAR_* x = Current;
    if (IsIntOperand(Other)) {
        const int64_t n = Other->AsInt();
        return x->SetBoolValue(static_cast<int64_t>(TextOf(x).size()) != n);
    }
    const std::string t = OperandText(Other);
    // Xor with text keeps the shorter text, the current one on a tie.
    if (t.size() < TextOf(x).size()) TextOf(x) = t;
    return x;
}

// ---- comparisons ----

bool _String_::IsEqual(_VAR_* Other) {
    _VAR_* x = Current;
    // A null operand is never equal; any other operand is compared by its text, whatever its type.
    if (!Other) return false;
    const std::string t = Other->AsStr();
    return TextOf(x) == t;
}

bool _String_::IsNotEqual(_VAR_* Other) {
    _VAR_* x = Current;
    if (!Other) return true;
    const std::string t = Other->AsStr();
    return TextOf(x) != t;
}

namespace {

// <0, 0 or >0 as x stands to Other: the length against an Int or a Float,
// otherwise the two texts byte by byte, unsigned, a proper prefix smaller.
// NaN compares as unordered (every test false).
struct Order {
    bool unordered = false;
    int sign = 0;
};

Order CompareText(_VAR_* x, _VAR_* Other) {
    const auto L = static_cast<int64_t>(TextOf(x).size());
    if (IsIntOperand(Other)) {
        const int64_t n = Other->AsInt();
        // Against an Int the length is compared: "abc" > 2 is true, "abc" < 3 is false.
        return {false, L < n ? -1 : (L > n ? 1 : 0)};
    }
    if (IsFloatOperand(Other)) {
        const double r = Other->AsFloat();
        const double l = static_cast<double>(L);
        // All three tests false means r is NaN.
        if (!(l < r) && !(l > r) && !(l == r)) return {true, 0};
        return {false, l < r ? -1 : (l > r ? 1 : 0)};
    }
    const std::string t = OperandText(Other);
    const int c = TextOf(x).compare(t);  // char_traits<char> compares as unsigned char
    return {false, c < 0 ? -1 : (c > 0 ? 1 : 0)};
}

}  // namespace

bool _String_::IsGreater(_VAR_* Other) {
    const Order o = CompareText(Current, Other);
    // The unordered check comes first, so NaN gives false even for >= and <=.
    return !o.unordered && o.sign > 0;
}

bool _String_::IsGreaterEq(_VAR_* Other) {
    const Order o = CompareText(Current, Other);
    return !o.unordered && o.sign >= 0;
}

bool _String_::IsLess(_VAR_* Other) {
    const Order o = CompareText(Current, Other);
    return !o.unordered && o.sign < 0;
}

bool _String_::IsLessEq(_VAR_* Other) {
    const Order o = CompareText(Current, Other);
    return !o.unordered && o.sign <= 0;
}

// ---- unary and step operations ----

_VAR_* _String_::Neg() {
    _VAR_* x = Current;
    std::string& s = TextOf(x);
    // Negation reverses the bytes.
    std::reverse(s.begin(), s.end());
    return x;
}

_VAR_* _String_::Not() {
    _VAR_* x = Current;
    // Not swaps letter case through SwapCase1251; BitNot swaps case and then reverses.
    TextOf(x) = SwapCase1251(TextOf(x));
    return x;
}

_VAR_* _String_::BitNot() {
    _VAR_* x = Current;
    std::string& s = TextOf(x);
    s = SwapCase1251(s);
    std::reverse(s.begin(), s.end());
    return x;
}

// The text as a base-256 number, its last byte the lowest digit.
_VAR_* _String_::Inc() {
    _VAR_* x = Current;
    std::string& s = TextOf(x);
    // An empty text stays empty.
    if (s.empty()) return x;
    // The carry runs from the last byte: "a\xFF" becomes "b\0"; when every byte is 255 they all
    // become 0 and a 1 byte is put in front.
    for (std::size_t i = s.size(); i-- > 0;) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c != 255) {
            s[i] = static_cast<char>(c + 1);
            return x;
        }
        s[i] = '\0';
    }
    s.insert(s.begin(), '\x01');
    return x;
}

_VAR_* _String_::Dec() {
    _VAR_* x = Current;
    std::string& s = TextOf(x);
    if (s.empty()) return x;
    // The borrow runs from the last byte: "b\0" becomes "a\xFF"; only an all-zero text loses its
    // first byte, so "\0\0" becomes "\xFF".
    for (std::size_t i = s.size(); i-- > 0;) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c != 0) {
            s[i] = static_cast<char>(c - 1);
            return x;
        }
        s[i] = '\xFF';
    }
    s.erase(0, 1);
    return x;
}

// ---- the string cursor ----

_VAR_* _String_::Position() { return NewIntVar(Cursor); }

void _String_::SetPosition(_VAR_* V) {
    // The cursor is 1-based and takes the operand's low 32 bits; it is not checked here, Element
    // and Eof judge it.
    Cursor = static_cast<int32_t>(static_cast<uint32_t>(OperandInt(V)));
}

_VAR_* _String_::Element() {
    const std::string& s = TextOf(Current);
    // Off the text, Element gives the one-byte NUL text, as Index does.
    if (Cursor < 1 || static_cast<std::size_t>(Cursor) > s.size()) return NewStrVar(std::string(1, '\0'));
    return NewStrVar(std::string(1, s[static_cast<std::size_t>(Cursor) - 1]));
}

bool _String_::Eof() {
    return Cursor < 1 || static_cast<std::size_t>(Cursor) > TextOf(Current).size();
}

void _String_::First() { Cursor = 1; }
// On an empty text Last sets 0, which Eof reports at once.
void _String_::Last() { Cursor = Size(); }
// Stepping wraps through unsigned arithmetic, so Next from INT32_MAX goes to INT32_MIN instead of
// overflowing.
void _String_::Next() { Cursor = static_cast<int32_t>(static_cast<uint32_t>(Cursor) + 1); }
void _String_::Prev() { Cursor = static_cast<int32_t>(static_cast<uint32_t>(Cursor) - 1); }

// ---- members ----

_VAR_* _String_::Member(const std::string& Name, _VAR_* V, bool IsSet) {
    // Assignments to members go to the base type; reads are answered here first and only unknown
    // names fall through.
    if (IsSet) return _Type_::Member(Name, V, IsSet);
    _VAR_* x = Current;
    const std::string& s = TextOf(x);
    if (Name == "Upper") return NewStrVar(platform::Upper1251(s));
    if (Name == "Lower") return NewStrVar(platform::Lower1251(s));
    if (Name == "Trim") return NewStrVar(platform::Trim(s));
    if (Name == "Value") {
        // Value copies the text first, then gives a clone of the value to SetAutoTyped, so the
        // string itself is left unchanged.
        const std::string text = s;
        VarPtr copy(x->Clone());
        copy->SetAutoTyped(text, false);
        return copy.release();
    }
    // Low and High are the index bounds: 1 and the length.
    if (Name == "Low") return NewIntVar(1);
    if (Name == "High") return NewIntVar(static_cast<int64_t>(s.size()));
    if (Name == "ExCol") return NewIntVar(ExcelColNumber(s));
    if (Name == "ExtractFileExt") return NewStrVar(ExtractFileExt(s));
    if (Name == "ExtractFilePath") return NewStrVar(ExtractFilePath(s));
    if (Name == "ExtractFileDrive") return NewStrVar(ExtractFileDrive(s));
    if (Name == "ExtractFileName") return NewStrVar(ExtractFileName(s));
    if (Name == "ExtractFileDir") return NewStrVar(ExtractFileDir(s));
    // Exists asks the file system; an empty text is false.
    if (Name == "Exists") return NewBoolVar(PathExists(s));
    return _Type_::Member(Name, V, IsSet);
}

bool _String_::HasMember(const std::string& Name) {
    for (const char* n : kMemberNames)
        if (Name == n) return true;
    return _Type_::HasMember(Name);
}

// ---- methods and the call ----

_VAR_* _String_::Split(GrafVarArray* Args) {
    // The separator is the first argument's text, empty when no argument is given; the pieces come
    // from SplitString.
    const std::string text = TextOf(Current);
    std::string sep;
    if (Args && Args->Count > 0) {
        VarPtr first(Args->Get(int64_t{0}));
        sep = first->AsStr();
    }
    // The array is held by VarPtr until release hands it to the caller.
    VarPtr result(new _VAR_(RequireBuiltinType(BuiltinType::Array), true));
    for (const std::string& piece : SplitString(text, sep)) {
        VarPtr element(NewStrVar(piece));
        result->Add(element.get());  // the array takes the temporary over
    }
    return result.release();
}

std::string _String_::FormatArgument(const FormatDirective& Directive) {
    // Directive numbers are 1-based while table positions start at 0, so ArgNo 1 reads position 0;
    // without a table the argument is Nil.
    VarPtr arg(FormatArgs ? FormatArgs->Get(static_cast<int64_t>(Directive.ArgNo) - 1) : NewNilVar());
    std::string text;
    // Kind 2 prints the Float through FormatFixed with Directive.Precision, turning its
    // range_error into a script error; Kind 3 prints True or False; any other kind prints the
    // argument's text.
    if (Directive.Kind == 2) {
        const double x = arg->AsFloat();
        try {
            text = FormatFixed(0, Directive.Precision, static_cast<long double>(x));
        } catch (const std::range_error& e) {
            RaiseScriptError(e.what());
        }
    } else if (Directive.Kind == 3) {
        text = arg->AsBool() ? "True" : "False";
    } else {
        text = arg->AsStr();
    }
    // A shorter text is padded with blanks to Width, on the right when LeftAlign: "ab" at width 5
    // gives "   ab"; a longer text is never cut.
    if (text.size() < Directive.Width) {
        const std::string pad(Directive.Width - text.size(), ' ');
        text = Directive.LeftAlign ? text + pad : pad + text;
    }
    return text;
}

_VAR_* _String_::Call(GrafVarArray* Args) {
    _VAR_* target = Current;
    // The scope puts FormatArgument and Args in place for the unescaping below and restores the
    // outer ones when Call returns.
    FormatScope scope(Args);
    // The result is a clone given the unescaped text; the called value keeps its own text.
    VarPtr result(target->Clone());
    const std::string text = UnescapeString(TextOf(target));
    result->SetStr(text);
    return result.release();
}
