/*
 * Defines the TreeMaker slot, empty until the program stores a maker in it.
 */
#include "engine/builtins/tree_maker.h"

TreeMakerFn TreeMaker = nullptr;
