// What the parts of the machine share: the process-wide run state, small
// helpers, the opcode sets that end a level, and the Machine class that
// runs one script. Private to engine/vm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/compiler/func_var.h"
#include "engine/compiler/opcodes.h"
#include "engine/values/int_type.h"
#include "engine/values/name_tables.h"
#include "engine/values/string_type.h"
#include "engine/vm/machine_registers.h"
#include "engine/vm/register_texts.h"
#include "engine/vm/trace_log.h"

namespace vm {

// ---- process-wide run state ----

struct ActiveRun {
    const CFuncVar* Script;
    GrafVarArray* Locals;
};

extern std::vector<ActiveRun> gRuns;
extern GrafVarArray* gActArs;
extern unsigned gLevels;
extern uint64_t gStepLimit;
extern uint64_t gSteps;  // instructions run by the current top-level run

// The Local dump of the innermost failed run, kept for the error log.
struct FailedRun {
    bool Known = false;
    std::size_t Nesting = 0;  // number of runs active when it was taken
    std::string Locals;
};
extern FailedRun gFailed;

// ---- small helpers ----

// The text of V; empty for none, "ERROR" when making the text fails.
std::string SafeText(_VAR_* v);
bool Truth(_VAR_* v);
// Raises the error being handled again, chained with OUTER.
[[noreturn]] void Chain(const std::string& outer);

// Which operands of ApplyCore are temporaries that nothing reads after the
// operator (see Buf::Spare): the operator may use them up instead of
// working on a copy of them.
enum Spare : uint8_t { NoSpare = 0, SpareLeft = 1, SpareRight = 2 };

// The operator without any release of its operands: the result is LEFT
// itself (compound assignments, and with SpareLeft the operators that
// otherwise work on a copy of LEFT), RIGHT itself (an assignment or a
// unary operator with SpareRight) or a new value.
_VAR_* ApplyCore(_VAR_* left, _VAR_* right, uint16_t op, uint8_t spare = NoSpare);
// Whether T is the engine's own integer, number or boolean type.
bool IsPlainScalar(const _Type_* t);
// DST := SRC as Let does it, for an integer, number or boolean over one of
// the same type, neither with attributes: the scalar is copied into DST's
// storage instead of freeing it and making it again. False when not so.
bool LetScalar(_VAR_* dst, _VAR_* src);
// DST := SRC as Let does it, for a text that is not a temporary over a text
// that no call has made current, neither with attributes: the text is
// copied into DST's storage. False when not so (a temporary is moved by
// Let instead).
bool LetText(_VAR_* dst, _VAR_* src);
// Whether OP compares; then IntCompare is what it gives for two integers.
bool IsComparison(uint16_t op);
bool IntCompare(int64_t a, int64_t b, uint16_t op);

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
constexpr OpSet kSubEnd{OpStatementEnd, OpComma, OpRange, OpRangeExclusive, OpKey,
                        OpClose,        OpEnd,   OpThen,  OpHalt};
constexpr OpSet kStatementEnd{OpStatementEnd, OpEnd, OpElse, OpHalt};
constexpr OpSet kSubEndOrColon{OpStatementEnd, OpComma, OpRange, OpRangeExclusive, OpKey,
                               OpClose,        OpColon, OpEnd,   OpThen,           OpHalt};
constexpr OpSet kStatementEndOrColon{OpStatementEnd, OpColon, OpEnd, OpElse, OpHalt};
// What ends the one-statement branch of an "if".
constexpr OpSet kBranchEnd{OpStatementEnd, OpEnd, OpElse, OpHalt};

// ---- the machine of one run ----

// The fixed text of the trace entries at one depth (machine_trace.cpp).
struct EntryPieces;

// The end of the trace entry at a code position, from the "Par: " line on:
// the flags and the instruction line, kept with what it was made from, as
// an instruction mostly finds the same flags each time it runs. The
// arguments' lines, when there are any, go after the "Par: " line.
struct EntryTail {
    std::string Line;  // the instruction line, made once (InstructionLine)
    std::string Text;
    std::string ResP;
    uint16_t Depth = 0;
    uint16_t AssignOp = 0;
    uint16_t BinOp = 0;
    uint8_t Sel = 0;
    uint8_t StrFlags = 0;  // StrZ, Str1 and Str2 as bits 0 to 2
    bool Made = false;

