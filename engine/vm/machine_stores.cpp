// The statement end: unescaping, the pending operator, the member and
// element stores and the statement's result.
#include "engine/errors/run_error_text.h"
#include "engine/errors/script_error.h"
#include "engine/values/literals.h"
#include "engine/vm/machine.h"
#include "engine/vm/machine_private.h"
#include "engine/vm/trace_log.h"

namespace vm {

void Machine::UnescapeLiterals(Buf& b) {
    for (uint8_t sel = 0; sel < 3; ++sel) {
        bool& flag = b.Str(sel);
        if (!flag) continue;
        flag = false;
        _VAR_* v = b.Reg(sel);
        if (!v) continue;
        const std::string literal = SafeText(v);
        try {
            v->Unescape();
        } catch (...) {
            Chain(InstructionLayer(eip_, RunErrorText(OpString, literal)));
        }
    }
}

// R1 := R1 <pending binary operator> R2.
void Machine::ApplyPending(Buf& b) {
    _VAR_* v = nullptr;
    const int64_t* l = spareBool_ && IsComparison(b.BinOp) ? PlainInt(b.R1) : nullptr;
    const int64_t* r = l ? PlainInt(b.R2) : nullptr;
    if (r) {
        v = spareBool_;
        spareBool_ = nullptr;
        v->BoolBits = IntCompare(*l, *r, b.BinOp);
        v->MarkChanged();
    } else {
        _VAR_* left = b.R1;
        _VAR_* right = b.R2;
        const uint8_t spare = static_cast<uint8_t>((b.Spare(left, right) ? SpareLeft : NoSpare) |
                                                   (b.Spare(right, left) ? SpareRight : NoSpare));
        try {
            v = ApplyCore(left, right, b.BinOp, spare);
        } catch (...) {
            Chain(kMathOperationError);
        }
        if (boolName_.empty() && r == nullptr && l == nullptr && v && IsComparison(b.BinOp) && PlainInt(left) &&
            PlainInt(right))
            boolName_ = v->TypeName;
        // Operands that nothing reads again go now rather than at the
        // statement's end, so that a long statement holds only what it
        // still uses (one that the result took over is no temporary).
        b.R1 = b.R2 = nullptr;
        if ((spare & SpareLeft) != 0 && left != v) left->Release();
        if ((spare & SpareRight) != 0 && right != v) right->Release();
    }
    b.Set(b.R1, v);
    b.Str1 = false;
    b.R2 = nullptr;
    b.Str2 = false;
}

// ---- statement end ----

void Machine::StatementEnd(Buf& b) {
    Unescape(b);
    if (b.Sel == 2) ApplyPending(b);
    b.Sel = 0;
    if (b.Target == StoreTarget::Member) MemberStore(b);
    if (b.Target == StoreTarget::Element) ElementStore(b);
    // The postponed statement-result copy (machine.h): most such results
    // are replaced by the next statement's unread.
    if (b.ResZ && b.ResZ == b.Variable && !b.ResZ->IsTemp()) {
        if (_VAR_* v = StatementValue(b)) {
            b.Pending = v;
            b.PendingIsLocal = v == b.Variable && b.VariableIsLocal;
        }
    } else {
        VarPtr r(StatementResult(b));
        if (r) {
            b.Pending = nullptr;
            b.Result->Let(r.get());
        }
    }
    b.Clean();
    b.NoOp = false;
    // An error of a nested run that did not end this run is no longer the
    // one the error log would report.
    if (gFailed.Known && gFailed.Nesting > gRuns.size()) gFailed.Known = false;
}

void Machine::MemberStore(Buf& b) {
    if (!IsNilValue(b.R1)) {
        if (!b.ResA) RaiseScriptError(std::string("no object to store into"), kMemberStoreError);
        try {
            _VAR_* value = nullptr;
            if (b.AssignOp == 0 || b.AssignOp == OpAssign) {
                value = b.R1;
                b.ResZ = nullptr;
            } else {
                value = ApplyCore(b.ResZ, b.R1, b.AssignOp);
                b.Own(value);
            }
            b.Set(b.ResZ, b.ResA->Member(b.resP, value, true));
            b.StrZ = false;
        } catch (...) {
            Chain(kMemberStoreError);
        }
    }
    b.AssignOp = 0;
    b.ResA = nullptr;
}

void Machine::ElementStore(Buf& b) {
    if (b.AssignOp != 0) {
        if (!b.ResA) RaiseScriptError(std::string("no object to store into"), kBufferStoreError);
        try {
            if (!b.R1) b.Set(b.R1, NewNilVar());
            if (b.R4) {
                if (b.AssignOp > OpAssign) b.Set(b.R1, ApplyCore(b.ResZ, b.R1, b.AssignOp));
                b.ResA->ExclusiveRange = b.RangeKind == OpRangeExclusive;
                b.ResA->SetSlice(b.R3, b.R4, b.R1);
                b.Set(b.ResZ, b.ResA->Slice(b.R3, b.R4));
            } else if (b.R3) {
                if (b.AssignOp > OpAssign) b.Set(b.R1, ApplyCore(b.ResZ, b.R1, b.AssignOp));
                b.ResA->SetIndex(b.R3, b.R1);
                b.Set(b.ResZ, b.ResA->Index(b.R3));
            }
            b.Str1 = b.StrZ = false;
        } catch (...) {
            Chain(kBufferStoreError);
        }
    }
    b.R1 = b.R3 = b.R4 = nullptr;
    b.ResA = nullptr;
}

_VAR_* Machine::StatementResult(Buf& b) {
    _VAR_* v = StatementValue(b);
    try {
        return v ? v->Clone() : nullptr;
    } catch (...) {
        Chain(kBufferResultError);
    }
}

_VAR_* Machine::StatementValue(Buf& b) {
    try {
        _VAR_* r = nullptr;
        if (b.Target == StoreTarget::Element || b.AssignOp < OpAssign || b.AssignOp > OpConcatAssign) {
            if (b.NoOp && b.ResZ) r = b.ResZ;
        } else {
            if (!b.ResZ) RaiseScriptError(std::string("nothing to assign to"));
            // (A temporary or a value of another type is no text to copy
            // over: Let moves or retypes it.)
            const bool text = b.R1 && !b.R1->IsTemp() && b.R1->ValueType == b.ResZ->ValueType;
            if (b.AssignOp == OpAssign && b.R1 && (LetScalar(b.ResZ, b.R1) || (text && LetText(b.ResZ, b.R1)))) {
                // x = y of two scalars or texts of one type: the storage
                // copied over, without a new value.
                b.AssignOp = 0;
                return b.ResZ;
            }
            VarPtr v;
            try {
                v.reset(ApplyCore(b.ResZ, b.R1, b.AssignOp, b.Spare(b.R1, b.ResZ) ? SpareRight : NoSpare));
            } catch (...) {
                Chain(kMathOperationError);
            }
            if (v.get() == b.ResZ)
                v.release();
            else
                b.ResZ->Let(v.get());
            r = b.ResZ;
        }
        b.AssignOp = 0;
        return r;
    } catch (...) {
        b.AssignOp = 0;
        Chain(kBufferResultError);
    }
}

}  // namespace vm
