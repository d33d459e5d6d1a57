// The texts of run-time errors: the per-instruction texts of the layers
// that the virtual machine adds to an error on its way out, and the names of
// the machine's own routines that chain an error. The Russian texts are code
// page 1251 bytes, kept here and nowhere else.
#pragma once

#include <cstdint>
#include <string>

// The run-time text of OPCODE with the inserted texts P and Q. OPERATOR is
// the source text of the opcode ("+=", "..", ...); only the operator
// opcodes use it. Opcodes without a text (255 among them) give "".
std::string RunErrorText(uint16_t opcode, const std::string& p, const std::string& q,
                         const std::string& operatorText);

// "eip: " + POSITION (16 bits, decimal) + "; " + TEXT.
std::string InstructionLayer(std::size_t position, const std::string& text);

// Layers of the machine's own routines.
inline constexpr const char* kMathOperationError = "Math operation Error";
inline constexpr const char* kBufferResultError = "<Buffer>.Result Error";
inline constexpr const char* kBufferCleanError = "<Buffer>.newClean Error";
inline constexpr const char* kBufferSelectError = "<Buffer>.Act[<..>] Error";
inline constexpr const char* kBufferStoreError = "<Buffer>.Act[<..>].MOV Error";
inline constexpr const char* kMemberStoreError = "mov <obj>.<setProperty> Error";
