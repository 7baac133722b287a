// A test's own PostgreSQL server.
#include "PgCluster.h"

#include <fcntl.h>
#include <signal.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "NetFixture.h"

namespace velna::testing {

namespace {

namespace fs = std::filesystem;

// Builds and runs a private PostgreSQL server through the database's own command line programs.
// The constructor makes a folder, settles the owning user and the port, forks the watchdog and
// only then runs initdb and start(). Commands go through run(), which adds runuser under root, to
// spawn(), whose log supplies the text of the exceptions. The destructor stops the server first,
// then closes the pipe and waits for the watchdog before it clears what is left of the folder.
std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program, its output appended to log; the exit status (127: could not run).
int spawn(const std::vector<std::string>& args, const fs::path& log) {
    pid_t pid = fork();
    if (pid < 0) return 127;
    if (pid == 0) {
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        // The array points into the strings of args and must end with a null pointer, as execvp
        // requires.
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp failed. _exit leaves without running the exit handlers or
        // flushing the buffers copied from the test process.
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, so it is repeated until the child has really ended.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace

fs::path PgCluster::binDir() {
    std::error_code ec;
    fs::path preferred = "/usr/lib/postgresql/15/bin";
    if (fs::exists(preferred / "initdb", ec)) return preferred;
    // Without version 15, the first folder found that contains initdb is taken; directory order is
    // unspecified, so with several versions the choice is not fixed.
    if (fs::is_directory("/usr/lib/postgresql", ec))
        for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec))
            if (fs::exists(entry.path() / "bin" / "initdb", ec)) return entry.path() / "bin";
    return {};
}

const char* PgCluster::missingMessage() {
    return "PostgreSQL is not installed (no initdb under /usr/lib/postgresql/*/bin); scripts/setup installs it";
}

PgCluster::PgCluster(Options options) : m_options(options) {
    if (!available()) throw std::runtime_error(missingMessage());
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/velna-pg-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a folder for PostgreSQL");
    m_dir = pattern;
    if (geteuid() == 0) {
        const passwd* pw = getpwnam("postgres");
        if (!pw) pw = getpwnam("nobody");
        if (!pw) throw std::runtime_error("running as root, but there is neither a postgres nor a nobody user");
        m_user = pw->pw_name;
        // mkdtemp gives access to its creator alone, so the user who runs the server must become
        // the owner.
        if (chown(m_dir.c_str(), pw->pw_uid, pw->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + m_dir.string() + " to " + m_user);
    } else {
        const passwd* pw = getpwuid(geteuid());
        m_user = pw ? pw->pw_name : "postgres";
    }
    // Without TCP the port only forms part of the socket's file name. Each cluster has its own
    // folder, so 5432 can be used by several at once.
    m_port = m_options.tcp ? closedPort() : 5432;

    // The watchdog: waits for the end of this process (its pipe closes) and stops the server then.
    int fds[2];
    // O_CLOEXEC keeps the write end out of the programs started later. If the server inherited it,
    // the pipe would stay open after the test process died and the watchdog would never wake.
    if (pipe2(fds, O_CLOEXEC) == 0) {
        std::string pgctl = (binDir() / "pg_ctl").string();
        std::string data = (m_dir / "data").string();
        std::string dir = m_dir.string();
        std::string user = m_user;
        bool root = geteuid() == 0;
        pid_t pid = fork();
        if (pid == 0) {
            // Only the pipe ends the watchdog: not the signals that end the test's process group.
            setsid();
            signal(SIGTERM, SIG_IGN);
            signal(SIGINT, SIG_IGN);
            signal(SIGHUP, SIG_IGN);
            // The child must drop its own copy of the write end, or its read could never reach the
            // end of the pipe.
            close(fds[1]);
            char c;
            while (read(fds[0], &c, 1) > 0) {
            }
            // exec replaces the calling process, so the stop command gets a child of its own and
            // the watchdog remains to remove the folder afterwards.
            pid_t stopper = fork();
            if (stopper == 0) {
                // Ignored signals stay ignored across exec, so the defaults are restored for
                // pg_ctl.
                signal(SIGTERM, SIG_DFL);
                signal(SIGINT, SIG_DFL);
                signal(SIGHUP, SIG_DFL);
                int null = ::open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                if (root)
                    execlp("runuser", "runuser", "-u", user.c_str(), "--", pgctl.c_str(), "-D", data.c_str(), "-m",
                           "immediate", "stop", nullptr);
                else
                    execl(pgctl.c_str(), pgctl.c_str(), "-D", data.c_str(), "-m", "immediate", "stop", nullptr);
                _exit(127);
            }
            int status;
            waitpid(stopper, &status, 0);
            pid_t remover = fork();
            if (remover == 0) {
                execlp("rm", "rm", "-rf", dir.c_str(), nullptr);
                _exit(127);
            }
            waitpid(remover, &status, 0);
            _exit(0);
        }
        close(fds[0]);
        // This end stays open for the life of the object; closing it is the signal to the
        // watchdog.
        m_watchdogPipe = fds[1];
        m_watchdogPid = pid;
    }

    std::vector<std::string> initdb = {(binDir() / "initdb").string(), "-D", (m_dir / "data").string(), "-A",
                                       "trust", "-U", m_user, "-E", "UTF8", "--no-sync", "--locale=C.UTF-8"};
    if (run(initdb, true) != 0) {
        auto log = readAll(m_dir / "setup.log");
        throw std::runtime_error("initdb failed:\n" + log);
    }
    start();
}

int PgCluster::run(const std::vector<std::string>& args, bool asOwner) {
    std::vector<std::string> full;
    // Only root needs runuser; any other user already owns the folder.
    if (asOwner && geteuid() == 0) full = {"runuser", "-u", m_user, "--"};
    full.insert(full.end(), args.begin(), args.end());
    int rc = spawn(full, m_dir / "setup.log");
    return rc;
}

void PgCluster::start() {
    if (m_running) return;
    // The socket is placed in the cluster's folder, the same path that url() names as host. Unless
    // TCP was asked for, the empty listen_addresses turns network listening off.
    std::string settings = "-p " + std::to_string(m_port) + " -k " + m_dir.string() + " -c listen_addresses=" +
                           (m_options.tcp ? "127.0.0.1" : "''") + " -c max_connections=200";
    if (!m_options.durable) settings += " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    std::vector<std::string> args = {(binDir() / "pg_ctl").string(), "-D", (m_dir / "data").string(), "-l",
                                     (m_dir / "server.log").string(), "-o", settings, "-w", "-t", "60", "start"};
    // With -w the command returns once the server accepts connections or the 60 seconds are over,
    // so callers can connect right after start().
    if (run(args, true) != 0)
        throw std::runtime_error("pg_ctl start failed:\n" + readAll(m_dir / "setup.log") + readAll(m_dir / "server.log"));
    m_running = true;
}

void PgCluster::stop() {
    if (!m_running) return;
    run({(binDir() / "pg_ctl").string(), "-D", (m_dir / "data").string(), "-m", "fast", "-w", "stop"}, true);
    m_running = false;
}

PgCluster::~PgCluster() {
    stop();
    if (m_watchdogPipe >= 0) {
        close(m_watchdogPipe);  // the watchdog wakes, finds the server stopped and removes the folder
        int status;
        waitpid(m_watchdogPid, &status, 0);
    }
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor, and a
    // folder that the watchdog has already removed is no error.
    fs::remove_all(m_dir, ec);
}

std::string PgCluster::url(const std::string& database) const {
    if (m_options.tcp) return "postgresql://" + m_user + "@127.0.0.1:" + std::to_string(m_port) + "/" + database;
    return "postgresql:///" + database + "?host=" + m_dir.string() + "&port=" + std::to_string(m_port) +
           "&user=" + m_user;
}

std::string PgCluster::createDatabase() {
    // The counter is raised before use, so the first database is velna_1 and no name repeats
    // within a cluster.
    std::string name = "velna_" + std::to_string(++m_databases);
    pqxx::connection c(url("postgres"));
    // CREATE DATABASE is refused inside a transaction block, so the statement runs without one.
    pqxx::nontransaction n(c);
    // The name is made here from a counter, never from outside input.
    n.exec("CREATE DATABASE " + n.quote_name(name));
    return url(name);
}

PgCluster& sharedPgCluster() {
    // Should the constructor throw, the static stays uninitialised and the next call tries again.
    static std::unique_ptr<PgCluster> cluster = std::make_unique<PgCluster>();
    return *cluster;
}

}  // namespace velna::testing
