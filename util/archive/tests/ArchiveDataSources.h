#pragma once
// The archive database's data sources of the tests: the machine's own SQLite
// data source, and a MariaDB server started once per test program on a
// loopback port in a private data folder, with a fresh database per case.
// Each case's data source is a section of the machine folder's odbc.ini.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "archive/ODBCDataSources.h"
#include "testing/ChildProcess.h"
#include "testing/WaitFor.h"

namespace qvtest {
namespace {

enum class ArchiveBackend { SQLite, MariaDB };

inline const char* BackendName(ArchiveBackend backend)
{
    return backend == ArchiveBackend::SQLite ? "SQLite" : "MariaDB";
}

inline int RunShell(const std::string& command)
{
    return std::system(command.c_str());
}

// One server for the whole program, stopped at its end.
class MariaDbServer
{
public:
    static MariaDbServer& Get()
    {
        static MariaDbServer server;
        return server;
    }

    bool Running() const { return m_running; }
    int Port() const { return m_port; }
    const std::string& Socket() const { return m_socket; }
    const std::string& Failure() const { return m_failure; }

    // Runs SQL as the server's administrator through the mariadb client;
    // its output goes to the file when one is named.
    bool Sql(const std::string& sql, const std::string& outputFile = "") const
    {
        const std::string script = m_dir + "/statement.sql";
        std::ofstream(script) << sql << "\n";
        std::string command = "/usr/bin/mariadb --no-defaults --batch --skip-column-names --user=" + m_account +
            " --socket=" + m_socket + " < " + script;
        command += outputFile.empty() ? " > /dev/null 2>&1" : " > " + outputFile + " 2>&1";
        return RunShell(command) == 0;
    }

    // A fresh database for one case, its name; the previous case's goes, as
    // the account lists the tables of every database it may see.
    std::string CreateDatabase()
    {
        const std::string name = "qvarchive" + std::to_string(++m_databases);
        Sql("CREATE DATABASE " + name + "; GRANT ALL ON " + name + ".* TO 'qvarchive'@'127.0.0.1';");
        return name;
    }

    ~MariaDbServer()
    {
        if (m_server) {
            kill(m_server->Pid(), SIGTERM);
            m_server->WaitExit(30);
            m_server.reset();
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

private:
    MariaDbServer()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvmariadb-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            m_failure = "no data folder";
            return;
        }
        m_dir = pattern;
        m_socket = m_dir + "/mysqld.sock";
        // The server runs as the tests' own account (root in CI, which the
        // server only accepts when named), which administers it through the
        // socket without a password.
        const passwd* account = ::getpwuid(::geteuid());
        m_account = account ? account->pw_name : "root";
        if (RunShell("/usr/bin/mariadb-install-db --no-defaults --auth-root-authentication-method=socket"
                     " --skip-test-db --datadir=" + m_dir + "/data --user=" + m_account + " > " + m_dir +
                     "/install.log 2>&1") != 0) {
            m_failure = "mariadb-install-db failed (see " + m_dir + "/install.log)";
            return;
        }
        m_port = FreePort();
        // The server ends with the program, also when it dies before its
        // clean-up.
        std::vector<std::string> command = {"/usr/bin/setpriv", "--pdeathsig=TERM", "/usr/sbin/mariadbd",
                                            "--no-defaults", "--datadir=" + m_dir + "/data",
                                            "--socket=" + m_socket, "--port=" + std::to_string(m_port),
                                            "--bind-address=127.0.0.1", "--pid-file=" + m_dir + "/mysqld.pid",
                                            "--skip-log-bin", "--innodb-buffer-pool-size=16M",
                                            "--log-error=" + m_dir + "/error.log"};
        command.push_back("--user=" + m_account);
        m_server = std::make_unique<ChildProcess>(command);
        m_running = m_server->Started() && WaitFor([this] { return Sql("SELECT 1;"); }, 60);
        if (!m_running) {
            m_failure = "mariadbd did not start (see " + m_dir + "/error.log)";
            return;
        }
        Sql("CREATE USER 'qvarchive'@'127.0.0.1' IDENTIFIED BY 'Arch-Pw-31';");
    }

    static int FreePort()
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(fd, (sockaddr*)&address, sizeof(address));
        ::getsockname(fd, (sockaddr*)&address, &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    std::string m_dir;
    std::string m_account;
    std::string m_socket;
    std::string m_failure;
    int m_port = 0;
    int m_databases = 0;
    bool m_running = false;
    std::unique_ptr<ChildProcess> m_server;
};

// The account of the MariaDB data sources.
inline const char* MariaDbUser() { return "qvarchive"; }
inline const char* MariaDbPassword() { return "Arch-Pw-31"; }

// The ODBC drivers keep allocations that only their own globals hold:
// unloaded by the driver manager after a connection, they would look lost to
// the leak checker at the end of the program. Held loaded, they stay
// reachable.
inline void KeepHostDriversLoaded()
{
    static const bool loaded = [] {
        // Debian keeps the drivers in the "odbc" folder beside the driver
        // manager's library.
        Dl_info info = {};
        void* manager = ::dlsym(RTLD_DEFAULT, "SQLConnect");
        if (!manager || !::dladdr(manager, &info) || !info.dli_fname)
            return false;
        const std::string folder = std::filesystem::path(info.dli_fname).parent_path().string() + "/odbc/";
        for (const char* driver : {"libsqlite3odbc.so", "libmaodbc.so"})
            ::dlopen((folder + driver).c_str(), RTLD_NOW);
        return true;
    }();
    (void)loaded;
}

// Adds a data source of that name to the machine's odbc.ini: the case's own
// database on the backend. The SQLite one is a file of the machine folder.
inline void AddArchiveDataSource(ArchiveBackend backend, const std::string& name)
{
    KeepHostDriversLoaded();
    ODBC::PrepareMachineDataSources();
    const char* ini = std::getenv("ODBCINI");
    ASSERT_NE(nullptr, ini);
    std::ofstream file(ini, std::ios::app);
    file << "\n[" << name << "]\n";
    if (backend == ArchiveBackend::SQLite) {
        const std::string machine = std::getenv("QUORVANE_MACHINE_DIR");
        file << "Driver=SQLite3\nDatabase=" << machine << "/" << name << ".sqlite3\nTimeout=5000\nStepAPI=1\n";
        return;
    }
    MariaDbServer& server = MariaDbServer::Get();
    ASSERT_TRUE(server.Running()) << server.Failure();
    file << "Driver=MariaDB Unicode\nServer=127.0.0.1\nPort=" << server.Port()
         << "\nDatabase=" << server.CreateDatabase() << "\n";
}

// The SQLite ODBC driver keeps allocations that only its own globals hold;
// once the driver manager unloads it at the end of a command the leak checker
// sees them lost. The utility runs that load it leave the check out; the
// in-process tests of the archive library keep it.
class HostDriverLeaksIgnored
{
public:
    HostDriverLeaksIgnored()
    {
        if (const char* options = std::getenv("LSAN_OPTIONS")) {
            m_saved = options;
            m_had = true;
        }
        ::setenv("LSAN_OPTIONS", (m_saved + (m_saved.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    }
    ~HostDriverLeaksIgnored()
    {
        if (m_had)
            ::setenv("LSAN_OPTIONS", m_saved.c_str(), 1);
        else
            ::unsetenv("LSAN_OPTIONS");
    }

private:
    std::string m_saved;
    bool m_had = false;
};

} // namespace
} // namespace qvtest
