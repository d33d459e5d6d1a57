#include "engine/vm/machine.h"

#include <charconv>
#include <string_view>
#include <memory>
#include <utility>
#include <vector>

#include "engine/errors/run_error_text.h"
#include "engine/errors/script_error.h"
#include "engine/values/array_type.h"
#include "engine/values/literals.h"
#include "engine/vm/excel_sheet.h"
#include "engine/vm/trace_log.h"

namespace {

using namespace std::string_view_literals;

// ---- process-wide run state ----

struct ActiveRun {
    const CFuncVar* Script;
    GrafVarArray* Locals;
};

std::vector<ActiveRun> gRuns;
GrafVarArray* gActArs = nullptr;
unsigned gLevels = 0;
uint64_t gStepLimit = 0;
uint64_t gSteps = 0;  // instructions run by the current top-level run

// The Local dump of the innermost failed run, kept for the error log.
struct FailedRun {
    bool Known = false;
    std::size_t Nesting = 0;  // number of runs active when it was taken
    std::string Locals;
};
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

bool Truth(_VAR_* v) { return v && v->AsBool(); }

[[noreturn]] void Chain(const std::string& outer) { RaiseScriptError(CurrentErrorMessage(), outer); }

// The register file of one level.
//
// Registers hold plain references. A value that is a temporary when it
// enters a register is recorded in Temps and released when the registers
// are cleaned, exactly once however many registers held it, the last
// recorded first (so a Function value goes before the owner it holds).
// Values that were owned when they entered are never touched again: their
// table may free them while the statement runs (x = x[1]). Par slots own
// their values until a call takes them over.
struct Buf {
    _VAR_* ResA = nullptr;
    _VAR_* ResZ = nullptr;
    _VAR_* R1 = nullptr;
    _VAR_* R2 = nullptr;
    _VAR_* R3 = nullptr;
    _VAR_* R4 = nullptr;
    bool StrZ = false;
    bool Str1 = false;
    bool Str2 = false;
    std::string resP;
    vv_ar Par;
    uint16_t AssignOp = 0;
    uint16_t BinOp = 0;
    uint16_t RangeKind = 0;
    uint8_t Sel = 0;
    bool NoOp = true;
    uint8_t Target = 0;  // 0 variable, 1 member, 2 element or range
    std::vector<_VAR_*> Temps;
    _VAR_* Result = nullptr;  // the level's result value

    _VAR_*& Reg(uint8_t sel) { return sel == 0 ? ResZ : sel == 1 ? R1 : R2; }
    bool& Str(uint8_t sel) { return sel == 0 ? StrZ : sel == 1 ? Str1 : Str2; }
    _VAR_*& Cur() { return Reg(Sel); }

    void Own(_VAR_* v) {
        if (v && v->Temp) Temps.push_back(v);
    }
    void Set(_VAR_*& r, _VAR_* v) {
        r = v;
        Own(v);
    }
    // The current register takes V, which is not a string literal.
    void SetCur(_VAR_* v) {
        Set(Cur(), v);
        Str(Sel) = false;
    }

    // An element or a range of ResZ is the store's target: no member name,
    // no earlier selection; a workbook in ResZ takes the last Excel sheet.
    void TargetElement() {
        Target = 2;
        resP.clear();
        ResA = R4 = nullptr;
        RememberExcelSheet(ResZ);
    }

    void ReleasePar() {
        for (_VAR_*& v : Par) {
            if (v) Release(v);
            v = nullptr;
        }
        Par.clear();
    }

    void Clean() {
        ReleasePar();
        for (std::size_t i = Temps.size(); i-- > 0;) {
            bool seen = false;
            for (std::size_t j = Temps.size(); j-- > i + 1 && !seen;) seen = Temps[j] == Temps[i];
            if (!seen) Release(Temps[i]);
        }
        Temps.clear();
        ResA = ResZ = R1 = R2 = R3 = R4 = nullptr;
        resP.clear();
        StrZ = Str1 = Str2 = false;
        Sel = 0;
        Target = 0;
    }

