// A child program for the runner tests; its first argument says what it does.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Put(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "nothing") return 0;
    if (mode == "crlf") {
        Put(1, "Programm Run\r\nline\r\n\r\n");
    } else if (mode == "split") {
        // 300 bytes, a CR LF pair torn across the 256-byte boundary and
        // across two writes some time apart; a lone CR and a lone LF inside.
        std::string first(255, 'x');
        first[10] = '\r';
        first[20] = '\n';
        Put(1, first + "\r");
        usleep(50000);
        Put(1, "\n" + std::string(42, 'y') + "\r\nz");
    } else if (mode == "stderr-first") {
        Put(2, std::string(1 << 20, 'e'));
        Put(1, "out 1\r\nout 2\r\n");
    } else if (mode == "args") {
        for (int i = 2; i < argc; ++i) Put(1, std::string(argv[i]) + "\r\n");
    } else if (mode == "stdin") {
        char c;
        Put(1, read(0, &c, 1) == 0 ? "eof" : "data");
    } else if (mode == "forever") {
        Put(1, "started\r\n");
        if (argc > 2)  // tells the test that it runs
            if (FILE* f = std::fopen(argv[2], "w")) std::fclose(f);
        for (;;) pause();
    } else if (mode == "fail" && argc > 2) {
        Put(2, std::string("failed with ") + argv[2] + "\r\n");
        return std::atoi(argv[2]);
    } else if (mode == "killed") {
        Put(1, "partial\r\n");
        kill(getpid(), SIGKILL);
    } else if (mode == "write-file" && argc > 2) {
        if (FILE* f = std::fopen(argv[2], "w")) {
            for (int i = 3; i < argc; ++i) std::fprintf(f, "[%s]", argv[i]);
            std::fclose(f);
        }
    }
    return 0;
}
