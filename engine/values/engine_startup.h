// Start-up and shut-down of the engine's shared objects: the built-in
// value types, the Global, Consts and System tables and the constants.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/values/var.h"

using TypeFactory = std::unique_ptr<_Type_> (*)();

struct BuiltinTypeFactory {
    BuiltinType Kind;
    TypeFactory Make;
};

// The built-in types in start-up order (the list in engine_startup.cpp).
const std::vector<BuiltinTypeFactory>& BuiltinTypeFactories();

// Makes the types (each installed as BuiltinTypeObject before the next is
// made), the three tables, and the constants whose types exist: "Ver",
// "PI", "E", "EXE" (ExePath, code page 1251), "Path" (the current folder
// followed by "\") and "Array". Does nothing when the engine is running.
void EngineStartup(const std::string& ExePath);
void EngineStartup(const std::string& ExePath, const std::vector<BuiltinTypeFactory>& Types);

// Frees the Global, Consts and System tables with every value in them. The
// data modules call it before they free their own types; EngineShutdown
// calls it first as well.
void ReleaseEngineTables();

// The tables, then the built-in types in start-up order; CurrentStack and
// the call names emptied. A second call does nothing.
void EngineShutdown();

bool EngineRunning();
