// The notice of an indexed assignment target: when a statement opens the
// index or the slice of its assignment target, the machine hands the value
// being indexed to RememberExcelSheet. The workbook library keeps the last
// Excel sheet from it through the hook it registers at start-up; the
// machine knows nothing of workbooks.
#pragma once

class _VAR_;

// Hears of every value indexed or sliced as an assignment target.
using IndexedTargetHookFn = void (*)(_VAR_* Value);

// None until a library registers one; the library's shut-down empties it.
extern IndexedTargetHookFn IndexedTargetHook;

// Called by the machine: hands VALUE to the registered hook when there is
// one and a value is given; otherwise does nothing.
void RememberExcelSheet(_VAR_* Value);
