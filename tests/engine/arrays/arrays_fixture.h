// Shared pieces of the array, function, object and variant value tests:
// the engine started with its built-in types, a check that every operation
// gave back what it pushed, and a small command language that drives an
// array the way scripts do, so that a table row reads like a script line.
//
// Values:   42  4.5  'text'  word  nil  [1,2,k=v,=x]  @x (the array itself)
// Commands, separated by ";", on the array x (an owned variable):
//   .Name a b      call method Name (fetched as a Function value) with a, b
//   Name           read member Name         Name = v   write member Name
//   [k]  [k] = v   index and index store
//   :[a..b]  :[a...b]  :[a..b] = v          slice and slice store
//   (a,b)          call x itself
//   + v  - v  & v  | v  ^ v                 compound operators on x
//   == v  != v                              comparisons (a new Boolean)
//   := v           x takes v's value
//   neg inc dec first next prev last eof pos elem   pos= v
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/values/array_type.h"
#include "engine/values/engine_startup.h"
#include "engine/values/function_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "engine/values/var.h"
#include "tests/engine/engine_fixture.h"

namespace arrays {

// "TypeName:text" of a value.
inline std::string Described(_VAR_* v) {
    if (!v) return "-";
    return v->TypeName + ":" + v->AsStr();
}

// The dump of an array, the description of anything else.
inline std::string Shown(_VAR_* v) { return IsArrayValue(v) ? v->AsStr() : Described(v); }

// An owned value, freed at the end of the scope.
struct Owned {
    explicit Owned(_VAR_* v) : p(v) { p->TakeOver(); }
    ~Owned() {
        p->FreeOwned();
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    _VAR_* operator->() const { return p; }
    _VAR_* get() const { return p; }
    _VAR_* p;
};

// Splits S at Sep where it is not inside brackets or quotes.
inline std::vector<std::string> SplitTop(const std::string& S, char Sep) {
    std::vector<std::string> out(1);
    int depth = 0;
    bool quoted = false;
    for (char c : S) {
        if (c == '\'') quoted = !quoted;
        if (!quoted && (c == '[' || c == '(')) ++depth;
        if (!quoted && (c == ']' || c == ')')) --depth;
        if (c == Sep && depth == 0 && !quoted) {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

// A new temporary for the token T (X for "@x", which is not a temporary).
inline _VAR_* MakeValue(const std::string& T, _VAR_* X) {
    if (T == "@x") return X;
    if (T == "nil") return NewNilVar();
    if (T.size() >= 2 && T.front() == '[' && T.back() == ']') {
        VarPtr a(NewArrayVar());
        GrafVarArray& items = *ArrayItems(a.get());
        const std::string inner = T.substr(1, T.size() - 2);
        if (inner.empty()) return a.release();
        for (const std::string& item : SplitTop(inner, ',')) {
            std::vector<std::string> kv = SplitTop(item, '=');
            if (kv.size() == 2)
                items.Add(kv[0], MakeValue(kv[1], X), false);
            else
                items.Add(std::to_string(items.Count), MakeValue(item, X), false);
        }
        return a.release();
    }
    return NewVarFromText(T, false);
}

// Releases a value made by MakeValue, unless it is the array itself.
inline void Drop(_VAR_* V, _VAR_* X) {
    if (V && V != X) V->Release();
}

// Calls Callee with Args the way the virtual machine does: through its call
// record, with the argument table freed afterwards.
inline _VAR_* CallValue(_VAR_* Callee, const std::vector<std::string>& Args, _VAR_* X) {
    vv_ar values;
    for (const std::string& a : Args) values.push_back(MakeValue(a, X));
    for (_VAR_*& v : values)
        if (v == X) v = X->Clone();
    std::unique_ptr<GrafVarArray> list =
        VarsToArgList(values, static_cast<int32_t>(values.size()) - 1, false, false);
    std::unique_ptr<MethodRef> record = GetCallTarget(Callee);
    return record->Code(record->Data, list.get());
}

// Runs one command on X and returns its result ("-" when it has none).
inline std::string RunCommand(_VAR_* X, const std::string& Command) {
    std::vector<std::string> t;
    for (const std::string& piece : SplitTop(Command, ' '))
        if (!piece.empty()) t.push_back(piece);
    if (t.empty()) return "-";
    const std::string& c = t[0];
    auto arg = [&](std::size_t i) { return i < t.size() ? t[i] : std::string("nil"); };
    auto keep = [&](_VAR_* r) {
        std::string text = Described(r);
        if (r && r->IsTemp() && r != X) r->Release();
        return text;
    };
    if (c[0] == '.') {
        VarPtr f(X->Member(c.substr(1), nullptr, false));
        EXPECT_EQ(f->ValueType, _Function_::Instance()) << c;
        return keep(CallValue(f.get(), {t.begin() + 1, t.end()}, X));
    }
    if (c.rfind(":[", 0) == 0 || c[0] == '[') {
        const bool slice = c[0] == ':';
        const std::string inner = c.substr(slice ? 2 : 1, c.size() - (slice ? 3 : 2));
        _VAR_* a = nullptr;
        _VAR_* b = nullptr;
        if (slice) {
            const std::size_t dots = inner.find("..");
            const bool exclusive = inner.compare(dots, 3, "...") == 0;
            a = MakeValue(inner.substr(0, dots), X);
            b = MakeValue(inner.substr(dots + (exclusive ? 3 : 2)), X);
            X->ExclusiveRange = exclusive;
        } else {
            a = MakeValue(inner, X);
        }
        std::string out = "-";
        if (t.size() == 3 && t[1] == "=") {
            _VAR_* v = MakeValue(t[2], X);
            if (slice)
                X->SetSlice(a, b, v);
            else
                X->SetIndex(a, v);
            Drop(v, X);
        } else {
            out = keep(slice ? X->Slice(a, b) : X->Index(a));
        }
        Drop(a, X);
        Drop(b, X);
        return out;
    }
    if (c[0] == '(') {
        std::vector<std::string> args;
        const std::string inner = c.substr(1, c.size() - 2);
        if (!inner.empty()) args = SplitTop(inner, ',');
        return keep(CallValue(X, args, X));
    }
    const bool binary = c == "+" || c == "-" || c == "&" || c == "|" || c == "^" || c == "==" ||
                        c == "!=" || c == ":=" || c == "pos=";
    if (binary) {
        _VAR_* v = MakeValue(arg(1), X);
        std::string out = "-";
        if (c == "+") out = keep(X->Add(v));
        if (c == "-") out = keep(X->Sub(v));
        if (c == "&") out = keep(X->BitAnd(v));
        if (c == "|") out = keep(X->BitOr(v));
        if (c == "^") out = keep(X->BitXor(v));
        if (c == "==") out = keep(NewBoolVar(X->IsEqual(v)));
        if (c == "!=") out = keep(NewBoolVar(X->IsNotEqual(v)));
        if (c == ":=") X->Let(v);
        if (c == "pos=") X->SetPosition(v);
        Drop(v, X);
        return out;
    }
    if (c == "neg") return keep(X->Neg());
    if (c == "inc") return keep(X->Inc());
    if (c == "dec") return keep(X->Dec());
    if (c == "first") return X->First(), "-";
    if (c == "next") return X->Next(), "-";
    if (c == "prev") return X->Prev(), "-";
    if (c == "last") return X->Last(), "-";
    if (c == "eof") return X->Eof() ? "True" : "False";
    if (c == "pos") return keep(X->Position());
    if (c == "elem") return keep(X->Element());
    if (t.size() == 3 && t[1] == "=") {
        _VAR_* v = MakeValue(t[2], X);
        std::string out = keep(X->Member(c, v, true));
        Drop(v, X);
        return out;
    }
    return keep(X->Member(c, nullptr, false));
}

// Runs the commands of a row (separated by ";") and returns the result of
// the last one.
inline std::string Script(_VAR_* X, const std::string& Commands) {
    std::string last = "-";
    for (const std::string& c : SplitTop(Commands, ';')) last = RunCommand(X, c);
    return last;
}

class ArrayTest : public enginetest::EngineTest {};

}  // namespace arrays
