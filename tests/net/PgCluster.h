// A PostgreSQL server of the test's own: a cluster made with initdb in a temporary folder, started
// with pg_ctl on a Unix socket in that folder (and, when asked, on a free 127.0.0.1 port), stopped and
// removed with the object. PostgreSQL refuses to run as root, so under root the cluster belongs to
// the user "postgres" (or "nobody") and its programs run through runuser. A watchdog process stops
// the server should the test process die without its destructor.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velna::testing {

class PgCluster {
public:
    struct Options {
        bool tcp = false;      // listen on 127.0.0.1 too
        bool durable = false;  // keep fsync and synchronous commits (benchmarks); tests go without
    };

    // The folder of initdb and pg_ctl, or empty when PostgreSQL is not installed.
    static std::filesystem::path binDir();
    static bool available() { return !binDir().empty(); }
    // Why a test skips when PostgreSQL is missing.
    static const char* missingMessage();

    // Throws std::runtime_error (with the server's log) when the cluster cannot be made or started.
    PgCluster() : PgCluster(Options{}) {}
    explicit PgCluster(Options options);
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // A fresh, empty database; its connection URI (over the socket, or TCP when tcp is set).
    std::string createDatabase();
    std::string url(const std::string& database) const;
    int port() const { return m_port; }

    // Stops and starts the server again (a database that goes away and comes back).
    void stop();
    void start();

private:
    int run(const std::vector<std::string>& args, bool asOwner);

    Options m_options;
    std::filesystem::path m_dir;
    std::string m_user;
    int m_port = 0;
    int m_databases = 0;
    int m_watchdogPipe = -1;
    int m_watchdogPid = -1;
    bool m_running = false;
};

// One cluster shared by every test of the process, made on first use.
PgCluster& sharedPgCluster();

}  // namespace velna::testing
