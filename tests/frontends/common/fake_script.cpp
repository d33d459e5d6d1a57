// Stands in for the interpreter in the front-ends' tests: appends its
// arguments to "args.txt" in the current folder (one per line, as
// received) and copies "output.txt" of that folder to standard output.
// While a file "hold" is there it waits first, its process number in
// "pid". With a file "fail.txt" it then fails as the interpreter does: the
// file becomes "ErrorScript.log" in the current folder, and the exit is 1.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

int main(int argc, char** argv) {
    std::ofstream args("args.txt", std::ios::binary | std::ios::app);
    for (int i = 1; i < argc; ++i) args << argv[i] << '\n';
    args << "--\n";
    args.close();
    if (std::filesystem::exists("hold")) std::ofstream("pid") << getpid();
    while (std::filesystem::exists("hold")) usleep(10000);
    std::ifstream out("output.txt", std::ios::binary);
    std::cout << std::string(std::istreambuf_iterator<char>(out), {});
    std::ifstream fail("fail.txt", std::ios::binary);
    if (!fail) return 0;
    std::ofstream("ErrorScript.log", std::ios::binary) << std::string(std::istreambuf_iterator<char>(fail), {});
    return 1;
}