    bool Holds(const Buf& b, uint16_t depth) const;
    // Text made for B's flags at DEPTH, the instruction line LINE last.
    void Make(const Buf& b, const EntryPieces& p, uint16_t depth, const std::string& line);
};

// Where the name of a variable instruction stands: the first of the Global
// table (for a "$" name), the constants, the system objects and the Local
// table that holds it, with the tables' versions when it was found.
enum class Home : uint8_t { None, Global, Consts, System, Local };
struct Found {
    Home Where = Home::None;
    TGraf* Node = nullptr;
    uint64_t Versions[4] = {0, 0, 0, 0};
};

// What a statement read in place (QuickStatement) found of its variables,
// kept while none of the tables changes its names (the versions of the
// Global, Consts, System and Local tables when it was found; none yet
// while the last is 0): the nodes of its target, of its value or array
// (none for a constant) and of its key.
struct QuickSite {
    uint64_t Versions[4] = {0, 0, 0, 0};
    TGraf* Target = nullptr;
    TGraf* From = nullptr;
    TGraf* Key = nullptr;
    bool TargetIsLocal = false;
};

// What becomes of a result pending before the statement that begins at a
// code position, with the trace off: Replaced when every way the level
// can go on from there replaces it before the level ends (ReplacedOnEveryWay),
// so that nothing reads it; Kept otherwise.
enum class Fate : uint8_t { Unknown, Kept, Replaced };

// What the loop asks of each instruction, by position (KindOf): a new
// statement begins after it; it may change values (MayChangeValues, less
// an "if" whose condition only reads, and a literal with embedded code);
// it calls a variable with arguments that are only variables, constants
// and the operators that read them (a call that MayChangeCallee tells
// about).
inline constexpr uint8_t kBoundaryKind = 1;
inline constexpr uint8_t kMayChangeKind = 2;
inline constexpr uint8_t kPlainCallKind = 4;
// A variable that begins the shape of a statement read in place
// (QuickStatement): an assignment to it of one variable or constant, or of
// one element of a variable subscripted by a variable.
inline constexpr uint8_t kQuickAssignKind = 8;
inline constexpr uint8_t kQuickElementKind = 16;
// An "if" whose condition is an integer variable compared with the Size of
// a variable (QuickSizeCondition).
inline constexpr uint8_t kQuickSizeKind = 32;

// The tables that the machine makes by code position, each entry when it
// is first asked for: made by a script's first run and kept with the
// compiled script for the runs after it (runs of it that nest share them).
struct PositionTables {
    explicit PositionTables(std::size_t size) : Size(size) {}
    ~PositionTables();
    PositionTables(const PositionTables&) = delete;
    PositionTables& operator=(const PositionTables&) = delete;

    const std::size_t Size;  // the code's size they were made for
    std::vector<uint8_t> Kinds;
    std::vector<Fate> Fates;
    std::vector<EntryTail> Tails;
    std::vector<Found> Variables;
    std::vector<_VAR_*> Constants;  // owned here
    std::vector<std::optional<int64_t>> GotoTargets;  // GotoTarget, once looked up
    std::vector<QuickSite> QuickSites;
};

class Machine {
public:
    Machine(CFuncVar& script, GrafVarArray* locals);
    ~Machine();
    // The script's tables by code position, made for its code when it has
    // none for it.
    static std::shared_ptr<PositionTables> TablesOf(CFuncVar& script);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // One level of the loop; returns its result, a new temporary.
    _VAR_* Execute(bool sub);

    std::size_t Eip() const { return eip_; }

private:
    uint16_t OpAt(std::size_t pos) const {
        return pos < size_ ? code_[pos].Opcode : static_cast<uint16_t>(OpHalt);
    }
    const std::string& OperandAt(std::size_t pos) const {
        if (pos < size_ && code_[pos].Operand < f_.Pool.size()) return f_.Pool[code_[pos].Operand];
        return f_.OperandText(pos);
    }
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
        if (t != OpStatementEnd && t != OpHalt) return eip_;
        if (t == OpStatementEnd && eip_ < size_ && code_[eip_].Opcode == OpClose) return eip_ + 1;
        return eip_ - 1;
    }
    // Whether the nested level that just returned ended its list.
    bool ListEnded() const {
        if (eip_ >= size_) return true;
        const uint16_t t = OpAt(Term());
        return t == OpStatementEnd || t == OpClose || t == OpHalt;
    }

