/*
 * Builds and tears down the engine's shared state: the built-in type objects, the Global, Consts
 * and System tables, and the constants. EngineStartup runs each factory in list order and
 * registers the new type for its kind at once, while a function-local state keeps ownership. It
 * then makes the three tables and adds a constant only when its type exists. EngineShutdown frees
 * the tables first, then releases each type, clears its registration and empties the call globals.
 * The running flag makes a repeated start or stop do nothing.
 */
#include "engine/values/engine_startup.h"

#include <filesystem>
#include <numbers>
#include <system_error>

#include "engine/values/array_type.h"
#include "engine/values/bool_type.h"
#include "engine/values/float_type.h"
#include "engine/values/function_type.h"
#include "engine/values/int_type.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "engine/values/object_type.h"
#include "engine/values/string_type.h"
#include "engine/values/variant_type.h"
#include "platform/locale/codepage.h"

namespace {

// Nil is a plain _Type_ with none of its methods overridden.
std::unique_ptr<_Type_> MakeNilType() { return std::make_unique<_Type_>(); }

// RUNNING guards against a second start or stop; TYPES owns each type object, paired with its kind
// so shutdown can clear the matching registration.
struct EngineState {
    bool running = false;
    std::vector<std::pair<BuiltinType, std::unique_ptr<_Type_>>> types;
};

// A function-local static, made on first use, so its construction does not depend on the order in
// which other files' statics are set up.
EngineState& State() {
    static EngineState state;
    return state;
}

// The current folder in code page 1251 with a "\" after it.
std::string CurrentFolder() {
    // The error_code overload does not throw; on failure it yields an empty path, and the result
    // is then just "\".
    std::error_code ec;
    const std::string utf8 = std::filesystem::current_path(ec).string();
    std::string folder;
    // When the conversion fails, the UTF-8 text is used as it is.
    if (!platform::Utf8ToCp1251(utf8, folder)) folder = utf8;
    return folder + "\\";
}

// Valid only once EngineStartup has made ConstsTable.
void AddConst(const char* Name, _VAR_* Value) { ConstsTable->Add(Name, Value, false); }

}  // namespace

const std::vector<BuiltinTypeFactory>& BuiltinTypeFactories() {
    // The one registration point of the built-in value types, in the order
    // they are made: Nil, Int, Float, Bool, String, Function, Object, Array,
    // Variant. Each type's author adds its line, for example
    //   {BuiltinType::Int, [] () -> std::unique_ptr<_Type_> { return std::make_unique<_Int_>(); }},
    static const std::vector<BuiltinTypeFactory> kFactories = {
        {BuiltinType::Nil, &MakeNilType},
        {BuiltinType::Int, [] () -> std::unique_ptr<_Type_> { return std::make_unique<_Int_>(); }},
        {BuiltinType::Float, [] () -> std::unique_ptr<_Type_> { return std::make_unique<_Float_>(); }},
        {BuiltinType::Bool, [] () -> std::unique_ptr<_Type_> { return std::make_unique<_Bool_>(); }},
        {BuiltinType::String, [] () -> std::unique_ptr<_Type_> { return std::make_unique<_String_>(); }},
        {BuiltinType::Function, [] () -> std::unique_ptr<_Type_> { return std::make_unique<_Function_>(); }},
        {BuiltinType::Object, [] () -> std::unique_ptr<_Type_> { return std::make_unique<_Object_>(); }},
        {BuiltinType::Array, [] () -> std::unique_ptr<_Type_> { return std::make_unique<_Array_>(); }},
        {BuiltinType::Variant, [] () -> std::unique_ptr<_Type_> { return std::make_unique<_Variant_>(); }},
    };
    return kFactories;
}

void EngineStartup(const std::string& ExePath) { EngineStartup(ExePath, BuiltinTypeFactories()); }

void EngineStartup(const std::string& ExePath, const std::vector<BuiltinTypeFactory>& Types) {
    EngineState& st = State();
    // While running, the call returns at once, so the TYPES passed to it are ignored.
    if (st.running) return;
    st.running = true;
    CurrentStack.clear();
    for (const BuiltinTypeFactory& f : Types) {
        std::unique_ptr<_Type_> type = f.Make();
        // Registered before the next factory runs, so that factory already finds it through
        // BuiltinTypeObject; the registry holds only the raw pointer, and the unique_ptr moved
        // into the state keeps ownership.
        SetBuiltinTypeObject(f.Kind, type.get());
        st.types.emplace_back(f.Kind, std::move(type));
    }
    GlobalTable = new GrafVarArray;
    ConstsTable = new GrafVarArray;
    SystemTable = new GrafVarArray;

    // A custom TYPES list may leave kinds out, so each constant is added only when the registry
    // holds its type.
    const bool haveString = BuiltinTypeObject(BuiltinType::String) != nullptr;
    const bool haveFloat = BuiltinTypeObject(BuiltinType::Float) != nullptr;
    if (haveString) AddConst("Ver", NewStrVar("0.3"));
    if (haveFloat) {
        AddConst("PI", NewVarFromVariant(platform::Variant::FromDouble(std::numbers::pi)));
        AddConst("E", NewVarFromVariant(platform::Variant::FromDouble(std::numbers::e)));
    }
    if (haveString) {
        AddConst("EXE", NewStrVar(ExePath));
        AddConst("Path", NewStrVar(CurrentFolder()));
    }
    if (_Type_* array = BuiltinTypeObject(BuiltinType::Array))
        AddConst("Array", new _VAR_(array, false));
}

void ReleaseEngineTables() {
    // Each pointer is set to null after deletion, so the second call (from a data module and then
    // from EngineShutdown) deletes nothing.
    for (GrafVarArray** table : {&GlobalTable, &ConstsTable, &SystemTable}) {
        delete *table;
        *table = nullptr;
    }
}

void EngineShutdown() {
    EngineState& st = State();
    if (!st.running) return;
    // The tables go first, while the types their values use still exist.
    ReleaseEngineTables();
    // Types are freed in start-up order, and each registration is cleared so BuiltinTypeObject
    // returns none for that kind afterwards.
    for (auto& [kind, type] : st.types) {
        type.reset();
        SetBuiltinTypeObject(kind, nullptr);
    }
    st.types.clear();
    CurrentStack.clear();
    CallObjectName.clear();
    CallMethodName.clear();
    CallTarget = nullptr;
    // Cleared last, so a later EngineStartup builds everything again.
    st.running = false;
}

bool EngineRunning() { return State().running; }
