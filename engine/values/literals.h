// Turning raw material into script values: constructors of temporaries,
// variants to values, typing a text by its look, string literal processing
// (quotes, backslash escapes, "#{...}" embedded code, "%" format
// directives), and two small numeric routines of the value types.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/values/var.h"

// ---- constructors of temporaries ----
// Each returns a new temporary _VAR_. The typed ones bind to the
// built-in type object and store through its SetStr / SetInt / SetFloat /
// SetBool slot; they raise std::logic_error while that type is not made.

_VAR_* NewNilVar();
_VAR_* NewStrVar(std::string_view Text);
_VAR_* NewIntVar(int64_t I);
_VAR_* NewFloatVar(double X);
_VAR_* NewBoolVar(bool B);
// A Nil temporary retyped by SetAutoTyped(Text, Words).
_VAR_* NewVarFromText(const std::string& Text, bool Words);
// By kind: text -> String; Single, Double, Currency -> Float; Bool -> Bool;
// other numbers -> Int; Empty, Null, an empty object reference -> Nil;
// anything else (dates, error codes, objects) -> a Variant value.
_VAR_* NewVarFromVariant(const platform::Variant& V);

// ---- literal classes ----

enum LiteralClass : int {
    kLiteralEmpty = 0,
    kLiteralInt = 1,
    kLiteralFloat = 2,
    kLiteralBool = 3,
    kLiteralText = 4,
};

// The class of a literal text by its look. Lower: lower-case (Latin) first.
// Words: also "yes", "no", "on", "off", "t", "f" are boolean words.
int ClassifyLiteral(const std::string& Text, bool Lower, bool Words);

// ---- string literals ----

// One "%" format directive, as handed to the format hook.
struct FormatDirective {
    uint8_t Kind = 0;  // 1 "i", 2 "f", 3 "b", 4 "s", 0 when the text ended first
    bool LeftAlign = false;
    uint16_t ArgNo = 0;  // 1-based argument number
    uint8_t Width = 0;
    uint8_t Precision = 0;
};

// Runs the code of "#{code}" (called with the type name "String").
using EmbeddedCodeHookFn =
    std::function<std::string(const std::string& TypeName, const std::string& Code)>;
// Renders one format directive during a String Format call.
using FormatHookFn = std::function<std::string(const FormatDirective& Directive)>;

// Process-wide; empty / none when not installed. The format hook and the
// format argument table are set only while a String Format call runs, which
// saves and restores them around its own use.
extern EmbeddedCodeHookFn EmbeddedCodeHook;
extern FormatHookFn FormatHook;
extern GrafVarArray* FormatArgs;

// Matching outer quotes removed, backslash escapes ("\n" gives code 13 and
// "\r" code 10), embedded code through the hook, "%" directives through
// the format hook (dropped, type letter included, without it).
std::string UnescapeString(const std::string& Text);

// ---- numeric routines ----

// A negative Index brought into range by adding Length (plus 1 with
// PlusOne) as often as needed: -1 gives Length - 1 (Length with PlusOne).
// When that step is not positive the Index is returned as it is.
int64_t WrapIndex(int64_t Index, int64_t Length, bool PlusOne);

// The bytes of I taken as unsigned, up to its highest non-zero byte: 0 for
// 0, 1 for 1..255, 2 for 256..65535, 8 for every negative number.
int SignificantByteCount(int64_t I);