    void Step(Buf& b, bool sub);
    void Finish(Buf& b, bool sub, VarPtr& result);
    void TraceEntry(Buf& b) {
        if (trace_.Enabled()) WriteTraceEntry(b);
    }
    void WriteTraceEntry(Buf& b);
    // The trace's instruction line of the code position POS after "-> eip: ",
    // its line end included; made once per position into tails_, which
    // the caller has sized.
    const std::string& InstructionLine(std::size_t pos);

    // The first position from FROM on at parenthesis depth 0 whose opcode is
    // in SET; FROM itself is taken without a test unless TESTFIRST. A HALT
    // ends the search at any depth; the end of the code gives the size.
    std::size_t Find(std::size_t from, const OpSet& set, bool testFirst) const;
    std::size_t BlockEnd(std::size_t pos) const;
    std::size_t SkipIf(std::size_t pos) const;
    std::size_t SkipBranch(std::size_t pos, int depth) const;

    // The pending result of B becomes its copy in the level's result. As
    // the LAST one of a run's own level (not a nested part) the run's
    // Local table is cleared right after, so a pending entry of it is
    // moved instead of copied.
    void Settle(Buf& b, bool last = false);
    // Whether the statement that begins at POS stores into a variable and
    // so ends with a result of its own whenever it ends without an error,
    // nothing in it jumping out of it.
    bool YieldsResult(std::size_t pos) const;
    // Whether every way the level can go on from the statement that begins
    // at POS comes to the end of a statement that YieldsResult before the
    // level ends: a result pending before POS is then replaced whenever the
    // level ends without an error. The ways followed are statements
    // without jumps, gotos, the two ways of an "if" and an "else" skipped;
    // any other statement (a halt, the end of the code) counts as a way
    // that ends the level.
    bool ReplacedOnEveryWay(std::size_t pos) const;
    // The statement starts that the level may go on at after the statement
    // that begins at POS, when it is one of the shapes ReplacedOnEveryWay
    // follows; false otherwise (NEXT is then left as it is).
    bool NextStatements(std::size_t pos, std::vector<std::size_t>& next) const;
    // Whether the instruction OP can change or free a value that the
    // registers do not hold (a call, a store, a cursor move, a nested part).
    static bool MayChangeValues(uint16_t op);
    // The loop's kinds of the instruction at POS (kBoundaryKind ...).
    uint8_t KindOf(std::size_t pos) const;
    // Whether the instruction OP at the current position, of kind KIND, may
    // change the value pending in B: what MayChangeValues says, less the
    // statement end that stores nothing but into another variable
    // (EndMayChange) and the call of a system function that a pending
    // entry of the Local table cannot be reached from (MayChangeCallee).
    bool MayChangePending(const Buf& b, uint16_t op, uint8_t kind);
    static bool EndMayChange(const Buf& b);
    bool MayChangeCallee(const Buf& b);

    // Unescapes the string literals in B's registers; most steps find none.
    void Unescape(Buf& b) {
        if (b.StrZ || b.Str1 || b.Str2) UnescapeLiterals(b);
    }
    void UnescapeLiterals(Buf& b);
    void ApplyPending(Buf& b);
    void StatementEnd(Buf& b);
    // The statement's result: a copy of StatementValue, none when it has none.
    _VAR_* StatementResult(Buf& b);
    // The value that the statement's result is a copy of (after the
    // assignment it applies), none when it has none.
    _VAR_* StatementValue(Buf& b);
    void MemberStore(Buf& b);
    void ElementStore(Buf& b);

