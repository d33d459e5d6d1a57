// A compiled script: a flat instruction list whose operands index a pool of
// texts, a table of labels, and the script's own table of local variables.
// Compiling, the compiled file form and the listing live here; running is
// the virtual machine's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/opcodes.h"
#include "engine/values/name_tables.h"

namespace vm {
struct PositionTables;
}

struct Instruction {
    uint16_t Operand = 0;  // index into the pool; 0 stands for "no operand"
    uint16_t Opcode = 0;   // one of Opcode
};

struct CodeLabel {
    std::string Name;
    uint32_t Position = 0;  // index into the code
};

// Where compiler warnings go: one 1251 line at a time, without its line
// end. The default writes it to standard output in code page 866 with CR LF.
// An empty sink restores the default.
using CompilerTextSink = std::function<void(const std::string& line)>;
void SetCompilerWarningSink(CompilerTextSink sink);

// Whether a console is present; some warnings are written only then. Set
// by the program's start-up; on by default.
void SetCompilerConsole(bool present);
bool CompilerConsole();

class CFuncVar {
public:
    // An empty compiled script named NAME: no code, no labels, empty pool,
    // an empty Local table.
    explicit CFuncVar(std::string name = std::string());
    CFuncVar(const CFuncVar&) = delete;
    CFuncVar& operator=(const CFuncVar&) = delete;

    // Compiles SOURCE under NAME. Errors come back as a ScriptError chained
    // with "compilings Error".
    static std::unique_ptr<CFuncVar> Create(const std::string& name, const std::string& source);

    // Reads a compiled script file. A file that is too short, does not
    // begin with the magic or carries another version, and a damaged file,
    // are refused with a ScriptError that names the file.
    static std::unique_ptr<CFuncVar> CreateFromFile(const std::string& name, const std::string& path);

    // Replaces code, labels and pool with the compilation of SOURCE.
    void Compile(const std::string& source);

    // The compiled file form. Saving refuses (ScriptError) a script that the
    // form cannot hold instead of writing a damaged file.
    std::string SaveToBytes() const;
    void SaveToFile(const std::string& path) const;
    // Replaces code, labels and pool with the content of a compiled file;
    // on error nothing is changed.
    void LoadFromBytes(const std::string& bytes);

    // The name of the first label at POSITION; empty when none.
    std::string LabelAt(std::size_t position) const;
    // The position of the first label named NAME (case-sensitive); -1 when none.
    int64_t FindLabel(const std::string& name) const;

    // The pool text of the operand of the instruction at POSITION.
    const std::string& OperandText(std::size_t position) const;
    // The listing text of the instruction at POSITION.
    std::string ListingText(std::size_t position) const;
    // Every instruction's listing text, with labels, statement line breaks
    // and block indentation.
    std::string Listing() const;
    void WriteListing(const std::string& path) const;

    std::string Name;
    std::vector<Instruction> Code;
    std::vector<CodeLabel> Labels;
    std::vector<std::string> Pool;  // entry 0 is the text "\x01"
    // The script's own variables while it runs.
    GrafVarArray Local;
    // What the machine works out by code position, kept from the first
    // run for the runs after it; dropped when the code is replaced.
    std::shared_ptr<vm::PositionTables> Tables;
};

// The pool text that stands for an absent operand.
extern const std::string kAbsentOperand;
