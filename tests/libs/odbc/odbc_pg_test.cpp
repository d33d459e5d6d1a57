// The layer against PostgreSQL's ODBC drivers and a server of its own: a
// new cluster in a temporary folder, listening on 127.0.0.1 at a free port,
// started once for the whole executable and stopped at the end.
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

#include "libs/odbc/odbc_cmd.h"
#include "tests/libs/odbc/odbc_fixture.h"
#include "platform/locale/codepage.h"
#include "platform/locale/number_text.h"

using platform::Variant;
using platform::VarKind;

namespace {

const std::string kPassword = "s3cret";

// The folder of the server's programs (initdb, pg_ctl): the one pg_config
// names when it holds them, else the newest versioned folder under
// /usr/lib/postgresql/ that does; empty when there is none.
std::string ServerBinDir() {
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

[[maybe_unused]] ::testing::Environment* const kServer = ::testing::AddGlobalTestEnvironment(new PostgresServer);

class Postgres : public OdbcTest {
protected:
    void SetUp() override {
        ODBCInit(ctx);
        Connect(ctx, "PostgreSQL Unicode");
    }

    static void Connect(TODBC& c, const std::string& driver, const std::string& user = "postgres",
                        const std::string& password = kPassword) {
        ODBCClearParams(c);
        ODBCSetParam(c, "Driver", driver);
        ODBCSetParam(c, "Server", "127.0.0.1");
        ODBCSetParam(c, "Port", std::to_string(PostgresServer::Port()));
        ODBCSetParam(c, "Database", "postgres");
        ODBCSetParam(c, "UID", user);
        ODBCSetParam(c, "PWD", password);
    }
};

TEST_F(Postgres, ColumnTypesAndNullsWithBothDrivers) {
    Run("CREATE TABLE types(i INTEGER, s SMALLINT, b BIGINT, n NUMERIC(10,2), r REAL, d DOUBLE PRECISION, "
        "bo BOOLEAN, dt DATE, ts TIMESTAMP, v VARCHAR(10), c CHAR(10), tx TEXT, by BYTEA)");
    Run("INSERT INTO types VALUES(42, -5, 9000000000, 12.34, 2.5, 3.25, true, '2024-02-29', "
        "'2024-02-29 13:14:15.75', 'abc', 'abc', '  some text  ', '\\x0102')");
    Run("INSERT INTO types(i) VALUES(NULL)");
    const double day = *platform::EncodeDate(2024, 2, 29);
    for (const char* driver : {"PostgreSQL Unicode", "PostgreSQL ANSI"}) {
        SCOPED_TRACE(driver);
        Connect(ctx, driver);
        auto r = Run("SELECT *, (SELECT count(*) FROM types) AS cnt FROM types ORDER BY i NULLS LAST");
        ASSERT_EQ(r->RowCount(), 2);
        struct Case {
            const char* column;
            uint8_t kind;
            Variant value;
        } cases[] = {
            {"i", fkInteger, Int(42, VarKind::Int32)},
            {"s", fkSmallInt, Int(-5, VarKind::Int16)},
            {"b", fkLargeInt, Int(9000000000, VarKind::Int64)},
            {"n", fkFloat, Variant::FromDouble(12.34)},
            {"r", fkFloat, Variant::FromDouble(2.5)},
            {"d", fkFloat, Variant::FromDouble(3.25)},
            {"bo", fkString, Text("1")},  // booleans come as text unless BoolsAsChar=0
            {"dt", fkDate, Variant::FromDate(day)},
            {"ts", fkDateTime, Variant::FromDate(day + (13 * 3600 + 14 * 60 + 15) / 86400.0)},
            {"v", fkString, Text("abc")},
            {"c", fkFixedChar, Text("abc")},
            {"tx", fkMemo, Text("some text")},
            {"by", fkBlob, Text("")},
            {"cnt", fkLargeInt, Int(2, VarKind::Int64)},
        };
        ASSERT_EQ(r->ColumnCount(), static_cast<int32_t>(std::size(cases)));
        for (const Case& c : cases) {
            const int32_t col = r->FindColumn(c.column);
            ASSERT_GE(col, 0) << c.column;
            EXPECT_EQ(r->Columns[col].Kind, c.kind) << c.column;
            EXPECT_EQ(r->GetValue(col, 0), c.value) << c.column << ": " << r->GetValue(col, 0).ToText();
            if (std::string(c.column) != "cnt") {
                EXPECT_EQ(r->GetValue(col, 1), Text("")) << c.column << " NULL";
            }
        }
        ODBCSetParam(ctx, "BoolsAsChar", "0");
        auto b = Run("SELECT bo FROM types ORDER BY i NULLS LAST");
        EXPECT_EQ(b->Columns[0].Kind, fkBoolean);
        EXPECT_EQ(b->GetValue(0, 0), Variant::FromBool(true));
        EXPECT_EQ(b->GetValue(0, 1), Text(""));
    }
}

TEST_F(Postgres, TextWithAndWithoutLongVarchar) {
    std::string longText;
    while (longText.size() < 100000) longText += "a long text value ";
    longText.pop_back();
    Run("CREATE TABLE texts(k INTEGER, tx TEXT)");
    Run("INSERT INTO texts VALUES(1, 'short text'), (2, '" + longText + "')");
    auto asLong = Run("SELECT tx FROM texts ORDER BY k");
    EXPECT_EQ(asLong->Columns[0].Kind, fkMemo);
    EXPECT_EQ(asLong->GetValue(0, 0), Text("short text"));
    EXPECT_EQ(asLong->GetValue(0, 1), Text(longText));

    ODBCSetParam(ctx, "TextAsLongVarchar", "0");
    auto asVarchar = Run("SELECT tx FROM texts ORDER BY k");
    EXPECT_EQ(asVarchar->Columns[0].Kind, fkString);
    EXPECT_EQ(asVarchar->GetValue(0, 0), Text("short text"));
}

TEST_F(Postgres, Win1251ThroughABracedConnSettings) {
    const std::string cyr = "\xD0\xE0\xE1\xEE\xF7\xE8\xE9 \xE4\xE5\xED\xFC \xB8\xFF";  // "Рабочий день ёя"
    Connect(ctx, "PostgreSQL ANSI");
    ODBCSetParam(ctx, "ConnSettings", "SET client_encoding TO 'WIN1251'");
    EXPECT_NE(ODBCConnectionString(ctx).find("ConnSettings={SET client_encoding TO 'WIN1251'};"), std::string::npos);
    Run("CREATE TABLE words(v VARCHAR(40), tx TEXT)");
    Run("INSERT INTO words VALUES('" + cyr + "', '" + cyr + "')");
    auto r = Run("SELECT v, tx, length(tx) AS n FROM words");
    ASSERT_EQ(r->RowCount(), 1);
    EXPECT_EQ(r->GetValue(0, 0), Text(cyr));
    EXPECT_EQ(r->GetValue(1, 0), Text(cyr));
    EXPECT_EQ(r->GetValue(2, 0), Int(static_cast<int64_t>(cyr.size()), VarKind::Int32));  // letters, not bytes

    // Without the setting the UTF-8 database sends UTF-8: the layer does
    // not convert narrow text.
    ODBCSetParam(ctx, "ConnSettings", "");
    EXPECT_EQ(Run("SELECT v FROM words")->GetValue(0, 0), Text(platform::Cp1251ToUtf8(cyr)));
}

TEST_F(Postgres, RefusedLoginAndFailedStatementsAreVisible) {
    auto good = Run("SELECT 1 AS n");
    ASSERT_EQ(good->RowCount(), 1);

    auto bad = ODBCQuery(ctx, "SELECT nothing FROM nowhere");
    EXPECT_EQ(ctx.LastReturn, SQL_ERROR);
    EXPECT_EQ(bad->RowCount(), 0);

    ODBCSetParam(ctx, "PWD", "wrong");
    auto refused = ODBCQuery(ctx, "SELECT 1 AS n");
    EXPECT_EQ(ctx.LastReturn, SQL_ERROR);
    EXPECT_EQ(refused->ColumnCount(), 0);
    EXPECT_EQ(refused->RowCount(), 0);
}

TEST_F(Postgres, PasswordWithSeparatorsAndBraces) {
    const std::string password = "p;w}d={x} y";
    Run("CREATE ROLE tricky LOGIN PASSWORD 'p;w}d={x} y'");
    Connect(ctx, "PostgreSQL Unicode", "tricky", password);
    auto r = Run("SELECT current_user AS u");
    EXPECT_EQ(r->GetValue(0, 0), Text("tricky"));
}

TEST_F(Postgres, LongColumnNameIsReadInFull) {
    const std::string name = "a_column_name_that_is_longer_than_forty_characters";
    auto r = Run("SELECT 7 AS " + name);
    EXPECT_EQ(r->ColumnName(0), name);
    EXPECT_EQ(r->GetValueByKey(Text(name)), Int(7, VarKind::Int32));
}

}  // namespace
