/*
 * Builds script values from raw inputs and processes string literal text. The New*Var constructors
 * make temporaries bound to the built-in types, writing the bits directly for the engine's own
 * String and Bool types and through the type's slots otherwise. SetAutoTyped uses ClassifyLiteral
 * to pick Int, Float, Bool or String for a text and then stores the text through that type's
 * SetStr. UnescapeString walks a literal once, handing "#{...}" code and "%" directives to the
 * process-wide hooks defined here.
 */
#include "engine/values/literals.h"

#include <limits>
#include <typeinfo>

#include "engine/values/bool_type.h"
#include "engine/values/name_tables.h"
#include "engine/values/string_type.h"
#include "platform/locale/case_tables.h"

EmbeddedCodeHookFn EmbeddedCodeHook;
FormatHookFn FormatHook;
GrafVarArray* FormatArgs = nullptr;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

_VAR_* NewTyped(BuiltinType Kind) { return new _VAR_(RequireBuiltinType(Kind), true); }

// A decimal integer with an optional sign, the whole text; false otherwise.
bool ReadDecimal(const std::string& s, int64_t& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return false;
        // Accepts magnitudes up to the int32 maximum, 2147483647; a digit that would pass it makes
        // the whole text fail instead of overflowing.
        if (v > (std::numeric_limits<int32_t>::max() - (s[i] - '0')) / 10) return false;
        v = v * 10 + (s[i] - '0');
    }
    out = negative ? -v : v;
    return true;
}

// The low byte of a decimal number, so "300" gives 44; text that is not a decimal number gives 0.
uint8_t ByteNumber(const std::string& s) {
    int64_t v = 0;
    return ReadDecimal(s, v) ? static_cast<uint8_t>(v & 0xFF) : 0;
}

// The text between "%" and its type letter (0 when the text ended first).
FormatDirective ParseFormatDirective(std::string Text, char Letter, int64_t& Counter) {
    FormatDirective f;
    const std::size_t colon = Text.find(':');
    // An "n:" prefix sets the running argument counter to n, so the next directive without one
    // continues from n + 1: "%3:i %i" names arguments 3 and 4. An unreadable prefix leaves the
    // counter alone but is still removed.
    if (colon != std::string::npos) {
        int64_t n = 0;
        if (ReadDecimal(Text.substr(0, colon), n)) Counter = n;
        Text.erase(0, colon + 1);
    } else {
        ++Counter;
    }
    f.ArgNo = static_cast<uint16_t>(Counter);
    if (!Text.empty() && Text[0] == '-') {
        f.LeftAlign = true;
        Text.erase(0, 1);
    }
    const std::size_t dot = Text.find('.');
    // Example: "2:-8.3" with letter f gives ArgNo 2, LeftAlign, Width 8, Precision 3 and Kind 2.
    if (dot != std::string::npos) {
        f.Width = ByteNumber(Text.substr(0, dot));
        f.Precision = ByteNumber(Text.substr(dot + 1));
    } else {
        f.Width = ByteNumber(Text);
    }
    switch (Letter) {
        case 'i': f.Kind = 1; break;
        case 'f': f.Kind = 2; break;
        case 'b': f.Kind = 3; break;
        case 's': f.Kind = 4; break;
        default: f.Kind = 0; break;
    }
    return f;
}

bool IsTypeLetter(char c) { return c == 'i' || c == 'f' || c == 's' || c == 'b'; }

}  // namespace

// ---- constructors ----

_VAR_* NewNilVar() { return NewTyped(BuiltinType::Nil); }

_VAR_* NewStrVar(std::string_view Text) {
    VarPtr v(NewTyped(BuiltinType::String));
    // The direct write applies only to the exact _String_ type with its storage made; any other
    // String type object goes through SetStr.
    if (v->Data && typeid(*v->ValueType) == typeid(_String_)) {
        // What the text slot does, without making the new value current.
        static_cast<std::string*>(v->Data)->assign(Text);
        v->MarkChanged();
    } else {
        v->SetStr(std::string(Text));
    }
    return v.release();
}

_VAR_* NewIntVar(int64_t I) {
    VarPtr v(NewTyped(BuiltinType::Int));
    v->SetInt(I);
    return v.release();
}

