// The instructions of the machine.
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "engine/errors/no_single_value_error.h"
#include "engine/errors/run_error_text.h"
#include "engine/errors/script_error.h"
#include "engine/values/array_type.h"
#include "engine/values/bool_type.h"
#include "engine/values/int_type.h"
#include "engine/values/literals.h"
#include "engine/values/scalar_math.h"
#include "engine/values/string_type.h"
#include "engine/vm/machine.h"
#include "engine/vm/machine_private.h"
#include "engine/vm/trace_log.h"
#include "platform/console/stop_signals.h"

namespace vm {

_VAR_* Machine::Nested() { return Execute(true); }

VarPtr Machine::ListEntry() {
    try {
        return VarPtr(Nested());
    } catch (...) {
        Chain(InstructionLayer(eip_, RunErrorText(OpAt(eip_ - 1), std::string())));
    }
}

void Machine::DoConstant(Buf& b) {
    try {
        if (_VAR_* shared = SharedConstant(eip_, b.Sel))
            b.SetCur(shared);
        else
            b.SetCur(Constant(eip_));
    } catch (...) {
        Chain(InstructionLayer(eip_, RunErrorText(OpConstant, OperandAt(eip_))));
    }
}

void Machine::DoString(Buf& b) {
    try {
        b.SetCur(NewStrVar(OperandAt(eip_)));
        b.Str(b.Sel) = true;
    } catch (...) {
        Chain(InstructionLayer(eip_, RunErrorText(OpString, OperandAt(eip_))));
    }
}

namespace {

// The first node named NAME, none when absent; the cursor is not moved.
TGraf* FindIn(GrafVarArray* table, const std::string& name) {
    return table ? table->FindFirst(name) : nullptr;
}

bool HasName(GrafVarArray* table, const std::string& name) {
    return table && table->FindFirst(name) != nullptr;
}

}  // namespace

Machine::Machine(CFuncVar& script, GrafVarArray* locals)
    : f_(script),
      code_(script.Code),
      size_(script.Code.size()),
      locals_(locals),
      trace_(Trace()),
      tables_(TablesOf(script)),
      kinds_(tables_->Kinds),
      fates_(tables_->Fates),
      tails_(tables_->Tails),
      found_(tables_->Variables),
      constants_(tables_->Constants),
      gotoTargets_(tables_->GotoTargets),
      quickSites_(tables_->QuickSites) {
    if (kinds_.size() != size_) {
        kinds_.resize(size_);
        for (std::size_t p = 0; p < size_; ++p) kinds_[p] = KindOf(p);
        fates_.assign(size_, Fate::Unknown);
    }
}

std::shared_ptr<PositionTables> Machine::TablesOf(CFuncVar& script) {
    if (!script.Tables || script.Tables->Size != script.Code.size())
        script.Tables = std::make_shared<PositionTables>(script.Code.size());
    return script.Tables;
}

Machine::~Machine() {
    if (spareBool_) spareBool_->Release();
}

PositionTables::~PositionTables() {
    for (_VAR_* v : Constants)
        if (v) v->FreeOwned();
}

_VAR_* Machine::Constant(std::size_t pos) {
    if (constants_.empty()) constants_.resize(size_, nullptr);
    _VAR_*& kept = constants_[pos];
    if (!kept) {
        kept = NewVarFromText(OperandAt(pos), true);
        kept->TakeOver();
    }
    return kept->Clone();
}

namespace {

// What may follow a constant that is only read: the end of its expression
// or statement, or an operator that copies or compares its operands.
constexpr OpSet kReadsConstant{OpStatementEnd, OpComma,    OpRange, OpRangeExclusive, OpKey,
                               OpClose,        OpEnd,      OpThen,  OpHalt,           OpQuestion,
                               OpColon,        OpAdd,      OpSub,   OpMul,            OpDivide,
                               OpIntDiv,       OpMod,      OpBitAnd, OpBitOr,         OpBitXor,
                               OpBitNot,       OpShl,      OpShr,   OpConcat,         OpLogAnd,
                               OpLogOr,        OpLogXor,   OpNot,   OpEqual,          OpNotEqual,
                               OpLess,         OpGreater,  OpLessEqual, OpGreaterEqual, OpIdentical,
                               OpNotIdentical};

}  // namespace

_VAR_* Machine::SharedConstant(std::size_t pos, uint8_t sel) {
    // The target register is changed by the statement's assignment, the
    // left operand by an assignment operator inside an expression. The
    // trace shows each register's value as a temporary or not.
    if (sel == 0 || trace_.Enabled()) return nullptr;
    const uint16_t next = OpAt(pos + 1);
    const bool assigns = next >= OpAssign && next <= OpConcatAssign;
    if (!kReadsConstant.Has(next) && !(assigns && sel == 2)) return nullptr;
    if (constants_.empty() || !constants_[pos]) {
        // Made by the first copy, which the registers release.
        VarPtr first(Constant(pos));
    }
    return constants_[pos];
}

int64_t Machine::GotoTarget(std::size_t pos) {
    if (gotoTargets_.empty()) gotoTargets_.resize(size_);
    std::optional<int64_t>& at = gotoTargets_[pos];
    if (!at) at = f_.FindLabel(OperandAt(pos));
    return *at;
}

const Found& Machine::LookUpVariable(std::size_t pos, const std::string& name, bool global) {
    if (found_.empty()) found_.resize(size_);
    Found& f = found_[pos];
    GrafVarArray* tables[4] = {GlobalTable, ConstsTable, SystemTable, locals_};
    f.Where = Home::None;
    f.Node = nullptr;
    const Home homes[4] = {Home::Global, Home::Consts, Home::System, Home::Local};
    // The first node of the name in a table, when it holds a value.
    for (int i = global ? 0 : 1; i < 4; ++i) {
        TGraf* n = FindIn(tables[i], name);
        if (n && n->Value) {
            f.Where = homes[i];
            f.Node = n;
            break;
        }
    }
    for (int i = 0; i < 4; ++i) f.Versions[i] = VersionOf(tables[i]);
    return f;
}

void Machine::DoVariable(Buf& b, bool target) {
    const std::string& name = OperandAt(eip_);
    try {
        const bool global = !name.empty() && name[0] == '$';
        // A name found with a value is held by its table already (a "$"
        // name by the Global table).
        const Found* held = &FindVariable(eip_, name, global);
        if (!target || (held->Where != Home::None && (!global || held->Where == Home::Global))) {
            if (target) b.Target = StoreTarget::Variable;
        } else {
            held = nullptr;
            // A target that no table holds is made: a "$" name in the
            // Global table, any other in the Local table.
            if (global) {
                if (!GlobalTable) RaiseScriptError(std::string("the engine has not been started"));
                if (!HasName(GlobalTable, name)) GlobalTable->Add(name, NewNilVar());
            } else if (!HasName(locals_, name) && !HasName(ConstsTable, name) &&
                       !HasName(SystemTable, name)) {
                locals_->Add(name, NewNilVar());
            }
            b.Target = StoreTarget::Variable;
        }
        const Found& f = held ? *held : FindVariable(eip_, name, global);
        _VAR_* v = f.Node ? static_cast<_VAR_*>(f.Node->Value) : nullptr;
        _VAR_* entry = nullptr;
        switch (f.Where) {
            case Home::Consts:
            case Home::System: v = v->Clone(); break;  // a node found holds a value
            case Home::Global:
            case Home::Local: entry = v; break;
            case Home::None: break;
        }
        if (!v) v = NewNilVar();
        b.SetCur(v);
        if (b.Sel == 0) {
            b.Variable = entry;
            b.VariableIsLocal = f.Where == Home::Local;
        }
    } catch (...) {
        Chain(InstructionLayer(eip_, RunErrorText(OpVariable, name)));
    }
}

void Machine::DoMember(Buf& b, bool target) {
    const std::string& name = OperandAt(eip_);
    try {
        Unescape(b);
        if (!b.Cur()) b.SetCur(NewNilVar());
        if (target) {
            b.Target = StoreTarget::Member;
            b.resP = name;
            // A member the object does not have reads as a new Nil value
            // and is made by the store at the statement end.
            b.R3 = b.R4 = nullptr;
            b.ResA = b.ResZ;
        }
        _VAR_* from = b.Cur();
        b.SetCur(from->Member(name, nullptr, false));
    } catch (const NoSingleValueError&) {
        // The target of a plain "=" is read only to be replaced.
        if (!target || OpAt(eip_ + 1) != OpAssign) Chain(InstructionLayer(eip_, RunErrorText(OpMember, name)));
        b.SetCur(NewNilVar());
    } catch (...) {
        Chain(InstructionLayer(eip_, RunErrorText(OpMember, name)));
    }
}

void Machine::DoCall(Buf& b, bool target) {
    if (target) {
        b.Target = StoreTarget::Variable;
        b.resP.clear();
        b.ResA = b.R3 = b.R4 = nullptr;
    }
    ++eip_;
    if (eip_ < size_ && code_[eip_].Opcode == OpClose) {
        ++eip_;  // no arguments: the ")" is consumed
    } else {
        while (eip_ < size_) {
            const std::size_t slot = b.Par.size();
            if (code_[eip_].Opcode == OpComma) {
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
            if (t == OpStatementEnd || t == OpClose || t == OpHalt) break;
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
            Chain(InstructionLayer(eip_, RunErrorText(OpParen, SafeText(callee))));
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

void Machine::DoIndex(Buf& b, bool target) {
    if (target) b.TargetElement();
    ++eip_;
    if (b.Cur()) {
        while (eip_ < size_) {
            _VAR_* held = target ? nullptr : QuickKey(b.Cur());
            VarPtr key;
            if (!held) {
                key = ListEntry();
                TraceEntry(b);
            }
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
                    Chain(InstructionLayer(eip_, RunErrorText(OpIndex, SafeText(b.ResA))));
                }
            } else {
                _VAR_* from = b.Cur();
                try {
                    b.SetCur(from->Index(held ? held : key.get()));
                } catch (...) {
                    Chain(InstructionLayer(eip_, RunErrorText(OpIndex, SafeText(from))));
                }
            }
            if (ListEnded()) break;
        }
    } else {
        // Brackets without a value build an array.
        VarPtr array(NewArrayVar());
        GrafVarArray* items = ArrayItems(array.get());
        if (eip_ < size_ && code_[eip_].Opcode == OpClose) {
            ++eip_;  // []: an empty array
        } else {
            while (eip_ < size_) {
                VarPtr element = ListEntry();
                TraceEntry(b);
                if (eip_ < size_ && OpAt(Term()) == OpKey) {
                    const std::string key = SafeText(element.get());
                    VarPtr value;
                    try {
                        value.reset(Nested());
                    } catch (...) {
                        Chain(InstructionLayer(eip_, RunErrorText(OpKey, key, OperandAt(eip_ - 1))));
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

void Machine::DoSlice(Buf& b, bool target) {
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
            if (eip_ < size_ && (separator == OpRange || separator == OpRangeExclusive)) {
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
                    b.ResA->ExclusiveRange = separator == OpRangeExclusive;
                    b.Set(b.ResZ, b.ResA->Slice(b.R3, b.R4));
                } catch (...) {
                    Chain(kBufferSelectError);
                }
                b.StrZ = false;
            } else {
                _VAR_* from = b.Cur();
                from->ExclusiveRange = separator == OpRangeExclusive;
                b.SetCur(from->Slice(start.get(), end.get()));
            }
        } catch (...) {
            Chain(InstructionLayer(
                eip_, RunErrorText(OpSlice, SafeText(start.get()), OperandAt(eip_ - 1))));
        }
        if (ListEnded()) break;
    }
    JumpTo(AfterNested());
}

void Machine::DoOperator(Buf& b, bool sub, uint16_t op) {
    Unescape(b);
    b.NoOp = false;
    if (b.Sel == 0) {
        b.Sel = 1;
        b.AssignOp = op;
        return;
    }
    if (b.Sel == 2) ApplyPending(b);
    if ((op == OpLogAnd && !Truth(b.R1)) || (op == OpLogOr && Truth(b.R1))) {
        // short cut: the rest of the expression is not evaluated
        JumpTo(Find(eip_, sub ? kSubEnd : kStatementEnd, false));
        return;
    }
    b.Sel = 2;
    b.BinOp = op;
}

_VAR_* Machine::HeldVariable(std::size_t pos, bool entryOnly) {
    if (OpAt(pos) != OpVariable || pos >= size_) return nullptr;
    const std::string& name = OperandAt(pos);
    const Found& f = FindVariable(pos, name, !name.empty() && name[0] == '$');
    const bool entry = f.Where == Home::Local || f.Where == Home::Global;
    if (!f.Node || f.Where == Home::None || (entryOnly && !entry)) return nullptr;
    return static_cast<_VAR_*>(f.Node->Value);
}

bool Machine::InPlaceReads() const {
    return !trace_.Enabled() && gStepLimit == 0 && gLevels < kMaxLevelNesting && platform::StopSignal() == 0;
}

std::optional<bool> Machine::QuickCondition() {
    if (!InPlaceReads() || eip_ + 3 >= size_) return std::nullopt;
    if (OpAt(eip_ + 3) != OpThen)
        return (kinds_[eip_ - 1] & kQuickSizeKind) != 0 ? QuickSizeCondition() : std::nullopt;
    const std::size_t p = eip_;
    const uint16_t op = OpAt(p);
    const uint16_t second = OpAt(p + 1);
    if (op == OpVariable && IsComparison(second)) {
        // Consts and System entries read as copies of theirs: the same
        // integers.
        const int64_t* a = PlainInt(HeldVariable(p, false));
        if (!a) return std::nullopt;
        const int64_t* b = nullptr;
        if (OpAt(p + 2) == OpConstant) {
            try {
                b = PlainInt(SharedConstant(p + 2, 2));
            } catch (...) {
                return std::nullopt;  // the nested level reports it
            }
        } else {
            b = PlainInt(HeldVariable(p + 2, false));
        }
        if (!b) return std::nullopt;
        eip_ = p + 4;
        return IntCompare(*a, *b, second);
    }
    if (op == OpNot && second == OpVariable && OpAt(p + 2) == OpMember && OperandAt(p + 2) == "EOF") {
        const std::optional<bool> eof = PlainArrayEof(HeldVariable(p + 1, true));
        if (!eof) return std::nullopt;
        eip_ = p + 4;
        return !*eof;
    }
    return std::nullopt;
}

std::optional<bool> Machine::QuickSizeCondition() {
    const std::size_t p = eip_;
    const uint16_t second = OpAt(p + 1);
    // The two variables' nodes, kept with the position like a quick
    // statement's.
    QuickSite* site = KeptSite(p);
    if (!site) {
        site = &RenewSite(p);
        site->Target = NodeOf(p, false);
        site->From = NodeOf(p + 2, true);
    }
    if (!site->Target || !site->From) return std::nullopt;
    const int64_t* a = PlainInt(static_cast<_VAR_*>(site->Target->Value));
    if (!a) return std::nullopt;
    const std::optional<int64_t> size = PlainArraySize(static_cast<_VAR_*>(site->From->Value));
    if (!size) return std::nullopt;
    eip_ = p + 5;
    return IntCompare(*a, *size, second);
}

_VAR_* Machine::QuickKey(_VAR_* from) {
    if (eip_ + 1 >= size_ || OpAt(eip_) != OpVariable || OpAt(eip_ + 1) != OpClose || !IsPlainArray(from) ||
        !InPlaceReads())
        return nullptr;
    _VAR_* key = HeldVariable(eip_, true);
    if (!KeyInPlace(key)) return nullptr;
    eip_ += 2;
    return key;
}

QuickSite& Machine::RenewSite(std::size_t pos) {
    if (quickSites_.empty()) quickSites_.resize(size_);
    QuickSite& site = quickSites_[pos];
    site = QuickSite{};
    site.Versions[0] = VersionOf(GlobalTable);
    site.Versions[1] = VersionOf(ConstsTable);
    site.Versions[2] = VersionOf(SystemTable);
    site.Versions[3] = VersionOf(locals_);
    return site;
}

TGraf* Machine::NodeOf(std::size_t pos, bool entryOnly) {
    const std::string& name = OperandAt(pos);
    const Found& f = FindVariable(pos, name, !name.empty() && name[0] == '$');
    if (f.Where == Home::None || (entryOnly && f.Where != Home::Local && f.Where != Home::Global)) return nullptr;
    return f.Node;
}

const QuickSite* Machine::FindQuickSite(std::size_t pos) {
    QuickSite& site = RenewSite(pos);
    const std::string& name = OperandAt(pos);
    const bool global = !name.empty() && name[0] == '$';
    const Found& target = FindVariable(pos, name, global);
    const bool element = (kinds_[pos] & kQuickElementKind) != 0;
    TGraf* from = OpAt(pos + 2) == OpVariable ? NodeOf(pos + 2, true) : nullptr;
    TGraf* key = element ? NodeOf(pos + 4, true) : nullptr;
    if (!target.Node || target.Where != (global ? Home::Global : Home::Local) ||
        (OpAt(pos + 2) == OpVariable && !from) || (element && !key))
        return nullptr;
    site.Target = target.Node;
    site.TargetIsLocal = target.Where == Home::Local;
    site.From = from;
    site.Key = key;
    return &site;
}

bool Machine::QuickStatement(Buf& b, std::size_t& executing) {
    if (b.Sel != 0 || b.ResZ || b.R1 || b.AssignOp != 0 || b.Target != StoreTarget::Variable || !InPlaceReads())
        return false;
    // Statements that end in place are followed by the next quick one as
    // the loop would go on to it.
    for (bool first = true;; first = false) {
        const std::size_t p = eip_;
        const std::size_t end = QuickOne(b, p);
        if (end == 0) {
            if (first) return false;
            // The loop runs it, a statement start as it is.
            eip_ = p - 1;
            statementStart_ = true;
            return true;
        }
        if (end == p) return true;  // its statement end runs next
        const std::size_t next = end + 1;
        if (next >= size_ || (kinds_[next] & (kQuickAssignKind | kQuickElementKind)) == 0 ||
            platform::StopSignal() != 0) {
            eip_ = end;
            statementStart_ = true;
            return true;
        }
        // The loop's work at the start of a statement.
        eip_ = executing = next;
        if (b.Pending) DropIfReplaced(b, next);
    }
}

std::size_t Machine::QuickOne(Buf& b, std::size_t p) {
    const QuickSite* site = QuickSiteAt(p);
    if (!site) return 0;
    _VAR_* value = nullptr;
    std::size_t end = p + 3;
    if ((kinds_[p] & kQuickElementKind) != 0) {
        _VAR_* from = static_cast<_VAR_*>(site->From->Value);
        _VAR_* key = static_cast<_VAR_*>(site->Key->Value);
        if (!IsPlainArray(from) || !KeyInPlace(key)) return 0;
        // What the subscript's instruction, which may change values, does
        // to a pending result first.
        if (b.Pending) Settle(b);
        value = PlainArrayElement(from, key);
        if (!value) value = NewNilVar();
        end = p + 6;
    } else if (site->From) {
        value = static_cast<_VAR_*>(site->From->Value);
    } else {
        // The machine's own value, once the constant has been made (a
        // constant only read before a statement end, SharedConstant).
        if (constants_.empty() || !constants_[p + 2]) return 0;
        value = constants_[p + 2];
    }
    _VAR_* target = static_cast<_VAR_*>(site->Target->Value);
    const uint16_t op = OpAt(p + 1);
    if (value->IsTemp() || !EndInPlace(b, target, value, op)) {
        // What the variable, the assignment operator and the value leave,
        // for the statement end that runs next.
        SetQuickRegisters(b, target, value, op, site->TargetIsLocal);
        eip_ = end - 1;
        return p;
    }
    // What the statement end leaves: the target pending as the result.
    b.Pending = target;
    b.PendingIsLocal = site->TargetIsLocal;
    b.NoOp = false;
    if (gFailed.Known && gFailed.Nesting > gRuns.size()) gFailed.Known = false;
    return end;
}

bool Machine::EndInPlace(Buf& b, _VAR_* target, _VAR_* value, uint16_t op) {
    // The shapes that StatementValue gives without a new value: a scalar or
    // a text of one type copied over, an integer changed by one.
    const int64_t* a = op == OpAssign ? nullptr : PlainInt(target);
    const int64_t* n = a ? PlainInt(value) : nullptr;
    if (op == OpAssign ? value->ValueType != target->ValueType
                       : !n || (op != OpAddAssign && op != OpSubAssign && op != OpMulAssign))
        return false;
    // What the loop does at the statement end first (EndMayChange: only the
    // target changes).
    if (b.Pending == target) Settle(b);
    if (op == OpAssign) return LetScalar(target, value) || LetText(target, value);
    target->IntBits = op == OpAddAssign ? WrapAdd(*a, *n) : op == OpSubAssign ? WrapSub(*a, *n) : WrapMul(*a, *n);
    target->MarkChanged();
    return true;
}

void Machine::SetQuickRegisters(Buf& b, _VAR_* target, _VAR_* value, uint16_t op, bool local) {
    b.ResZ = target;
    b.StrZ = false;
    b.Variable = target;
    b.VariableIsLocal = local;
    b.NoOp = false;
    b.Sel = 1;
    b.AssignOp = op;
    b.Set(b.R1, value);
    b.Str1 = false;
}

void Machine::DoIf(Buf& b) {
    ++eip_;
    const std::optional<bool> quick = QuickCondition();
    VarPtr condition;
    if (!quick) {
        condition.reset(Nested());
        TraceEntry(b);
    }
    const uint16_t t = OpAt(Term());
    if (t != OpThen) {
        if (eip_ < size_ && code_[eip_].Opcode == OpThen) {
            // the condition ended before its "then" (do ... while): the
            // branch follows the "then"
            ++eip_;
        } else if (eip_ >= size_ || t == OpStatementEnd || t == OpHalt) {
            // no "then": the statement ends here
            JumpTo(AfterNested());
            return;
        }
    }
    const bool truth = quick ? *quick : Truth(condition.get());
    if (!quick) KeepSpareBool(condition);
    const std::size_t at = BranchTarget(eip_, truth);
    if (quick && truth && OpAt(at) == OpGoto && GotoTarget(at) >= 0 && platform::StopSignal() == 0) {
        // The branch's goto (a loop's), as the loop would run it next: a
        // statement start of an instruction that changes no value.
        eip_ = at;
        if (b.Pending) DropIfReplaced(b, at);
        DoGoto(b);
        return;
    }
    JumpTo(at);
}

std::size_t Machine::BranchTarget(std::size_t at, bool truth) const {
    // into the branch (a block's "{" is stepped over)
    if (truth) return OpAt(at) == OpBegin && at < size_ ? at + 1 : at;
    // past the branch, and past an "else" that follows it
    std::size_t next;
    if (OpAt(at) == OpBegin && at < size_) {
        next = BlockEnd(at) + 1;
    } else {
        next = Find(at, kBranchEnd, true);
        const uint16_t found = OpAt(next);
        if (next < size_ && found == OpElse) return next + 1;
        if (next < size_ && found == OpStatementEnd) ++next;
    }
    if (next < size_ && OpAt(next) == OpElse) ++next;
    return next;
}

void Machine::KeepSpareBool(VarPtr& condition) {
    _VAR_* v = condition.get();
    // Only a plain boolean that nothing else knows of: one this machine
    // made, never retyped, renamed, given attributes or watched.
    if (spareBool_ || !v || !v->IsTemp() || v->Keeper() != &condition || boolName_.empty() ||
        !v->Data || v->ValueType != BuiltinTypeObject(BuiltinType::Bool) ||
        typeid(*v->ValueType) != typeid(_Bool_) || v->Attributes() || v->HasLifeToken() ||
        v->TypeName != boolName_)
        return;
    spareBool_ = condition.release();
    spareBool_->CallPending = false;
    spareBool_->ExclusiveRange = false;
}

// "else" after a branch that ran: the else branch is skipped whole.
void Machine::DoElse(bool sub) {
    const std::size_t after = eip_ + 1;
    if (after >= size_) return;
    const uint16_t op = code_[after].Opcode;
    if (op == OpBegin)
        JumpTo(BlockEnd(after) + 1);
    else if (op == OpIf)
        JumpTo(SkipIf(after));
    else
        JumpTo(Find(eip_, sub ? kSubEnd : kStatementEnd, false));
}

void Machine::DoGoto(Buf& b) {
    const int64_t at = GotoTarget(eip_);
    if (at < 0) {
        const std::string& name = OperandAt(eip_);
        try {
            RaiseScriptError("undefined label " + name);
        } catch (...) {
            Chain(InstructionLayer(eip_, RunErrorText(OpGoto, name)));
        }
    }
    b.Clean();
    JumpTo(static_cast<std::size_t>(at) + 1);
}

}  // namespace vm
