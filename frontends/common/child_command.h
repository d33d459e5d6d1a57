// A command for a child process: the text a front-end shows in its
// protocol, and the pieces the child is really started from. The child is
// never started through a shell: each piece reaches it as one argument.
#pragma once

#include <string>
#include <vector>

struct ChildCommand {
    std::string Text;               // the command line as the user reads it (code page 1251)
    std::vector<std::string> Args;  // Args[0] the program's absolute path, then the arguments (1251)

    // Starts the command: Text begins with ShownName, Args with Program.
    ChildCommand(const std::string& ShownName, const std::string& Program) : Text(ShownName), Args{Program} {}
    // Appends an argument: to Args as it is, to Text after a blank, in
    // double quotes when Quoted.
    void Add(const std::string& Arg, bool Quoted) {
        Text += Quoted ? " \"" + Arg + "\"" : " " + Arg;
        Args.push_back(Arg);
    }
};
