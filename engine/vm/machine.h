// The virtual machine: runs a compiled script instruction by instruction
// through a small register file, delegating all arithmetic, comparison and
// conversion to the value-type protocol. Nested parts of an expression
// (arguments, keys, ranges, conditions) run as nested levels of the same
// loop. Every executed instruction is traced (trace_log.h), and an error
// leaves the run wrapped in layers that name the failing instruction and
// its statement.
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
