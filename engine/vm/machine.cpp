#include "engine/vm/machine.h"

#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

#include "engine/errors/run_error_text.h"
#include "engine/errors/script_error.h"
#include "engine/values/array_type.h"
#include "engine/values/bool_type.h"
#include "engine/values/float_type.h"
#include "engine/values/int_type.h"
#include "engine/values/literals.h"
#include "engine/values/string_type.h"
#include "engine/vm/machine_private.h"
#include "engine/vm/trace_log.h"
#include "engine/vm/trace_sink.h"
#include "platform/console/stop_signals.h"

namespace vm {

// ---- process-wide run state ----

std::vector<ActiveRun> gRuns;
GrafVarArray* gActArs = nullptr;
unsigned gLevels = 0;
uint64_t gStepLimit = 0;
uint64_t gSteps = 0;  // instructions run by the current top-level run
FailedRun gFailed;

// ---- small helpers ----

std::string SafeText(_VAR_* v) {
    if (!v) return std::string();
    try {
        return v->AsStr();
    } catch (...) {
        return "ERROR";
    }
}

bool Truth(_VAR_* v) {
    if (!v) return false;
    // A plain boolean is read as its slot reads it, without making it current.
    if (v->ValueType && typeid(*v->ValueType) == typeid(_Bool_)) return v->BoolBits;
    return v->AsBool();
}

[[noreturn]] void Chain(const std::string& outer) { RaiseScriptError(CurrentErrorMessage(), outer); }

// ---- the loop ----

// One instruction; here, where the loop runs it, so that it is inlined there.
[[gnu::always_inline]] inline void Machine::Step(Buf& b, bool sub) {
    const uint16_t op = code_[eip_].Opcode;
    const bool target = !sub && b.Sel == 0;
    switch (op) {
        case OpStatementEnd:
            if (sub)
                stop_ = true;
            else
                StatementEnd(b);
            return;
        case OpConstant: DoConstant(b); return;
        case OpString: DoString(b); return;
        case OpVariable: DoVariable(b, target); return;
        case OpMember: DoMember(b, target); return;
        case OpParen: DoCall(b, target); return;
        case OpIndex: DoIndex(b, target); return;
        case OpSlice: DoSlice(b, target); return;
        case OpComma:
        case OpRange:
        case OpRangeExclusive:
        case OpKey:
        case OpClose:
        case OpEnd:
        case OpThen:
            if (sub) stop_ = true;
            return;
        case OpQuestion: {
            Unescape(b);
            if (!Truth(b.Cur())) {
                const std::size_t found =
                    Find(eip_, sub ? kSubEndOrColon : kStatementEndOrColon, false);
                JumpTo(OpAt(found) == OpColon && found < size_ ? found + 1 : found);
            }
            b.SetCur(NewNilVar());
            return;
        }
        case OpColon: JumpTo(Find(eip_, sub ? kSubEnd : kStatementEnd, false)); return;
        case OpBegin: return;
        case OpIf: DoIf(b); return;
        case OpElse: DoElse(sub); return;
        case OpGoto: DoGoto(b); return;
        case OpFirst:
        case OpLast:
        case OpNext:
        case OpPrev:
            if (target && b.ResZ) {
                if (op == OpFirst) b.ResZ->First();
                if (op == OpLast) b.ResZ->Last();
                if (op == OpNext) b.ResZ->Next();
                if (op == OpPrev) b.ResZ->Prev();
            }
            return;
        case OpHalt:
            stop_ = true;
            if (!sub) StatementEnd(b);
            return;
        default:
            if ((op >= OpAssign && op <= OpConcatAssign) || (op >= OpAdd && op <= OpNotIdentical))
                DoOperator(b, sub, op);
            return;
    }
}

_VAR_* Machine::Execute(bool sub) {
    if (gLevels >= kMaxLevelNesting)
        RaiseScriptError("Script levels nested deeper than " + std::to_string(kMaxLevelNesting));
    TraceLog& trace = trace_;
    if (trace.Enabled()) trace.Line("runs in");
    ++trace.Depth;
    ++gLevels;
    // A nested level makes its result when it ends (see Finish).
    VarPtr result(sub ? nullptr : NewNilVar());
    // Each nesting depth reuses its register file: clean when a level
    // leaves, its other fields set here.
    if (bufs_.size() <= depth_) bufs_.push_back(std::make_unique<Buf>());
    Buf& b = *bufs_[depth_];
    ++depth_;
    b.AssignOp = b.BinOp = b.RangeKind = 0;
    b.Pending = nullptr;
    b.Sel = sub ? 1 : 0;
    b.NoOp = true;
    stop_ = false;
    b.Result = result.get();
    std::size_t executing = eip_;
    // Step 3 of a level, also on the way out of an error.
    auto leave = [&] {
        if (!result) result.reset(NewNilVar());
        try {
            if (trace.Enabled()) {
                // An array's text is its table's dump, handed on in pieces.
                if (GrafVarArray* items = ArrayItems(result.get())) {
                    trace.BeginLine();
                    trace.Put("~=result@= : ");
                    TraceSink sink(trace);
                    items->PrepareDump();
                    items->WriteDump(sink);
                    trace.EndLine();
                } else {
                    trace.Line("~=result@= : ", SafeText(result.get()));
                }
            }
        } catch (...) {
            // the error being reported goes on
        }
        --trace.Depth;
        --gLevels;
        b.Clean();
        --depth_;
    };
    if (!sub) statementStart_ = true;
    try {
        while (eip_ < size_) {
            executing = eip_;
            if (gStepLimit != 0 && ++gSteps > gStepLimit)
                RaiseScriptError("Script stopped after " + std::to_string(gStepLimit) + " steps");
            if (const int signal = platform::StopSignal()) RaiseScriptError(platform::StopSignalText(signal));
            TraceEntry(b);
            const uint16_t op = code_[eip_].Opcode;
            const uint8_t kind = kinds_[eip_];
            if (!sub && b.Pending) {
                // With the trace off a failed level's result is not read,
                // so a result that every way on replaces goes at once
                // (known once per position); with the trace on a failed
                // level's result is written, so the pending value is
                // settled before anything may change it.
                if (statementStart_ && !trace.Enabled()) DropIfReplaced(b, eip_);
                if (b.Pending && (kind & kMayChangeKind) != 0 && MayChangePending(b, op, kind)) Settle(b);
            }
            const bool quick = (kind & (kQuickAssignKind | kQuickElementKind)) != 0 && !sub && statementStart_;
            if (!sub) statementStart_ = false;
            if (!quick || !QuickStatement(b, executing)) Step(b, sub);
            ++eip_;
            if (!sub && (kind & kBoundaryKind) != 0) statementStart_ = true;
            if (stop_) {
                Settle(b, !sub);
                Finish(b, sub, result);
                break;
            }
        }
        Settle(b, !sub);
    } catch (...) {
        // With the trace off nothing reads the result of a failed level, and
        // the pending value may be gone by now; with the trace on it was
        // settled before anything could change it, and is written.
        if (trace.Enabled()) {
            try {
                Settle(b);
            } catch (...) {
                // the error being reported goes on
            }
        }
        b.Pending = nullptr;
        const std::string message = CurrentErrorMessage();
        try {
            trace.Line("ERROR!!! ", message);
            trace.Flush();
        } catch (...) {
            // a trace that cannot be written does not hide the error
        }
        const std::string layer =
            InstructionLayer(eip_, RunErrorText(OpAt(eip_), OperandAt(executing)));
        leave();
        RaiseScriptError(message, layer);
    }
    leave();
    return result.release();
}

bool IsPlainScalar(const _Type_* t) {
    if (!t->DataIsBits) return false;  // all three keep their bits
    const std::type_info& k = typeid(*t);
    return k == typeid(_Int_) || k == typeid(_Float_) || k == typeid(_Bool_);
}

bool LetScalar(_VAR_* dst, _VAR_* src) {
    _Type_* t = src->ValueType;
    if (!t || dst->ValueType != t || dst == src || dst->Attributes() || src->Attributes() || !IsPlainScalar(t))
        return false;
    dst->Data = src->Data;  // what the three types' CopyData does with their bits
    dst->MarkChanged();
    if (dst->TypeName != src->TypeName) dst->TypeName = src->TypeName;
    dst->CallPending = false;
    return true;
}

bool LetText(_VAR_* dst, _VAR_* src) {
    _Type_* t = src->ValueType;
    if (src->IsTemp() || !t || dst->ValueType != t || dst == src || dst->CallPending || !src->Data || !dst->Data ||
        dst->Attributes() || src->Attributes() || typeid(*t) != typeid(_String_))
        return false;
    *static_cast<std::string*>(dst->Data) = *static_cast<const std::string*>(src->Data);
    dst->MarkChanged();
    if (dst->TypeName != src->TypeName) dst->TypeName = src->TypeName;
    return true;
}

void Machine::Finish(Buf& b, bool sub, VarPtr& result) {
    if (sub) {
        Unescape(b);
        // The pending operator meets its right operand whatever its type
        // (a Nil one included); only an absent operand leaves R1 alone.
        if (b.Sel == 2 && b.R2) ApplyPending(b);
        if (_VAR_* r1 = b.R1) {
            if (r1->IsTemp() && r1->Keeper() == &b.Temps && r1->Data) {
                // A temporary of this level becomes the result itself: what
                // moving it into a new Nil value makes, without making one.
                r1->Unkeep();
                r1->ExclusiveRange = false;
                r1->CallPending = false;
                result.reset(r1);
            } else {
                if (!result) result.reset(NewNilVar());
                result->Let(r1);
            }
        }
    } else if (_VAR_* cur = b.Cur()) {
        result->Let(cur);
    }
    stop_ = false;
}

}  // namespace vm

