// Helpers shared by the compiler tests.
#pragma once

#include <string>
#include <vector>

#include "engine/compiler/func_var.h"

// The code as "op" or "op:operand" items separated by blanks, each label as
// "[name]" before the instruction it points to; the character 15 of hidden
// loop names shows as "@".
inline std::string Render(const CFuncVar& s) {
    std::string out;
    for (std::size_t k = 0; k < s.Code.size(); ++k) {
        for (const CodeLabel& label : s.Labels)
            if (label.Position == k) out += "[" + label.Name + "] ";
        out += std::to_string(s.Code[k].Opcode);
        if (s.Code[k].Operand != 0) out += ":" + s.Pool[s.Code[k].Operand];
        if (k + 1 < s.Code.size()) out += ' ';
    }
    for (char& c : out)
        if (c == '\x0F') c = '@';
    return out;
}

// Collects the compiler's warning lines while it lives.
struct WarningCapture {
    std::vector<std::string> lines;
    WarningCapture() {
        SetCompilerWarningSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~WarningCapture() { SetCompilerWarningSink(nullptr); }
};
