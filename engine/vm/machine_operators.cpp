// Operators: the only place where the machine's operators meet the
// value-type protocol.
#include <typeinfo>

#include "engine/errors/run_error_text.h"
#include "engine/errors/script_error.h"
#include "engine/values/int_type.h"
#include "engine/values/literals.h"
#include "engine/values/scalar_math.h"
#include "engine/vm/machine.h"
#include "engine/vm/machine_private.h"

namespace vm {

namespace {

// A new temporary copy of V, or a new Nil value for an absent one.
_VAR_* CopyOf(_VAR_* v) { return v ? v->Clone() : NewNilVar(); }

// Runs slot F on a new copy of V, or on V itself when it is SPARE; the
// copy is the result unless the slot returned another value.
template <class F>
_VAR_* OnCopy(_VAR_* v, F&& f, bool spare = false) {
    if (spare) {
        v->ExclusiveRange = false;  // as a fresh copy has it
        return f(v);
    }
    VarPtr copy(CopyOf(v));
    _VAR_* r = f(copy.get());
    if (r == copy.get()) copy.release();
    return r;
}

// A copy of integer L holding N: what the integer type's slot makes of
// its copy.
_VAR_* IntCopy(_VAR_* l, int64_t n) {
    _VAR_* c = l->Clone();
    c->IntBits = n;
    c->MarkChanged();
    return c;
}

// Integer L holding N.
_VAR_* IntSet(_VAR_* l, int64_t n) {
    l->IntBits = n;
    l->MarkChanged();
    return l;
}

// The integer fast paths (machine.h): what the integer type's slots give
// for two integers, without making either operand current; none for the
// other operators.
_VAR_* IntCore(_VAR_* l, int64_t a, int64_t b, uint16_t op, bool spare) {
    const bool inPlace = op == OpAddAssign || op == OpSubAssign || op == OpMulAssign || spare;
    switch (op) {
        case OpAddAssign:
        case OpAdd: return inPlace ? IntSet(l, WrapAdd(a, b)) : IntCopy(l, WrapAdd(a, b));
        case OpSubAssign:
        case OpSub: return inPlace ? IntSet(l, WrapSub(a, b)) : IntCopy(l, WrapSub(a, b));
        case OpMulAssign:
        case OpMul: return inPlace ? IntSet(l, WrapMul(a, b)) : IntCopy(l, WrapMul(a, b));
        default: return IsComparison(op) ? NewBoolVar(IntCompare(a, b, op)) : nullptr;
    }
}

}  // namespace

bool IsComparison(uint16_t op) { return op >= OpEqual && op <= OpGreaterEqual; }

bool IntCompare(int64_t a, int64_t b, uint16_t op) {
    switch (op) {
        case OpEqual: return a == b;
        case OpNotEqual: return a != b;
        case OpLess: return a < b;
        case OpGreater: return a > b;
        case OpLessEqual: return a <= b;
        default: return a >= b;
    }
}

// The operator without any release of its operands: the result is LEFT
// itself (compound assignments, and the other operators when LEFT is
// spare), RIGHT itself (an assignment or a unary operator of a spare
// RIGHT) or a new value.
_VAR_* ApplyCore(_VAR_* left, _VAR_* right, uint16_t op, uint8_t spare) {
    const bool spareLeft = (spare & SpareLeft) != 0 && left && left != right;
    if (const int64_t* a = PlainInt(left))
        if (const int64_t* b = PlainInt(right))
            if (_VAR_* r = IntCore(left, *a, *b, op, spareLeft)) return r;
    // The unary operators work on RIGHT, or on a copy of it when it is not
    // spare; they never read LEFT.
    const bool spareRight = (spare & SpareRight) != 0 && right && right != left;
    if (right && (op == OpNot || op == OpBitNot || (op == OpSub && IsNilValue(left)))) {
        if (op == OpNot) return OnCopy(right, [](_VAR_* c) { return c->Not(); }, spareRight);
        if (op == OpBitNot) return OnCopy(right, [](_VAR_* c) { return c->BitNot(); }, spareRight);
        return OnCopy(right, [](_VAR_* c) { return c->Neg(); }, spareRight);
    }
    VarPtr nilRight;
    if (!right) {
        nilRight.reset(NewNilVar());
        right = nilRight.get();
    }
    VarPtr nilLeft;
    _VAR_* l = left;
    if (!l) {
        nilLeft.reset(NewNilVar());
        l = nilLeft.get();
    }
    auto inPlace = [&](_VAR_* r) {
        if (r == nilLeft.get()) nilLeft.release();
        return r;
    };
    // Slot F on LEFT, or on a copy of it when LEFT is not spare.
    auto onLeft = [&](auto&& f) { return OnCopy(l, f, spareLeft); };
    switch (op) {
        case OpAssign: return (spare & SpareRight) != 0 && right != left ? right : CopyOf(right);
        case OpAddAssign: return inPlace(l->Add(right));
        case OpSubAssign: return inPlace(l->Sub(right));
        case OpMulAssign: return inPlace(l->Mul(right));
        case OpBitAndAssign: return inPlace(l->BitAnd(right));
        case OpBitOrAssign: return inPlace(l->BitOr(right));
        case OpBitXorAssign: return inPlace(l->BitXor(right));
        case OpLogAndAssign: return inPlace(l->LogAnd(right));
        case OpLogOrAssign: return inPlace(l->LogOr(right));
        case OpLogXorAssign: return inPlace(l->LogXor(right));
        case OpShlAssign: return inPlace(l->Shl(right));
        case OpShrAssign: return inPlace(l->Shr(right));
        case OpConcatAssign:
            l->ConvertTo(RequireBuiltinType(BuiltinType::String));
            return inPlace(l->Add(right));
        case OpAdd: return onLeft([&](_VAR_* c) { return c->Add(right); });
        case OpSub:
            if (IsNilValue(left)) return OnCopy(right, [](_VAR_* c) { return c->Neg(); });
            return onLeft([&](_VAR_* c) { return c->Sub(right); });
        case OpMul: return onLeft([&](_VAR_* c) { return c->Mul(right); });
        case OpDivide: return onLeft([&](_VAR_* c) { return c->Divide(right); });
        case OpIntDiv: return onLeft([&](_VAR_* c) { return c->IntDiv(right); });
        case OpMod: return onLeft([&](_VAR_* c) { return c->Mod(right); });
        case OpBitAnd: return onLeft([&](_VAR_* c) { return c->BitAnd(right); });
        case OpBitOr: return onLeft([&](_VAR_* c) { return c->BitOr(right); });
        case OpBitXor: return onLeft([&](_VAR_* c) { return c->BitXor(right); });
        case OpBitNot: return OnCopy(right, [](_VAR_* c) { return c->BitNot(); });
        case OpShl: return onLeft([&](_VAR_* c) { return c->Shl(right); });
        case OpShr: return onLeft([&](_VAR_* c) { return c->Shr(right); });
        case OpConcat:
            return onLeft([&](_VAR_* c) {
                c->ConvertTo(RequireBuiltinType(BuiltinType::String));
                return c->Add(right);
            });
        case OpLogAnd: return onLeft([&](_VAR_* c) { return c->LogAnd(right); });
        case OpLogOr: return onLeft([&](_VAR_* c) { return c->LogOr(right); });
        case OpLogXor: return onLeft([&](_VAR_* c) { return c->LogXor(right); });
        case OpNot: return OnCopy(right, [](_VAR_* c) { return c->Not(); });
        case OpEqual: return NewBoolVar(l->IsEqual(right));
        case OpNotEqual: return NewBoolVar(l->IsNotEqual(right));
        case OpLess: return NewBoolVar(l->IsLess(right));
        case OpGreater: return NewBoolVar(l->IsGreater(right));
        case OpLessEqual: return NewBoolVar(l->IsLessEq(right));
        case OpGreaterEqual: return NewBoolVar(l->IsGreaterEq(right));
        case OpIdentical: return NewBoolVar(l->TypeName == right->TypeName && l->IsEqual(right));
        case OpNotIdentical: return NewBoolVar(l->TypeName != right->TypeName || l->IsNotEqual(right));
        default: return CopyOf(left);
    }
}

}  // namespace vm

using namespace vm;

_VAR_* ApplyOperator(_VAR_* Left, _VAR_* Right, uint16_t Op) {
    _VAR_* r = nullptr;
    try {
        r = ApplyCore(Left, Right, Op);
    } catch (...) {
        const std::string message = CurrentErrorMessage();
        if (Left) Left->Release();
        if (Right && Right != Left) Right->Release();
        RaiseScriptError(message, kMathOperationError);
    }
    if (Left && Left != r) Left->Release();
    if (Right && Right != r && Right != Left) Right->Release();
    return r;
}
