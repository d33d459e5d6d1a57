// A PostgreSQL server of the tests' own: a new cluster in a temporary
// folder, listening on 127.0.0.1 at a free port, started once for a whole
// test executable (a GoogleTest environment) and stopped at its end. The
// user postgres logs in with kPassword over TCP.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pgtest {

inline const std::string kPassword = "s3cret";

// The folder of the server's programs (initdb, pg_ctl): the one pg_config
// names when it holds them, else the newest versioned folder under
// /usr/lib/postgresql/ that does; empty when there is none.
inline std::string ServerBinDir() {
    namespace fs = std::filesystem;
    auto holds_server = [](const fs::path& dir) {
        std::error_code ec;
        return fs::exists(dir / "initdb", ec) && fs::exists(dir / "pg_ctl", ec);
    };
    std::string reported;
    if (FILE* p = popen("pg_config --bindir 2>/dev/null", "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) reported.append(buf, n);
        pclose(p);
    }
    while (!reported.empty() && std::isspace(static_cast<unsigned char>(reported.back()))) reported.pop_back();
    if (!reported.empty() && holds_server(reported)) return reported + "/";

    std::string best;
    double best_version = -1;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])) || !holds_server(e.path() / "bin"))
            continue;
        const double version = std::strtod(name.c_str(), nullptr);
        if (version > best_version) {
            best_version = version;
            best = (e.path() / "bin").string() + "/";
        }
    }
    return best;
}

class PostgresServer : public ::testing::Environment {
public:
    static int Port() { return port_; }

    void SetUp() override {
        bin_ = ServerBinDir();
        ASSERT_FALSE(bin_.empty()) << "no PostgreSQL server programs: neither `pg_config --bindir` nor a folder "
                                      "/usr/lib/postgresql/<version>/bin holds initdb and pg_ctl "
                                      "(package postgresql)";
        // Under /tmp whatever TMPDIR says: the cluster's owner must reach it.
        std::string tmpl = "/tmp/odbc-pg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        data_ = dir_ + "/data";
        if (geteuid() == 0) {
            // The server refuses to run as root; the cluster belongs to postgres.
            const passwd* pw = getpwnam("postgres");
            ASSERT_NE(pw, nullptr) << "no postgres user";
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
            ASSERT_EQ(chown(dir_.c_str(), uid_, gid_), 0);
        }
        { std::ofstream(dir_ + "/pw") << kPassword << "\n"; }
        if (geteuid() == 0) {
            ASSERT_EQ(chown((dir_ + "/pw").c_str(), uid_, gid_), 0);
        }

        ASSERT_EQ(Run({bin_ + "initdb", "-D", data_, "-U", "postgres", "-E", "UTF8", "--locale=C", "-N",
                       "--auth-local=trust", "--auth-host=scram-sha-256", "--pwfile=" + dir_ + "/pw"}), 0)
            << Log();
        for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
            const int port = FreePort();
            const std::string options = "-c listen_addresses=127.0.0.1 -c port=" + std::to_string(port) +
                                        " -c unix_socket_directories=" + dir_ + " -c fsync=off";
            if (Run({bin_ + "pg_ctl", "-D", data_, "-l", dir_ + "/server.log", "-w", "-t", "60", "-o", options,
                     "start"}) == 0)
                port_ = port;
        }
        ASSERT_NE(port_, 0) << "the server did not start\n" << Log();
    }

    void TearDown() override {
        if (port_ != 0) Run({bin_ + "pg_ctl", "-D", data_, "-m", "fast", "-w", "stop"});
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

private:
    // Runs a program of the server as the cluster's owner, without standard
    // input, its output into the setup log; gives the exit status.
    int Run(const std::vector<std::string>& argv) {
        const std::string log = dir_ + "/setup.log";
        pid_t pid = fork();
        if (pid == 0) {
            int in = open("/dev/null", O_RDONLY);
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0))
                _exit(126);
            if (chdir(dir_.c_str()) != 0) _exit(126);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Log() const {
        std::string text;
        for (const char* name : {"/setup.log", "/server.log"}) {
            std::ifstream f(dir_ + name);
            text.append(std::istreambuf_iterator<char>(f), {});
        }
        return text;
    }

    static int FreePort() {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        close(s);
        return port;
    }

    static inline int port_ = 0;
    std::string bin_, dir_, data_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

}  // namespace pgtest