    ~Buf() { Clean(); }

private:
    static void Release(_VAR_* v) {
        try {
            v->Release();
        } catch (...) {
            // errors while releasing a register are ignored
        }
    }
};

// ---- operators ----

// A new temporary copy of V, or a new Nil value for an absent one.
_VAR_* CopyOf(_VAR_* v) { return v ? v->Clone() : NewNilVar(); }

// Runs slot F on a new copy of V; the copy is the result unless the slot
// returned another value.
template <class F>
_VAR_* OnCopy(_VAR_* v, F&& f) {
    VarPtr copy(CopyOf(v));
    _VAR_* r = f(copy.get());
    if (r == copy.get()) copy.release();
    return r;
}

// The operator without any release of its operands: the result is LEFT
// itself (compound assignments) or a new value.
_VAR_* ApplyCore(_VAR_* left, _VAR_* right, uint16_t op) {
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
    switch (op) {
        case 16: return CopyOf(right);
        case 17: return inPlace(l->Add(right));
        case 18: return inPlace(l->Sub(right));
        case 19: return inPlace(l->Mul(right));
        case 20: return inPlace(l->BitAnd(right));
        case 21: return inPlace(l->BitOr(right));
        case 22: return inPlace(l->BitXor(right));
        case 23: return inPlace(l->LogAnd(right));
        case 24: return inPlace(l->LogOr(right));
        case 25: return inPlace(l->LogXor(right));
        case 26: return inPlace(l->Shl(right));
        case 27: return inPlace(l->Shr(right));
        case 28:
            l->ConvertTo(RequireBuiltinType(BuiltinType::String));
            return inPlace(l->Add(right));
        case 32: return OnCopy(l, [&](_VAR_* c) { return c->Add(right); });
        case 33:
            if (IsNilValue(left)) return OnCopy(right, [](_VAR_* c) { return c->Neg(); });
            return OnCopy(l, [&](_VAR_* c) { return c->Sub(right); });
        case 34: return OnCopy(l, [&](_VAR_* c) { return c->Mul(right); });
        case 35: return OnCopy(l, [&](_VAR_* c) { return c->Divide(right); });
        case 36: return OnCopy(l, [&](_VAR_* c) { return c->IntDiv(right); });
        case 37: return OnCopy(l, [&](_VAR_* c) { return c->Mod(right); });
        case 38: return OnCopy(l, [&](_VAR_* c) { return c->BitAnd(right); });
        case 39: return OnCopy(l, [&](_VAR_* c) { return c->BitOr(right); });
        case 40: return OnCopy(l, [&](_VAR_* c) { return c->BitXor(right); });
        case 41: return OnCopy(right, [](_VAR_* c) { return c->BitNot(); });
        case 42: return OnCopy(l, [&](_VAR_* c) { return c->Shl(right); });
        case 43: return OnCopy(l, [&](_VAR_* c) { return c->Shr(right); });
        case 44:
            return OnCopy(l, [&](_VAR_* c) {
                c->ConvertTo(RequireBuiltinType(BuiltinType::String));
                return c->Add(right);
            });
        case 48: return OnCopy(l, [&](_VAR_* c) { return c->LogAnd(right); });
        case 49: return OnCopy(l, [&](_VAR_* c) { return c->LogOr(right); });
        case 50: return OnCopy(l, [&](_VAR_* c) { return c->LogXor(right); });
        case 51: return OnCopy(right, [](_VAR_* c) { return c->Not(); });
        case 52: return NewBoolVar(l->IsEqual(right));
        case 53: return NewBoolVar(l->IsNotEqual(right));
        case 54: return NewBoolVar(l->IsLess(right));
        case 55: return NewBoolVar(l->IsGreater(right));
        case 56: return NewBoolVar(l->IsLessEq(right));
        case 57: return NewBoolVar(l->IsGreaterEq(right));
        case 58: return NewBoolVar(l->TypeName == right->TypeName && l->IsEqual(right));
        case 59: return NewBoolVar(l->TypeName != right->TypeName || l->IsNotEqual(right));
        default: return CopyOf(left);
    }
}

// ---- opcode sets ----

// A set of opcodes below 256 as a bit mask.
struct OpSet {
    uint64_t bits[4] = {0, 0, 0, 0};
    constexpr OpSet(std::initializer_list<uint16_t> ops) {
        for (uint16_t op : ops)
            if (op < 256) bits[op >> 6] |= uint64_t{1} << (op & 63);
    }
    constexpr bool Has(uint16_t op) const {
        return op < 256 && (bits[op >> 6] >> (op & 63) & 1) != 0;
    }
};

// What ends a nested expression level, and a statement.
constexpr OpSet kSubEnd{0, 8, 9, 10, 11, 15, 65, 67, 255};
constexpr OpSet kStatementEnd{0, 65, 68, 255};
constexpr OpSet kSubEndOrColon{0, 8, 9, 10, 11, 15, 61, 65, 67, 255};
constexpr OpSet kStatementEndOrColon{0, 61, 65, 68, 255};
// What ends the one-statement branch of an "if".
constexpr OpSet kBranchEnd{0, 65, 68, 255};

// ---- the machine of one run ----

class Machine {
public:
    Machine(CFuncVar& script, GrafVarArray* locals)
        : f_(script), code_(script.Code), size_(script.Code.size()), locals_(locals) {}

