/*
 * Gives the engine's tree maker a new Tree store value by name.
 */
#include "libs/tree/tree_maker.h"

#include "libs/tree/var_tree.h"

_VAR_* MakeTreeStore(const std::string& Name) { return NewTreeStoreVar(Name); }