    // Where the name of the variable instruction at POS stands (Found),
    // kept while none of the tables changes its names.
    const Found& FindVariable(std::size_t pos, const std::string& name, bool global) {
        if (pos < found_.size()) {
            const Found& f = found_[pos];
            if (f.Versions[3] != 0 && f.Versions[3] == VersionOf(locals_) && f.Versions[0] == VersionOf(GlobalTable) &&
                f.Versions[1] == VersionOf(ConstsTable) && f.Versions[2] == VersionOf(SystemTable))
                return f;
        }
        return LookUpVariable(pos, name, global);
    }
    // FindVariable when what was found at POS is not known or is out of date.
    const Found& LookUpVariable(std::size_t pos, const std::string& name, bool global);
    static uint64_t VersionOf(const GrafVarArray* table) { return table ? table->Version() : 0; }
    // A new temporary of the constant instruction at POS: a copy of the
    // value its text makes, which is made once.
    _VAR_* Constant(std::size_t pos);
    // The machine's own value of the constant at POS when the register SEL
    // only reads it there (constants read in place, machine.h); none
    // otherwise.
    _VAR_* SharedConstant(std::size_t pos, uint8_t sel);
    // The code position after the label of the goto at POS, -1 when there
    // is no such label; looked up once.
    int64_t GotoTarget(std::size_t pos);

    void DoConstant(Buf& b);
    void DoString(Buf& b);
    void DoVariable(Buf& b, bool target);
    void DoMember(Buf& b, bool target);
    void DoCall(Buf& b, bool target);
    void DoIndex(Buf& b, bool target);
    void DoSlice(Buf& b, bool target);
    void DoOperator(Buf& b, bool sub, uint16_t op);
    void DoIf(Buf& b);
    // Where an "if" goes on after its condition, the branch beginning at
    // AT (after the "then"): into the branch when TRUTH, else past it and
    // past an "else" that follows it.
    std::size_t BranchTarget(std::size_t at, bool truth) const;
    // The truth of the condition that begins at eip_ when it is one of the
    // shapes the loops test at every step, read without a nested level:
    // two integers compared (variables or a constant), an integer against
    // an array's Size, or "not" the EOF of an array variable. Then eip_ is past its "then"; none otherwise (eip_
    // unmoved). Only with the trace off and no step limit, as a nested
    // level writes entries and counts steps.
    std::optional<bool> QuickCondition();
    // The each loop's test among those: an integer variable compared with
    // the Size of an array variable (eip_ past its "then" as above).
    std::optional<bool> QuickSizeCondition();
    // Whether a nested level that only reads may be left out: with the
    // trace off and no step limit it writes no entry and counts no step.
    bool InPlaceReads() const;
    // The statement that begins at eip_, a variable of a quick kind
    // (kQuickAssignKind, kQuickElementKind), read in place up to its end:
    // when its variables are entries of the Local or the Global table, the
    // element read is one of a plain array by a key that QuickKey takes and
    // the trace is off with no step limit, the registers are left as its
    // instructions would leave them and eip_ on the last of them, so that
    // its statement end runs next. False otherwise, nothing changed.
    // Quick statements that follow it, each ending in place, run too;
    // EXECUTING is the position of the one running.
    bool QuickStatement(Buf& b, std::size_t& executing);
    // One quick statement at P: 0 when it is not one that runs in place
    // (nothing changed); P when the registers are left for its statement
    // end (eip_ on the instruction before it); the position of its
    // statement end when that has been done in place too.
    std::size_t QuickOne(Buf& b, std::size_t p);
    // A pending result that every way on from the statement at POS
    // replaces goes (Fate, known once per position).
    void DropIfReplaced(Buf& b, std::size_t pos) {
        Fate& fate = fates_[pos];
        if (fate == Fate::Unknown) fate = ReplacedOnEveryWay(pos) ? Fate::Replaced : Fate::Kept;
        if (fate == Fate::Replaced) b.Pending = nullptr;
    }
    // Whether KEY, a table's entry, is a key that a subscript reads in
    // place: an integer or a text without attributes.
    static bool KeyInPlace(const _VAR_* key) {
        if (!key || !key->ValueType || key->Attributes()) return false;
        // Told by the storage first, so that a type is compared with the one
        // it may be (a type_info comparison of two others compares names).
        const std::type_info& t = typeid(*key->ValueType);
        return key->ValueType->DataIsBits ? t == typeid(_Int_) : t == typeid(_String_);
    }
    // The site of the quick statement at POS with its nodes found for the
    // tables as they are now; none when a variable is not an entry of the
    // Local or the Global table (its target as DoVariable finds it without
    // making it: a "$" name in the Global table, any other in the Local).
    const QuickSite* QuickSiteAt(std::size_t pos) {
        if (pos < quickSites_.size() && Current(quickSites_[pos]))
            return quickSites_[pos].Target ? &quickSites_[pos] : nullptr;
        return FindQuickSite(pos);
    }
    // QuickSiteAt when the site at POS is out of date or new: renewed with
    // the nodes of its statement, left without them when one is not there.
    const QuickSite* FindQuickSite(std::size_t pos);
    // The statement end of a quick statement, TARGET OP VALUE, done in
    // place when StatementValue would change TARGET without a new value
    // (a scalar or a text copied over, an integer changed by an integer);
    // false, nothing changed, otherwise.
    bool EndInPlace(Buf& b, _VAR_* target, _VAR_* value, uint16_t op);
    // The registers as the quick statement's instructions leave them.
    static void SetQuickRegisters(Buf& b, _VAR_* target, _VAR_* value, uint16_t op, bool local);
    // The site kept at POS when it was found for the tables as they are
    // now; none when it is out of date or new.
    QuickSite* KeptSite(std::size_t pos) {
        return pos < quickSites_.size() && Current(quickSites_[pos]) ? &quickSites_[pos] : nullptr;
    }
    // Whether SITE was found for the tables as they are now.
    bool Current(const QuickSite& site) const {
        return site.Versions[3] != 0 && site.Versions[3] == VersionOf(locals_) &&
               site.Versions[0] == VersionOf(GlobalTable) && site.Versions[1] == VersionOf(ConstsTable) &&
               site.Versions[2] == VersionOf(SystemTable);
    }
    // The site at POS emptied, with the tables' versions now, to be filled
    // again.
    QuickSite& RenewSite(std::size_t pos);
    // The node that holds the variable of the instruction at POS as
    // FindVariable finds it (with ENTRYONLY only an entry of the Local or
    // the Global table); none otherwise.
    TGraf* NodeOf(std::size_t pos, bool entryOnly);
    // The key of a subscript of FROM that begins at eip_ when it is one
    // variable alone, an entry of the Local or the Global table holding an
    // integer or a text without attributes, and FROM is a plain array:
    // read in place instead of through a nested level and its copy. Then
    // eip_ is past the subscript's "]"; none otherwise (eip_ unmoved).
    _VAR_* QuickKey(_VAR_* from);
    // The value that a table holds for the variable instruction at POS
    // (with ENTRYONLY only an entry of the Global or the Local table, not
    // one that a read copies); none otherwise.
    _VAR_* HeldVariable(std::size_t pos, bool entryOnly);
    void DoElse(bool sub);
    void DoGoto(Buf& b);
    _VAR_* Nested();
    // An entry of a bracket list, as a nested level; a failure there gets
    // the layer of the instruction that ended the entry.
    VarPtr ListEntry();