    // One level of the loop; returns its result, a new temporary.
    _VAR_* Execute(bool sub);

    std::size_t Eip() const { return eip_; }

private:
    uint16_t OpAt(std::size_t pos) const { return pos < size_ ? code_[pos].Opcode : 255; }
    const std::string& OperandAt(std::size_t pos) const { return f_.OperandText(pos); }
    // The next instruction to run is NEXT (the loop's step gets there).
    void JumpTo(std::size_t next) { eip_ = next == 0 ? 0 : next - 1; }
    // The position of the instruction that ended the level that just returned.
    std::size_t Term() const { return eip_ == 0 ? 0 : eip_ - 1; }
    // Where to go on after a nested level: the instruction after its
    // terminator, or the terminator itself when that ends the statement.
    // A ")" right after such a statement end closes the list (the shape of
    // a repeat ... until condition).
    std::size_t AfterNested() const {
        if (eip_ == 0) return 0;
        if (eip_ > size_) return size_;
        const uint16_t t = OpAt(eip_ - 1);
        if (t != 0 && t != 255) return eip_;
        if (t == 0 && eip_ < size_ && code_[eip_].Opcode == 15) return eip_ + 1;
        return eip_ - 1;
    }
    // Whether the nested level that just returned ended its list.
    bool ListEnded() const {
        if (eip_ >= size_) return true;
        const uint16_t t = OpAt(Term());
        return t == 0 || t == 15 || t == 255;
    }

    void Step(Buf& b, bool sub);
    void Finish(Buf& b, bool sub, _VAR_* result);
    void TraceEntry(Buf& b);

    // The first position from FROM on at parenthesis depth 0 whose opcode is
    // in SET; FROM itself is taken without a test unless TESTFIRST. A HALT
    // ends the search at any depth; the end of the code gives the size.
    std::size_t Find(std::size_t from, const OpSet& set, bool testFirst) const;
    std::size_t BlockEnd(std::size_t pos) const;
    std::size_t SkipIf(std::size_t pos) const;
    std::size_t SkipBranch(std::size_t pos, int depth) const;

    void Unescape(Buf& b);
    void ApplyPending(Buf& b);
    void StatementEnd(Buf& b);
    _VAR_* StatementResult(Buf& b);
    void MemberStore(Buf& b);
    void ElementStore(Buf& b);

    void OpVariable(Buf& b, bool target);
    void OpMember(Buf& b, bool target);
    void OpCall(Buf& b, bool target);
    void OpIndex(Buf& b, bool target);
    void OpSlice(Buf& b, bool target);
    void OpOperator(Buf& b, bool sub, uint16_t op);
    void OpIf(Buf& b);
    void OpElse(bool sub);
    void OpGoto(Buf& b);
    _VAR_* Nested();
    // An entry of a bracket list, as a nested level; a failure there gets
    // the layer of the instruction that ended the entry.
    VarPtr ListEntry();

