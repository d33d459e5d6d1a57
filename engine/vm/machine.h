// The virtual machine: runs a compiled script instruction by instruction
// through a small register file, delegating all arithmetic, comparison and
// conversion to the value-type protocol. Nested parts of an expression
// (arguments, keys, ranges, conditions) run as nested levels of the same
// loop. Every executed instruction is traced (trace_log.h), and an error
// leaves the run wrapped in layers that name the failing instruction and
// its statement.
//
// Speed shortcuts. Each skips part of the value-type protocol or a copy
// where the result is known to be the same, and relies on what follows it:
// - Integer fast paths (ApplyCore): +, -, *, their compound assignments and
//   the comparisons of two values of the engine's own integer type work on
//   the two numbers directly. Relies on: the integer type's slots for these
//   read nothing but the two numbers.
// - Reused booleans (spareBool_, KeepSpareBool): such a comparison writes
//   its result into a boolean that an earlier condition was read from.
//   Relies on: that boolean is a temporary of the machine's own making that
//   nothing else holds and that was never retyped, renamed, given
//   attributes or watched.
// - Scalars read and copied through their storage: Truth reads a plain
//   boolean, Settle copies an Int, Float or Boolean over one of its type
//   (LetScalar); an assignment copies a text that is not a temporary over
//   a text (LetText). Relies on: such a value without attributes is its
//   storage.
// - Constants read in place (SharedConstant): with the trace off, a
//   register that only reads a constant (an operand that an operator copies
//   or compares, or the last value of an expression, which its reader
//   copies) holds the machine's own value of it instead of a new copy.
//   Relies on: only the target register and the left operand of an
//   assignment operator are changed in place, and the registers never
//   release a value that was owned when it entered them.
// - The postponed statement-result copy (Buf::Pending, Settle): a statement
//   whose result is a variable of the Local or the Global table leaves the
//   variable itself pending; it is copied into the level's result only
//   before an instruction that may change it (MayChangePending) or when
//   the level ends, where an entry of the Local table is moved, not
//   copied, as the table is emptied right after. Relies on: only the
//   instructions of MayChangeValues and a literal with embedded code
//   (which runs when a later instruction unescapes it) change or free a
//   value that the registers do not hold, and of those not the ones below.
// - Instructions that leave a pending value alone (MayChangePending): an
//   "if" whose condition only reads (variables, constants, operators that
//   are not assignments); a statement end that stores nothing, or only
//   into the statement's own variable when that is not the pending one
//   (EndMayChange); the call of a value of the System table whose
//   arguments only read, when the pending value is an entry of the Local
//   table (MayChangeCallee). Relies on: an operator changes no value but
//   its left operand, and only when it is an assignment; a table's entry
//   is held by no other value, so storing into another variable cannot
//   reach it; the values of the System table reach no script's Local
//   table, and a call gives them copies of its arguments.
// - The pending result dropped when every way on replaces it (Fate,
//   ReplacedOnEveryWay): with the trace off, a result pending before a
//   statement from which every way the level can go (through gotos, both
//   ways of an "if", skipped "else" branches and statements without
//   jumps) reaches the end of a statement that stores into a variable
//   (YieldsResult) before the level ends is dropped, not
//   copied: the loop tails, the for-in header's cursor move after the
//   copy of the array. Relies on: a statement that yields a result gives
//   it whenever it ends without an error, the ways followed are the ones
//   DoIf, DoElse and DoGoto take, and a failed level's result is never
//   read (with the trace on it is written, so this one is off).
// - The condition read without a nested level (QuickCondition): with the
//   trace off and no step limit, an "if" whose condition is two integers
//   compared (variables or a constant) or "not" the EOF of an array
//   variable is read from the values in place. Relies on: the nested
//   level would give the same truth (the integer type's comparison slots
//   read nothing but the two numbers; an array without an element
//   named EOF gives its wrapped flag as EOF), and it would write no trace
//   entry and count no step.
// - The size an each loop tests, read without a nested level
//   (QuickCondition): under the same conditions, an "if" whose condition
//   is an integer compared with the Size of an array variable of the Local
//   or the Global table is read from the values in place; the array's
//   cursor is moved as the member read moves it (PlainArraySize). Relies
//   on: a plain array without an element named Size reads its count as
//   its Size, after the search for the name that leaves the wrap flag set;
//   a list named by position has no key of letters, and the method table
//   is searched for Size again only when its names have changed.
// - A key read in place (QuickKey): with the trace off and no step limit,
//   a subscript of a plain array that is one variable alone, an entry of
//   the Local or the Global table holding an integer or a text without
//   attributes, is read from the variable itself instead of from a copy
//   that a nested level makes. Relies on: the array's Index reads nothing
//   of its key but its text, changes no variable, and the nested level
//   would write no trace entry and count no step.
// - Assignments run in place (QuickStatement, kQuickAssignKind and
//   kQuickElementKind): with the trace off and no step limit, a statement
//   "x op= y", "x op= constant" or "x op= a[k]" whose variables are entries
//   of the Local or the Global table (x as DoVariable finds it without
//   making it, a of the array type itself, k a key QuickKey takes) leaves
//   the registers as its instructions would, without running them; the
//   element is read without making the array current (PlainArrayElement).
//   Where StatementValue would copy a scalar or a text over one of its
//   type (LetScalar, LetText) or change an integer by an integer (+=, -=,
//   *=), the statement end is done in place too, the target left pending
//   as StatementEnd leaves it, and the quick statements that follow run in
//   the same go, each after the loop's work at a statement start (Fate).
//   The nodes of a quick statement's variables are kept by position while
//   no table changes its names (QuickSite). Relies on: those instructions
//   change nothing but the registers (a subscript's, which may change
//   values, settles a pending result first, as the loop does before it),
//   count no step and write no trace entry; the integer slots of these
//   operators read nothing but the two numbers.
// - The branch of a condition read in place that is a goto (an each or a
//   for loop's tail) runs at once (DoIf), and an "if" of an each loop's size
//   test is told by its position (kQuickSizeKind). Relies on: the goto is a
//   statement start of an instruction that changes no value, its label
//   there; an undefined label takes the loop's way and its error.
// - A nested level's result is its own temporary itself when it has one
//   (Finish), not a new value it is moved into. Relies on: that temporary
//   is kept by the level's registers alone.
// - Lookups made once per code position and kept with the compiled script
//   for all its runs (PositionTables, made by its first run): where a
//   variable's name stands (FindVariable, while none of the tables
//   changes its names, by their versions) and the nodes of a quick
//   statement's variables (QuickSite, the same way), a constant's
//   value, a goto's label, what each instruction is to the loop (KindOf),
//   a pending result's fate, the trace's instruction lines and entry
//   tails. Relies on: a script's code does not change while it runs, and
//   code that is replaced (Compile, LoadFromBytes) drops the tables;
//   table versions are never handed out twice.
// - Each nesting depth reuses its register file, and a level's first few
//   temporaries are kept without allocating (TempList). Relies on: a level
//   leaves its registers clean (Buf::Clean), also on the way out of an
//   error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/compiler/func_var.h"
#include "engine/values/name_tables.h"