    CFuncVar& f_;
    const std::vector<Instruction>& code_;
    const std::size_t size_;
    GrafVarArray* locals_;
    TraceLog& trace_;
    std::size_t eip_ = 0;
    bool stop_ = false;
    // The register files of the levels running, by nesting depth.
    std::vector<std::unique_ptr<Buf>> bufs_;
    std::size_t depth_ = 0;
    // Whether the next instruction of the top level begins a statement.
    bool statementStart_ = true;
    // The script's tables by code position, and each of them.
    std::shared_ptr<PositionTables> tables_;
    std::vector<uint8_t>& kinds_;
    std::vector<Fate>& fates_;
    std::vector<EntryTail>& tails_;
    std::vector<Found>& found_;
    std::vector<_VAR_*>& constants_;
    std::vector<std::optional<int64_t>>& gotoTargets_;
    std::vector<QuickSite>& quickSites_;
    std::vector<RegisterTexts> registerTexts_;  // by trace depth
    std::string parLines_;  // an entry's "Par" lines, made before it is written
    std::vector<std::pair<std::size_t, GrafVarArray*>> parTables_;  // where in them an array's dump goes
    // The boolean kept for the next comparison of two integers (reused
    // booleans, machine.h); owned here. BOOLNAME is the type name of the
    // booleans made.
    _VAR_* spareBool_ = nullptr;
    std::string boolName_;
    void KeepSpareBool(VarPtr& condition);
};

}  // namespace vm