    CFuncVar& f_;
    const std::vector<Instruction>& code_;
    const std::size_t size_;
    GrafVarArray* locals_;
    std::size_t eip_ = 0;
    bool stop_ = false;
};

_VAR_* Machine::Nested() { return Execute(true); }

VarPtr Machine::ListEntry() {
    try {
        return VarPtr(Nested());
    } catch (...) {
        Chain(InstructionLayer(eip_, RunErrorText(OpAt(eip_ - 1), std::string())));
    }
}

// ---- tracing ----

// At least two upper-case hexadecimal digits.
void AppendHex2(std::string& out, unsigned v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char digits[8];
    int n = 0;
    do {
        digits[n++] = kDigits[v & 15];
        v >>= 4;
    } while (v != 0);
    if (n < 2) digits[n++] = '0';
    while (n > 0) out += digits[--n];
}

void RegisterLine(TraceLog& t, std::string_view label, _VAR_* v) {
    std::string& o = t.Buffer();
    t.Indent();
    o += label;
    if (!v) {
        o += " nil"sv;
    } else {
        o += SafeText(v);
        o += " ;@del: "sv;
        o += v->Temp ? "TRUE"sv : "FALSE"sv;
    }
    t.EndLine();
}

void Machine::TraceEntry(Buf& b) {
    TraceLog& t = Trace();
    if (!t.Enabled() || eip_ >= size_) return;
    t.BeginEntry();
    std::string& o = t.Buffer();
    auto line = [&](std::string_view a) {
        t.Indent();
        o += a;
        t.EndLine();
    };
    line("-------------------"sv);
    t.Indent();
    o += "Local: {"sv;
    o += locals_->Dump();
    o += "}"sv;
    t.EndLine();
    t.Indent();
    o += "Global: {"sv;
    if (GlobalTable) o += GlobalTable->Dump();
    o += "}"sv;
    t.EndLine();
    line("-> registres"sv);
    RegisterLine(t, "ResA: ", b.ResA);
    RegisterLine(t, "ResZ: ", b.ResZ);
    RegisterLine(t, "R1: ", b.R1);
    RegisterLine(t, "R2: ", b.R2);
    RegisterLine(t, "R3: ", b.R3);
    RegisterLine(t, "R4: ", b.R4);
    line("Par: "sv);
    for (std::size_t i = 0; i < b.Par.size(); ++i) {
        t.Indent();
        o += "  "sv;
        o += std::to_string(i);
        o += ": "sv;
        if (!b.Par[i]) {
            o += " nil"sv;
        } else {
            o += SafeText(b.Par[i]);
            o += " ;@del: "sv;
            o += b.Par[i]->Temp ? "TRUE"sv : "FALSE"sv;
        }
        t.EndLine();
    }
    t.Indent();
    o += "resP: "sv;
    o += b.resP;
    t.EndLine();
    t.Indent();
    o += "String Flags: "sv;
    o += b.StrZ ? '1' : '0';
    o += b.Str1 ? '1' : '0';
    o += b.Str2 ? '1' : '0';
    t.EndLine();
    t.Indent();
    o += "Operator Flags: "sv;
    AppendHex2(o, b.AssignOp);
    o += ' ';
    AppendHex2(o, b.BinOp);
    t.EndLine();
    t.Indent();
    o += "Register Flag: "sv;
    o += std::to_string(b.Sel);
    t.EndLine();
    line(""sv);
    t.Indent();
    o += "-> eip: "sv;
    o += std::to_string(eip_);
    o += "; com: "sv;
    AppendHex2(o, code_[eip_].Opcode);
    o += "; textCom: [[ "sv;
    o += f_.ListingText(eip_);
    o += " ]]; str: "sv;
    o += OperandAt(eip_);
    t.EndLine();
    t.EndEntry();
}

// ---- the loop ----

_VAR_* Machine::Execute(bool sub) {
    if (gLevels >= kMaxLevelNesting)
        RaiseScriptError("Script levels nested deeper than " + std::to_string(kMaxLevelNesting));
    TraceLog& trace = Trace();
    trace.Line("runs in");
    ++trace.Depth;
    ++gLevels;
    Buf b;
    b.Sel = sub ? 1 : 0;
    b.NoOp = true;
    stop_ = false;
    VarPtr result(NewNilVar());
    b.Result = result.get();
    std::size_t executing = eip_;
    // Step 3 of a level, also on the way out of an error.
    auto leave = [&] {
        try {
            trace.Line("~=result@= : ", SafeText(result.get()));
        } catch (...) {
            // the error being reported goes on
        }
        --trace.Depth;
        --gLevels;
        b.Clean();
    };
    try {
        while (eip_ < size_) {
            executing = eip_;
            if (gStepLimit != 0 && ++gSteps > gStepLimit)
                RaiseScriptError("Script stopped after " + std::to_string(gStepLimit) + " steps");
            TraceEntry(b);
            Step(b, sub);
            ++eip_;
            if (stop_) {
                Finish(b, sub, result.get());
                break;
            }
        }
    } catch (...) {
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

void Machine::Finish(Buf& b, bool sub, _VAR_* result) {
    if (sub) {
        Unescape(b);
        if (b.Sel == 2 && !IsNilValue(b.R2)) ApplyPending(b);
        if (b.R1) result->Let(b.R1);
    } else if (_VAR_* cur = b.Cur()) {
        result->Let(cur);
    }
    stop_ = false;
}

// ---- skipping ----

std::size_t Machine::Find(std::size_t from, const OpSet& set, bool testFirst) const {
    int depth = 0;
    std::size_t i = from;
    if (testFirst && i < size_ && set.Has(code_[i].Opcode)) return i;
    while (i < size_) {
        const uint16_t op = code_[i].Opcode;
        ++i;
        if (op == 5 || op == 6 || op == 7) ++depth;
        if (op == 15 && depth > 0) --depth;
        if (i >= size_) return size_;
        const uint16_t next = code_[i].Opcode;
        if (next == 255) return i;
        if (depth == 0 && set.Has(next)) return i;
    }
    return size_;
}

// The position of the end of the block that the op 64 at POS opens; the
// last instruction when its operand names no position inside the code.
std::size_t Machine::BlockEnd(std::size_t pos) const {
    const std::string& text = OperandAt(pos);
    std::size_t end = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), end);
    if (ec != std::errc() || ptr != text.data() + text.size() || end <= pos || end >= size_)
        return size_ == 0 ? 0 : size_ - 1;
    return end;
}

// Where to go on after skipping the whole "if" statement at POS (its
// condition, its branch and every else branch chained to it).
std::size_t Machine::SkipIf(std::size_t pos) const { return SkipBranch(pos, 0); }

// Where to go on after the branch that starts at POS: after its block, or
// on the statement end or block end that closes it, and with a following
// "else" skipped as well.
std::size_t Machine::SkipBranch(std::size_t pos, int depth) const {
    if (pos >= size_) return size_;
    if (depth > 256) return Find(pos, kStatementEnd, true);
    const uint16_t op = code_[pos].Opcode;
    if (op == 66) {
        const std::size_t then = Find(pos, OpSet{0, 67, 65, 255}, false);
        if (OpAt(then) != 67) return then;
        return SkipBranch(then + 1, depth + 1);
    }
    if (op == 64) {
        const std::size_t after = BlockEnd(pos) + 1;
        if (OpAt(after) == 68 && after < size_) return SkipBranch(after + 1, depth + 1);
        return after;
    }
    const std::size_t end = Find(pos, kBranchEnd, true);
    if (OpAt(end) == 68 && end < size_) return SkipBranch(end + 1, depth + 1);
    if (OpAt(end) == 0 && end + 1 < size_ && OpAt(end + 1) == 68)
        return SkipBranch(end + 2, depth + 1);
    return end;
}

// ---- register helpers ----

void Machine::Unescape(Buf& b) {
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
            Chain(InstructionLayer(eip_, RunErrorText(2, literal)));
        }
    }
}