// Runs SCRIPT. Copies of the entries of PARAMETERS (when given) are
// appended to the script's Local table first; after a successful run the
// table is empty again. Returns the run's result, a new temporary (a Nil
// value when no statement yielded one). Errors are ScriptErrors whose
// message carries the layers of the failing instruction, of every level it
// passed and, last, the statement context.
//
// A script that is already running (re-entered through a call it made)
// runs with a Local table of its own, so the outer run keeps its
// variables. Runs nest at most kMaxRunNesting deep and levels (a run's
// statement level and every nested expression level) at most
// kMaxLevelNesting deep; beyond that the run fails with an error.
_VAR_* Run(CFuncVar& Script, GrafVarArray* Parameters);

inline constexpr unsigned kMaxRunNesting = 64;

// At most LIMIT instructions per top-level run (0, the default, for no
// limit); the instruction past the limit fails the run with an error. For
// tests and fuzzing of scripts that may loop for ever.
void SetStepLimit(uint64_t Limit);
inline constexpr unsigned kMaxLevelNesting = 1000;

// Applies operator OP (an opcode) to LEFT and RIGHT, either may be absent.
// Consumes both: afterwards each is released unless it is the result (the
// compound assignments return LEFT, changed in place). A failure releases
// both and is raised chained with "Math operation Error".
_VAR_* ApplyOperator(_VAR_* Left, _VAR_* Right, uint16_t Op);

// The statement layer of an error at POSITION: the statement around it in
// listing texts, the instruction at POSITION marked "#=>...<=#".
std::string ErrorContext(const CFuncVar& Script, std::size_t Position);

// The run-time text of an opcode (engine/errors/run_error_text.h) with the
// operator's source text filled in.
std::string RunErrorText(uint16_t Op, const std::string& p, const std::string& q = std::string());

// The Local table of the innermost running script; none when no script is
// running.
GrafVarArray* ActArs();

// What the error log shows of a failed run: the dump of the Local table of
// the innermost script that was running when the error was raised, taken
// when the error left that run (its table is emptied afterwards). Known
// only while an error that came out of a run has not been followed by a
// new top-level run or by ForgetFailedRun.
bool FailedRunKnown();
const std::string& FailedRunLocals();
void ForgetFailedRun();