_VAR_* NewFloatVar(double X) {
    VarPtr v(NewTyped(BuiltinType::Float));
    v->SetFloat(X);
    return v.release();
}

_VAR_* NewBoolVar(bool B) {
    VarPtr v(NewTyped(BuiltinType::Bool));
    // The engine's own boolean type keeps a bool: written directly, as its
    // SetBool slot does, since comparisons make one at nearly every step.
    const _Type_& type = *v->ValueType;
    if (typeid(type) == typeid(_Bool_)) {
        v->BoolBits = B;
        v->MarkChanged();
    } else {
        v->SetBool(B);
    }
    return v.release();
}

_VAR_* NewVarFromText(const std::string& Text, bool Words) {
    VarPtr v(NewNilVar());
    v->SetAutoTyped(Text, Words);
    return v.release();
}

_VAR_* NewVarFromVariant(const platform::Variant& V) {
    using platform::VarKind;
    if (V.Kind() == VarKind::String) return NewStrVar(V.StringValue());
    if (V.IsFloat()) return NewFloatVar(V.AsDouble());
    if (V.Kind() == VarKind::Bool) return NewBoolVar(V.BoolValue());
    if (V.IsInteger()) return NewIntVar(V.IntValue());
    // Checked after every kind that has a value of its own: an empty object reference becomes Nil,
    // a non-empty one falls through to a Variant value.
    if (V.IsEmpty() || V.IsNull() || (V.Kind() == VarKind::Object && !V.ObjectValue()))
        return NewNilVar();
    VarPtr v(NewTyped(BuiltinType::Variant));
    v->SetVariant(V);
    return v.release();
}

// ---- typing by look ----

int ClassifyLiteral(const std::string& Text, bool Lower, bool Words) {
    if (Text.empty()) return kLiteralEmpty;
    const std::string t = Lower ? platform::LowerLatin(Text) : Text;
    if (t == "false" || t == "true") return kLiteralBool;
    if (Words && (t == "no" || t == "yes" || t == "off" || t == "on" || t == "f" || t == "t"))
        return kLiteralBool;
    // r is the class so far and only grows: 1 after a leading sign or a digit, 2 after a dot, a
    // sign after e, or an e following a digit or dot, 4 after any other e. "1e-5" goes 1, 2, 2, 2
    // and is a float; "e5" starts at 4 and stays text; "1.2.3" is text at its second dot.
    int r = 0;
    bool dot = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '+' || c == '-') {
            if (i == 0) {
                if (r == 0) r = 1;
            } else if (t[i - 1] == 'E' || t[i - 1] == 'e') {
                if (r < 2) r = 2;
            } else {
                // A sign anywhere but first or right after an e makes the whole text plain text,
                // so "1-2" is text.
                return kLiteralText;
            }
        } else if (IsDigit(c)) {
            if (r == 0) r = 1;
        } else if (c == '.') {
            if (dot) return kLiteralText;
            if (r < 2) r = 2;
            dot = true;
        } else if (c == 'E' || c == 'e') {
            if (r < 3 && i > 0 && (IsDigit(t[i - 1]) || t[i - 1] == '.'))
                r = 2;
            else
                r = 4;
        } else {
            return kLiteralText;
        }
    }
    return r;
}

_VAR_* _VAR_::SetAutoTyped(const std::string& Text, bool Words) {
    _Type_* stringType = RequireBuiltinType(BuiltinType::String);
    std::string text = Text;
    // An empty argument on a String value retypes the value's own text, so a String holding "42"
    // becomes the Int 42.
    if (text.empty() && ValueType == stringType) text = AsStr();
    _Type_* target = stringType;
    if (!text.empty()) {
        // The text is lowered before classifying, so "TRUE" counts as boolean, but SetStr still
        // receives the text as written.
        switch (ClassifyLiteral(platform::LowerLatin(text), false, Words)) {
            case kLiteralInt: target = RequireBuiltinType(BuiltinType::Int); break;
            case kLiteralFloat: target = RequireBuiltinType(BuiltinType::Float); break;
            case kLiteralBool: target = RequireBuiltinType(BuiltinType::Bool); break;
            default:
                // Only texts that stay String lose matching outer quotes: 'ab' stores ab, while
                // 'ab" keeps both quote characters.
                if (text.size() >= 2 && IsQuote(text.front()) && text.front() == text.back())
                    text = text.substr(1, text.size() - 2);
                break;
        }
    }
    // The old storage is cleared before the type changes, then the new type's storage is made and
    // filled while this value is current.
    Clear();
    ValueType = target;
    CurrentGuard g(this);
    target->InitData();
    target->SetStr(text);
    return this;
}

