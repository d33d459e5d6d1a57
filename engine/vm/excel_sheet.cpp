/*
 * Holds the registered hook and forwards non-null values to it.
 */
#include "engine/vm/excel_sheet.h"

IndexedTargetHookFn IndexedTargetHook = nullptr;

void RememberExcelSheet(_VAR_* Value) {
    if (Value && IndexedTargetHook) IndexedTargetHook(Value);
}
