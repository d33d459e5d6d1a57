// The slot through which the built-in Tree makes its values. The tree
// values live in a library above the engine, so the program registers
// their maker at start-up, once the tree value type is made, and the
// engine neither includes nor links that library.
#pragma once

#include <string>

class _VAR_;

// Takes the tree's name (its macros not yet expanded) and returns a new
// temporary value over a new tree of that name.
using TreeMakerFn = _VAR_* (*)(const std::string& Name);

// None until the program registers one; without it Tree(...) raises a
// run-time error.
extern TreeMakerFn TreeMaker;