// R1 := R1 <pending binary operator> R2.
void Machine::ApplyPending(Buf& b) {
    _VAR_* v = nullptr;
    try {
        v = ApplyCore(b.R1, b.R2, b.BinOp);
    } catch (...) {
        Chain(kMathOperationError);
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
    if (b.Target == 1) MemberStore(b);
    if (b.Target == 2) ElementStore(b);
    VarPtr r(StatementResult(b));
    if (r) b.Result->Let(r.get());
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
            if (b.AssignOp == 0 || b.AssignOp == 16) {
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
                if (b.AssignOp > 16) b.Set(b.R1, ApplyCore(b.ResZ, b.R1, b.AssignOp));
                b.ResA->ExclusiveRange = b.RangeKind == 10;
                b.ResA->SetSlice(b.R3, b.R4, b.R1);
                b.Set(b.ResZ, b.ResA->Slice(b.R3, b.R4));
            } else if (b.R3) {
                if (b.AssignOp > 16) b.Set(b.R1, ApplyCore(b.ResZ, b.R1, b.AssignOp));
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
    try {
        _VAR_* r = nullptr;
        if (b.Target == 2 || b.AssignOp < 16 || b.AssignOp > 28) {
            if (b.NoOp && b.ResZ) r = b.ResZ->Clone();
        } else {
            if (!b.ResZ) RaiseScriptError(std::string("nothing to assign to"));
            VarPtr v;
            try {
                v.reset(ApplyCore(b.ResZ, b.R1, b.AssignOp));
            } catch (...) {
                Chain(kMathOperationError);
            }
            if (v.get() == b.ResZ)
                v.release();
            else
                b.ResZ->Let(v.get());
            r = b.ResZ->Clone();
        }
        b.AssignOp = 0;
        return r;
    } catch (...) {
        b.AssignOp = 0;
        Chain(kBufferResultError);
    }
}

// ---- instructions ----

void Machine::Step(Buf& b, bool sub) {
    const uint16_t op = code_[eip_].Opcode;
    const bool target = !sub && b.Sel == 0;
    switch (op) {
        case 0:
            if (sub)
                stop_ = true;
            else
                StatementEnd(b);
            return;
        case 1:
            try {
                b.SetCur(NewVarFromText(OperandAt(eip_), true));
            } catch (...) {
                Chain(InstructionLayer(eip_, RunErrorText(1, OperandAt(eip_))));
            }
            return;
        case 2:
            try {
                b.SetCur(NewStrVar(OperandAt(eip_)));
                b.Str(b.Sel) = true;
            } catch (...) {
                Chain(InstructionLayer(eip_, RunErrorText(2, OperandAt(eip_))));
            }
            return;
        case 3: OpVariable(b, target); return;
        case 4: OpMember(b, target); return;
        case 5: OpCall(b, target); return;
        case 6: OpIndex(b, target); return;
        case 7: OpSlice(b, target); return;
        case 8:
        case 9:
        case 10:
        case 11:
        case 15:
        case 65:
        case 67:
            if (sub) stop_ = true;
            return;
        case 60: {
            Unescape(b);
            if (!Truth(b.Cur())) {
                const std::size_t found =
                    Find(eip_, sub ? kSubEndOrColon : kStatementEndOrColon, false);
                JumpTo(OpAt(found) == 61 && found < size_ ? found + 1 : found);
            }
            b.SetCur(NewNilVar());
            return;
        }
        case 61: JumpTo(Find(eip_, sub ? kSubEnd : kStatementEnd, false)); return;
        case 64: return;
        case 66: OpIf(b); return;
        case 68: OpElse(sub); return;
        case 69: OpGoto(b); return;
        case 160:
        case 161:
        case 162:
        case 163:
            if (target && b.ResZ) {
                if (op == 160) b.ResZ->First();
                if (op == 161) b.ResZ->Last();
                if (op == 162) b.ResZ->Next();
                if (op == 163) b.ResZ->Prev();
            }
            return;
        case 255:
            stop_ = true;
            if (!sub) StatementEnd(b);
            return;
        default:
            if ((op >= 16 && op <= 28) || (op >= 32 && op <= 59)) OpOperator(b, sub, op);
            return;
    }
}

// The first node named NAME, none when absent; the cursor is not moved.
_VAR_* FindIn(GrafVarArray* table, const std::string& name) {
    if (!table) return nullptr;
    const TGraf* n = table->Head;
    for (int32_t left = table->Count; left > 0; --left, n = n->Next)
        if (n->Name == name) return static_cast<_VAR_*>(n->Value);
    return nullptr;
}

bool HasName(GrafVarArray* table, const std::string& name) {
    if (!table) return false;
    const TGraf* n = table->Head;
    for (int32_t left = table->Count; left > 0; --left, n = n->Next)
        if (n->Name == name) return true;
    return false;
}

void Machine::OpVariable(Buf& b, bool target) {
    const std::string& name = OperandAt(eip_);
    try {
        const bool global = !name.empty() && name[0] == '$';
        if (target) {
            if (global) {
                if (!GlobalTable) RaiseScriptError(std::string("the engine has not been started"));
                if (!HasName(GlobalTable, name)) GlobalTable->Add(name, NewNilVar());
            } else if (!HasName(locals_, name) && !HasName(ConstsTable, name) &&
                       !HasName(SystemTable, name)) {
                locals_->Add(name, NewNilVar());
            }
            b.Target = 0;
        }
        _VAR_* v = global ? FindIn(GlobalTable, name) : nullptr;
        if (!v) {
            if (_VAR_* c = FindIn(ConstsTable, name)) {
                v = c->Clone();
            } else if (_VAR_* s = FindIn(SystemTable, name)) {
                v = s->Clone();
            } else {
                v = FindIn(locals_, name);
                if (!v) v = NewNilVar();
            }
        }
        b.SetCur(v);
    } catch (...) {
        Chain(InstructionLayer(eip_, RunErrorText(3, name)));
    }
}

void Machine::OpMember(Buf& b, bool target) {
    const std::string& name = OperandAt(eip_);
    try {
        Unescape(b);
        if (!b.Cur()) b.SetCur(NewNilVar());
        if (target) {
            b.Target = 1;
            b.resP = name;
            // A member the object does not have reads as a new Nil value
            // and is made by the store at the statement end.
            b.R3 = b.R4 = nullptr;
            b.ResA = b.ResZ;
        }
        _VAR_* from = b.Cur();
        b.SetCur(from->Member(name, nullptr, false));
    } catch (...) {
        Chain(InstructionLayer(eip_, RunErrorText(4, name)));
    }
}

void Machine::OpCall(Buf& b, bool target) {
    if (target) {
        b.Target = 0;
        b.resP.clear();
        b.ResA = b.R3 = b.R4 = nullptr;
    }
    ++eip_;
    if (eip_ < size_ && code_[eip_].Opcode == 15) {
        ++eip_;  // no arguments: the ")" is consumed
    } else {
        while (eip_ < size_) {
            const std::size_t slot = b.Par.size();
            if (code_[eip_].Opcode == 8) {
                b.Par.push_back(NewNilVar());
                ++eip_;
            } else {
                b.Par.push_back(nullptr);
                try {
                    b.Par[slot] = Nested();
                } catch (...) {
                    Chain(InstructionLayer(eip_, RunErrorText(OpAt(eip_ - 1), SafeText(b.Par[slot]),
                                                              std::to_string(slot))));
                }
            }
            TraceEntry(b);
            const uint16_t t = OpAt(Term());
            if (t == 0 || t == 15 || t == 255) break;
        }
    }
    if (_VAR_* callee = b.Cur()) {
        try {
            std::unique_ptr<GrafVarArray> args =
                VarsToArgList(b.Par, static_cast<int32_t>(b.Par.size()) - 1, false, false);
            b.Par.clear();
            std::unique_ptr<MethodRef> record = GetCallTarget(callee);
            b.SetCur(record->Code(record->Data, args.get()));
        } catch (...) {
            Chain(InstructionLayer(eip_, RunErrorText(5, SafeText(callee))));
        }
    } else if (!b.Par.empty()) {
        // Parentheses without a callee only group: the first argument; the
        // others are released.
        b.SetCur(b.Par[0]);
        b.Par[0] = nullptr;
        b.ReleasePar();
    }
    JumpTo(AfterNested());
}

void Machine::OpIndex(Buf& b, bool target) {
    if (target) b.TargetElement();
    ++eip_;
    if (b.Cur()) {
        while (eip_ < size_) {
            VarPtr key = ListEntry();
            TraceEntry(b);
            if (target) {
                try {
                    b.Set(b.R3, key.release());
                    b.ResA = b.ResZ;
                    b.ResZ = nullptr;
                    try {
                        b.Set(b.ResZ, b.ResA->Index(b.R3));
                    } catch (...) {
                        Chain(kBufferSelectError);
                    }
                    b.StrZ = false;
                } catch (...) {
                    Chain(InstructionLayer(eip_, RunErrorText(6, SafeText(b.ResA))));
                }
            } else {
                _VAR_* from = b.Cur();
                try {
                    b.SetCur(from->Index(key.get()));
                } catch (...) {
                    Chain(InstructionLayer(eip_, RunErrorText(6, SafeText(from))));
                }
            }
            if (ListEnded()) break;
        }
    } else {
        // Brackets without a value build an array.
        VarPtr array(NewArrayVar());
        GrafVarArray* items = ArrayItems(array.get());
        if (eip_ < size_ && code_[eip_].Opcode == 15) {
            ++eip_;  // []: an empty array
        } else {
            while (eip_ < size_) {
                VarPtr element = ListEntry();
                TraceEntry(b);
                if (eip_ < size_ && OpAt(Term()) == 11) {
                    const std::string key = SafeText(element.get());
                    VarPtr value;
                    try {
                        value.reset(Nested());
                    } catch (...) {
                        Chain(InstructionLayer(eip_, RunErrorText(11, key, OperandAt(eip_ - 1))));
                    }
                    TraceEntry(b);
                    items->Add(key, value.release());
                } else {
                    items->Add(std::to_string(items->Count), element.release());
                }
                if (ListEnded()) break;
            }
        }
        b.SetCur(array.release());
    }
    JumpTo(AfterNested());
}

void Machine::OpSlice(Buf& b, bool target) {
    if (target) b.TargetElement();
    ++eip_;
    if (!b.Cur()) b.SetCur(NewNilVar());
    while (eip_ < size_) {
        VarPtr start;
        try {
            start.reset(Nested());
            TraceEntry(b);
            uint16_t separator = OpAt(Term());
            VarPtr end;
            if (eip_ < size_ && (separator == 9 || separator == 10)) {
                end.reset(Nested());
                TraceEntry(b);
            } else {
                separator = 0;
                end.reset(start->Clone());
            }
            if (target) {
                b.ResA = b.ResZ;
                b.ResZ = nullptr;
                b.Set(b.R3, start->Clone());
                b.Set(b.R4, end->Clone());
                b.RangeKind = separator;
                try {
                    b.ResA->ExclusiveRange = separator == 10;
                    b.Set(b.ResZ, b.ResA->Slice(b.R3, b.R4));
                } catch (...) {
                    Chain(kBufferSelectError);
                }
                b.StrZ = false;
            } else {
                _VAR_* from = b.Cur();
                from->ExclusiveRange = separator == 10;
                b.SetCur(from->Slice(start.get(), end.get()));
            }
        } catch (...) {
            Chain(InstructionLayer(eip_, RunErrorText(7, SafeText(start.get()), OperandAt(eip_ - 1))));
        }
        if (ListEnded()) break;
    }
    JumpTo(AfterNested());
}

void Machine::OpOperator(Buf& b, bool sub, uint16_t op) {
    Unescape(b);
    b.NoOp = false;
    if (b.Sel == 0) {
        b.Sel = 1;
        b.AssignOp = op;
        return;
    }
    if (b.Sel == 2) ApplyPending(b);
    if ((op == 48 && !Truth(b.R1)) || (op == 49 && Truth(b.R1))) {
        // short cut: the rest of the expression is not evaluated
        JumpTo(Find(eip_, sub ? kSubEnd : kStatementEnd, false));
        return;
    }
    b.Sel = 2;
    b.BinOp = op;
}

void Machine::OpIf(Buf& b) {
    ++eip_;
    VarPtr condition(Nested());
    TraceEntry(b);
    const uint16_t t = OpAt(Term());
    if (t != 67) {
        if (eip_ < size_ && code_[eip_].Opcode == 67) {
            // the condition ended before its "then" (do ... while): the
            // branch follows the "then"
            ++eip_;
        } else if (eip_ >= size_ || t == 0 || t == 255) {
            // no "then": the statement ends here
            JumpTo(AfterNested());
            return;
        }
    }
    std::size_t next;
    if (Truth(condition.get())) {
        // into the branch (a block's "{" is stepped over)
        next = OpAt(eip_) == 64 && eip_ < size_ ? eip_ + 1 : eip_;
    } else {
        // past the branch, and past an "else" that follows it
        if (OpAt(eip_) == 64 && eip_ < size_) {
            next = BlockEnd(eip_) + 1;
        } else {
            next = Find(eip_, kBranchEnd, true);
            const uint16_t found = OpAt(next);
            if (next < size_ && found == 68) {
                JumpTo(next + 1);
                return;
            }
            if (next < size_ && found == 0) ++next;
        }
        if (next < size_ && OpAt(next) == 68) ++next;
    }
    JumpTo(next);
}

// "else" after a branch that ran: the else branch is skipped whole.
void Machine::OpElse(bool sub) {
    const std::size_t after = eip_ + 1;
    if (after >= size_) return;
    const uint16_t op = code_[after].Opcode;
    if (op == 64)
        JumpTo(BlockEnd(after) + 1);
    else if (op == 66)
        JumpTo(SkipIf(after));
    else
        JumpTo(Find(eip_, sub ? kSubEnd : kStatementEnd, false));
}

void Machine::OpGoto(Buf& b) {
    const std::string& name = OperandAt(eip_);
    const int64_t at = f_.FindLabel(name);
    if (at < 0) {
        try {
            RaiseScriptError("undefined label " + name);
        } catch (...) {
            Chain(InstructionLayer(eip_, RunErrorText(69, name)));
        }
    }
    b.Clean();
    JumpTo(static_cast<std::size_t>(at) + 1);
}

}  // namespace

// ---- interface ----

std::string RunErrorText(uint16_t Op, const std::string& p, const std::string& q) {
    return RunErrorText(Op, p, q, OpcodeSourceText(Op));
}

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

std::string ErrorContext(const CFuncVar& Script, std::size_t Position) {
    const std::vector<Instruction>& code = Script.Code;
    const std::size_t size = code.size();
    std::size_t from = 0;
    std::string text = "\";\"~>";
    bool found = false;
    for (std::size_t k = Position < size ? Position : size; k-- > 0;) {
        if (code[k].Opcode == 0) {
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
    for (std::size_t k = Position + 1; k < size && code[k].Opcode != 0; ++k)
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