// ---- string literals ----

_VAR_* _VAR_::Unescape() {
    _Type_* t = ValueType;
    CurrentGuard g(this, true);
    // The text is read and written back through the value's own type slots, with this value
    // current for both calls.
    const std::string text = UnescapeString(t->AsStr());
    t->SetStr(text);
    return this;
}

std::string UnescapeString(const std::string& Text) {
    if (Text.empty() || Text == "\"\"" || Text == "''") return std::string();
    std::string s = Text;
    // A lone quote character matches itself front and back and becomes empty text.
    if (IsQuote(s.front()) && s.front() == s.back())
        s = s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
    std::string out;
    // The argument counter starts at 0 for each text, so the first unnumbered directive is
    // argument 1.
    int64_t counter = 0;
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = s[i];
        if (c == '\\') {
            if (i + 1 >= n) break;  // a trailing backslash ends the text
            const char e = s[i + 1];
            i += 2;
            if (IsDigit(e)) {
                int v = e - '0';
                // Up to three decimal digits in all, kept modulo 256: "\65" gives A and "\300"
                // gives code 44.
                for (int digits = 1; digits < 3 && i < n && IsDigit(s[i]); ++digits, ++i)
                    v = v * 10 + (s[i] - '0');
                out += static_cast<char>(v % 256);
            } else if (e == 'n' || e == 'N') {
                out += '\x0D';  // on purpose: "\n" gives carriage return
            } else if (e == 'r' || e == 'R') {
                out += '\x0A';  // and "\r" line feed
            } else if (e == 't' || e == 'T') {
                out += '\t';
            } else if (e == 'x' || e == 'X') {
                int v = 0;
                // Up to two hex digits; "\x" followed by none gives code 0.
                for (int digits = 0; digits < 2 && i < n && HexDigit(s[i]) >= 0; ++digits, ++i)
                    v = v * 16 + HexDigit(s[i]);
                out += static_cast<char>(v);
            } else {
                // Any other escaped character stands for itself, so a backslash before a backslash
                // or a quote gives that character.
                out += e;
            }
        } else if (c == '#') {
            if (i + 1 < n && s[i + 1] == '{') {
                // Without a closing brace the rest of the text is the code and processing ends
                // after it.
                const std::size_t close = s.find('}', i + 2);
                const std::string code =
                    s.substr(i + 2, close == std::string::npos ? std::string::npos : close - i - 2);
                if (EmbeddedCodeHook) out += EmbeddedCodeHook("String", code);
                i = close == std::string::npos ? n : close + 1;
            } else {
                ++i;  // a lone "#" is dropped
            }
        } else if (c == '%') {
            std::size_t j = i + 1;
            while (j < n && !IsTypeLetter(s[j])) ++j;
            const char letter = j < n ? s[j] : '\0';
            if (FormatHook) {
                const FormatDirective directive = ParseFormatDirective(s.substr(i + 1, j - i - 1), letter, counter);
                out += FormatHook(directive);
            }
            i = j < n ? j + 1 : n;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---- numeric routines ----

int64_t WrapIndex(int64_t Index, int64_t Length, bool PlusOne) {
    const int64_t step = Length + (PlusOne ? 1 : 0);
    // Non-negative indexes, and any index when the step is not positive, come back unchanged.
    if (Index >= 0 || step <= 0) return Index;
    // The same as adding the step until the index is not negative.
    const int64_t r = Index % step;
    // C++ % keeps the dividend's sign, hence the correction: Index -7 with Length 5 gives r = -2
    // and returns 3, the same as adding 5 twice.
    return r < 0 ? r + step : r;
}

int SignificantByteCount(int64_t I) {
    int n = 0;
    for (uint64_t u = static_cast<uint64_t>(I); u != 0; u >>= 8) ++n;
    return n;
}