using namespace vm;

// ---- interface ----

std::string RunErrorText(uint16_t Op, const std::string& p, const std::string& q) {
    return RunErrorText(Op, p, q, OpcodeSourceText(Op));
}

std::string ErrorContext(const CFuncVar& Script, std::size_t Position) {
    const std::vector<Instruction>& code = Script.Code;
    const std::size_t size = code.size();
    std::size_t from = 0;
    std::string text = "\";\"~>";
    bool found = false;
    for (std::size_t k = Position < size ? Position : size; k-- > 0;) {
        if (code[k].Opcode == OpStatementEnd) {
            text += Script.OperandText(k);
            from = k + 1;
            found = true;
            break;
        }
    }
    if (!found) text += "0";
    text += ": \r\n      ";
    for (std::size_t k = from; k < Position && k < size; ++k) text += Script.ListingText(k);
    text += "#=>";
    text += Script.ListingText(Position);
    text += "<=#";
    for (std::size_t k = Position + 1; k < size && code[k].Opcode != OpStatementEnd; ++k)
        text += Script.ListingText(k);
    return text;
}

_VAR_* Run(CFuncVar& Script, GrafVarArray* Parameters) {
    if (gRuns.size() >= kMaxRunNesting)
        RaiseScriptError("Scripts nested deeper than " + std::to_string(kMaxRunNesting) + " runs");
    if (gRuns.empty()) {
        gFailed.Known = false;
        gSteps = 0;
    }
    bool running = false;
    for (const ActiveRun& r : gRuns) running = running || r.Script == &Script;
    std::unique_ptr<GrafVarArray> own;
    GrafVarArray* locals = &Script.Local;
    if (running) {
        own = std::make_unique<GrafVarArray>();
        locals = own.get();
    }
    if (Parameters) locals->AppendCopies(*Parameters);
    GrafVarArray* previous = gActArs;
    gActArs = locals;
    gRuns.push_back({&Script, locals});
    const uint16_t depth = Trace().Depth;
    Machine machine(Script, locals);
    try {
        VarPtr result(machine.Execute(false));
        gRuns.pop_back();
        gActArs = previous;
        locals->Clear();
        return result.release();
    } catch (...) {
        const std::string message = CurrentErrorMessage();
        if (!gFailed.Known || gFailed.Nesting < gRuns.size()) {
            gFailed.Known = true;
            gFailed.Nesting = gRuns.size();
            gFailed.Locals = locals->Dump();
        }
        gRuns.pop_back();
        gActArs = previous;
        locals->Clear();
        Trace().Depth = depth;
        RaiseScriptError(message, ErrorContext(Script, machine.Eip()));
    }
}

GrafVarArray* ActArs() { return gActArs; }

void SetStepLimit(uint64_t Limit) { gStepLimit = Limit; }

bool FailedRunKnown() { return gFailed.Known; }

const std::string& FailedRunLocals() { return gFailed.Locals; }

void ForgetFailedRun() {
    gFailed.Known = false;
    gFailed.Locals.clear();
}
