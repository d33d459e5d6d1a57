// Shared pieces of the scalar value tests: the engine started with its
// built-in types, a compact description of operand values for tables, and
// the application of an operator the way the virtual machine does it (on a
// copy of the left operand; comparisons give a new Boolean).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/values/bool_type.h"
#include "engine/values/engine_startup.h"
#include "engine/values/float_type.h"
#include "engine/values/int_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "engine/values/string_type.h"
#include "engine/values/var.h"
#include "tests/engine/engine_fixture.h"

namespace scalars {

using namespace std::string_literals;

// An operand as a table row gives it.
struct Val {
    enum Kind { Nil, Str, Int, Flt, Boo } kind = Nil;
    std::string s;
    int64_t i = 0;
    double f = 0;
    bool b = false;
};

inline Val S(std::string s) { return {Val::Str, std::move(s), 0, 0, false}; }
inline Val I(int64_t i) { return {Val::Int, "", i, 0, false}; }
inline Val F(double f) { return {Val::Flt, "", 0, f, false}; }
inline Val B(bool b) { return {Val::Boo, "", 0, 0, b}; }
inline Val N() { return {}; }

inline _VAR_* Make(const Val& v) {
    switch (v.kind) {
        case Val::Str: return NewStrVar(v.s);
        case Val::Int: return NewIntVar(v.i);
        case Val::Flt: return NewFloatVar(v.f);
        case Val::Boo: return NewBoolVar(v.b);
        case Val::Nil: break;
    }
    return NewNilVar();
}

inline std::string Show(const Val& v) {
    switch (v.kind) {
        case Val::Str: return "'" + v.s + "'";
        case Val::Int: return std::to_string(v.i);
        case Val::Flt: return std::to_string(v.f) + "f";
        case Val::Boo: return v.b ? "true" : "false";
        case Val::Nil: break;
    }
    return "Nil";
}

// "TypeName:text" of a value.
inline std::string Described(_VAR_* v) { return v->TypeName + ":" + v->AsStr(); }

// Applies Op: binary operators and unary ones ("neg", "!", "~", "Inc",
// "Dec") on a copy of L, comparisons as a new Boolean. R may be none for
// the unary ones.
inline VarPtr Apply(_VAR_* L, const std::string& Op, _VAR_* R) {
    if (Op == "==") return VarPtr(NewBoolVar(L->IsEqual(R)));
    if (Op == "!=") return VarPtr(NewBoolVar(L->IsNotEqual(R)));
    if (Op == "<") return VarPtr(NewBoolVar(L->IsLess(R)));
    if (Op == "<=") return VarPtr(NewBoolVar(L->IsLessEq(R)));
    if (Op == ">") return VarPtr(NewBoolVar(L->IsGreater(R)));
    if (Op == ">=") return VarPtr(NewBoolVar(L->IsGreaterEq(R)));
    VarPtr c(L->Clone());
    _VAR_* x = c.get();
    _VAR_* r = nullptr;
    if (Op == "+") r = x->Add(R);
    else if (Op == "-") r = x->Sub(R);
    else if (Op == "*") r = x->Mul(R);
    else if (Op == "/") r = x->Divide(R);
    else if (Op == "/:") r = x->IntDiv(R);
    else if (Op == "%") r = x->Mod(R);
    else if (Op == "<<") r = x->Shl(R);
    else if (Op == ">>") r = x->Shr(R);
    else if (Op == "&") r = x->BitAnd(R);
    else if (Op == "|") r = x->BitOr(R);
    else if (Op == "^") r = x->BitXor(R);
    else if (Op == "&&") r = x->LogAnd(R);
    else if (Op == "||") r = x->LogOr(R);
    else if (Op == "^^") r = x->LogXor(R);
    else if (Op == "neg") r = x->Neg();
    else if (Op == "!") r = x->Not();
    else if (Op == "~") r = x->BitNot();
    else if (Op == "Inc") r = x->Inc();
    else if (Op == "Dec") r = x->Dec();
    else ADD_FAILURE() << "unknown operator " << Op;
    EXPECT_EQ(r, x) << Op << " returns the value it worked on";
    return c;
}

class ScalarTest : public enginetest::EngineTest {};

}  // namespace scalars
