// The command line of velna-server: argument parsing and the five commands.
#include "ServerCli.h"

#include <csignal>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>

#include "GameServer.h"
#include "platform/fs/Paths.h"

namespace velna::server {

namespace {

namespace stdfs = std::filesystem;

// Printed by run() for help requests and for an empty command line. It is kept by hand: an option
// added here also has to be added to the lists run() passes to parse(), which refuses any name it
// is not given.
const char* kHelp =
    "velna-server: the reference game server of Velna.\n"
    "\n"
    "Usage:\n"
    "  velna-server serve [--port N] [--host ADDR] [--data DIR] [--db URL] [--cert FILE --key FILE]\n"
    "                     [--threads N] [--access-log FILE]\n"
    "      Serves the game's POST interface, the updates under /updates/prod/ and /healthz (200 while\n"
    "      the database answers, else 503). Listens on 127.0.0.1 unless --host says otherwise;\n"
    "      --port 0 (the default) picks a free port. Prints the address it listens on. Stops on\n"
    "      SIGINT or SIGTERM after writing every acknowledged event; on SIGHUP reads server.json\n"
    "      again and reopens the access log. --threads: HTTP worker threads (default 16). The access\n"
    "      log (Combined Log Format) goes to standard output, to FILE (appended), or nowhere (off).\n"
    "  velna-server credit APP_ID AMOUNT [--data DIR] [--db URL]\n"
    "      Credits AMOUNT Duviduzos to the device; its next offerwall check reports them once.\n"
    "  velna-server devices [--data DIR] [--db URL]\n"
    "      Lists the registered devices with their credits (total and not yet reported).\n"
    "  velna-server events [--data DIR] [--db URL]\n"
    "      Lists the events the devices reported.\n"
    "  velna-server publish UPDATE_DIR [--data DIR] [--restart] [--config FILE] [--name NAME]\n"
    "      Copies the update folder to updates/prod/NAME (default: the folder's name) and appends it\n"
    "      to updates/prod/app_update.json. FILE is the update description in the folder (default:\n"
    "      the one named by the list entry velna-story writes beside it, else the one JSON file with an\n"
    "      app_version); --restart (or that entry's restart_required) makes the game reload after it.\n"
    "\n"
    "DIR defaults to ./velna-server-data. It holds server.db, server.json (the setting values sent\n"
    "with every answer and the cross-promotion list \"unserespiele\"; written with defaults on the first\n"
    "start, read at every serve), server-id (the folder's id, which GET /identity answers) and updates/.\n"
    "\n"
    "URL (postgresql://USER@HOST:PORT/DATABASE, or the \"db\" member of server.json) puts devices,\n"
    "events, credits and the settings in that PostgreSQL database instead of server.db, so that\n"
    "several serve processes answer alike; give them one shared DIR for the updates. The first\n"
    "process stores its server.json's settings in the database; SIGHUP to any process stores them\n"
    "anew, and every process serves the change within a second. Keep the password out of the URL\n"
    "(~/.pgpass or PGPASSWORD).\n";

// The result of parse(). Option names keep their leading dashes as keys. A non-empty error means
// parsing stopped early, and the other members then hold only what came before it.
struct Parsed {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::vector<std::string> flags;
    std::string error;
};

// Sorts the arguments by the two name lists: valued names take the next argument, flagNames stand
// alone, and anything without a leading "--" is positional. For "dev1 -5 --db X" the positionals
// are dev1 and -5, so a negative amount reaches credit() and is refused there with its own
// message.
Parsed parse(const std::vector<std::string>& args, const std::vector<std::string>& valued,
             const std::vector<std::string>& flagNames) {
    Parsed p;
    for (size_t i = 0; i < args.size(); ++i) {
        const auto& a = args[i];
        if (a.rfind("--", 0) == 0) {
            if (std::find(flagNames.begin(), flagNames.end(), a) != flagNames.end()) {
                p.flags.push_back(a);
            } else if (std::find(valued.begin(), valued.end(), a) != valued.end()) {
                if (i + 1 >= args.size()) {
                    p.error = a + " needs a value";
                    return p;
                }
                // The next argument is taken whatever it looks like, even if it begins with
                // dashes. A repeated option keeps its last value. The form --port=80 is not split
                // and ends as an unknown option.
                p.options[a] = args[++i];
            } else {
                p.error = "unknown option " + a;
                return p;
            }
        } else {
            p.positional.push_back(a);
        }
    }
    return p;
}

bool hasFlag(const Parsed& p, const std::string& f) {
    return std::find(p.flags.begin(), p.flags.end(), f) != p.flags.end();
}

std::string dataDir(const Parsed& p) {
    auto it = p.options.find("--data");
    return it == p.options.end() ? "velna-server-data" : it->second;
}

// Accepts an optional minus and digits only, so "+5", " 5" and "5x" are refused. out is written on
// success only; callers must test the result before they read it.
bool parseInt(const std::string& s, int64_t& out) {
    // Eighteen characters hold at most 999999999999999999, which fits in int64_t, so stoll below
    // cannot throw for its range.
    if (s.empty() || s.size() > 18) return false;
    size_t start = s[0] == '-' ? 1 : 0;
    if (start == s.size()) return false;
    for (size_t i = start; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    out = std::stoll(s);
    return true;
}

// Takes milliseconds since 1970, drops the fraction of a second and prints UTC, so the listings do
// not depend on the machine's time zone: 1500 becomes 1970-01-01 00:00:01.
std::string formatTime(int64_t ms) {
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Strings are printed without the quotes dump() would add, null becomes an empty cell, and numbers
// or nested values are printed as JSON.
std::string cell(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return v.dump();
}

// Judges the text of a path without looking at the disk: "img/a.png" passes, while "", "/a",
// "../a" and "./a" fail. publish() puts names from JSON files through it before joining them to a
// folder, because joining an absolute path would replace the folder altogether.
bool plainRelative(const std::string& p) {
    if (p.empty()) return false;
    stdfs::path path(p);
    if (path.is_absolute()) return false;
    for (const auto& part : path)
        if (part == ".." || part == ".") return false;
    return true;
}

std::string option(const Parsed& p, const std::string& name) {
    auto it = p.options.find(name);
    return it == p.options.end() ? std::string() : it->second;
}

// The store a command works on: --db, else the "db" member of server.json, else server.db.
std::unique_ptr<ServerStore> openStore(const Parsed& p, std::ostream& err) {
    std::string db = option(p, "--db");
    std::error_code ec;
    // The settings file is read only when --db is absent, so an explicit --db works even with a
    // server.json that cannot be loaded. A missing file is no error and leaves db empty.
    if (db.empty() && stdfs::exists(stdfs::path(dataDir(p)) / "server.json", ec)) {
        nlohmann::json config;
        if (auto e = GameServer::loadConfig(dataDir(p), config)) {
            err << "velna-server: " << *e << "\n";
            return nullptr;
        }
        // A db member of another type than string is ignored and counts as not set.
        if (config.value("db", nlohmann::json()).is_string()) db = config["db"].get<std::string>();
    }
    std::string error;
    auto store = ServerStore::open(dataDir(p), db, error, 1);
    if (!store) err << "velna-server: " << error << "\n";
    return store;
}

// Where serve writes its access log; reopened on SIGHUP so that a rotated file is let go.
class AccessLog {
public:
    AccessLog(std::string target, std::ostream& out) : m_target(std::move(target)), m_out(out) {}
    // Used for the first opening and for each SIGHUP. For an empty target, "-" and "off" there is
    // no file to open, and the call succeeds without doing anything.
    std::optional<std::string> reopen() {
        if (m_target.empty() || m_target == "-" || m_target == "off") return std::nullopt;
        auto file = std::make_unique<std::ofstream>(m_target, std::ios::app);
        // The new file is opened before the old one is given up, so a failed reopen leaves logging
        // on the file used so far.
        if (!*file) return "cannot open the access log " + m_target;
        // Only the exchange needs the lock: write() may be using the old stream in another thread,
        // and the assignment destroys that stream.
        std::lock_guard lock(m_mutex);
        m_file = std::move(file);
        return std::nullopt;
    }
    bool enabled() const { return m_target != "off"; }
    void write(const std::string& line) {
        // One line is written whole under the lock, so lines from several HTTP threads do not mix.
        // The flush makes each line visible in the file at once.
        std::lock_guard lock(m_mutex);
        std::ostream& o = m_file ? *m_file : m_out;
        o << line << '\n';
        o.flush();
    }

private:
    std::string m_target;
    std::ostream& m_out;
    std::mutex m_mutex;
    // Null while no file is in use; write() then falls back to m_out.
    std::unique_ptr<std::ofstream> m_file;
};

// Checks the options, starts the server and then waits for signals in the calling thread until one
// ends it. Returns 2 for a bad option value, 1 if the log or the server cannot start and 0 after a
// normal stop.
int serve(const Parsed& p, std::ostream& out, std::ostream& err) {
    GameServer::Options options;
    options.dataDir = dataDir(p);
    options.db = option(p, "--db");
    if (p.options.count("--threads")) {
        int64_t threads;
        if (!parseInt(p.options.at("--threads"), threads) || threads < 1 || threads > 1024) {
            err << "velna-server: --threads needs a number from 1 to 1024\n";
            return 2;
        }
        options.threads = static_cast<int>(threads);
    }
    // Declared before the server because the logging callback holds a reference to it: locals are
    // destroyed in reverse order, so the server goes first.
    AccessLog accessLog(option(p, "--access-log"), out);
    // Opened before the server starts, so a wrong path ends the command while no request has been
    // taken.
    if (auto e = accessLog.reopen()) {
        err << "velna-server: " << *e << "\n";
        return 1;
    }
    // With "off" no callback is set at all, and write() is not called.
    if (accessLog.enabled()) options.accessLog = [&accessLog](const std::string& line) { accessLog.write(line); };
    // Options that were not given are left alone here, so the defaults of GameServer::Options
    // apply.
    if (p.options.count("--host")) options.host = p.options.at("--host");
    if (p.options.count("--port")) {
        int64_t port;
        if (!parseInt(p.options.at("--port"), port) || port < 0 || port > 65535) {
            err << "velna-server: --port needs a number from 0 to 65535\n";
            return 2;
        }
        options.port = static_cast<int>(port);
    }
    if (p.options.count("--cert")) options.certFile = p.options.at("--cert");
    if (p.options.count("--key")) options.keyFile = p.options.at("--key");

    // Signals are taken by this thread only, so the server threads never see them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigset_t previous;
    // Has to come before the server is made: threads inherit the mask of the thread that creates
    // them, and a thread started earlier could receive SIGTERM with its default action and end the
    // process. sigwait below also needs the signals blocked.
    pthread_sigmask(SIG_BLOCK, &set, &previous);
    // The caller's mask comes back on every way out (serve also runs inside the tests' process).
    struct Restore {
        sigset_t mask;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{previous};

    // Made after restore, so it is destroyed before the old mask returns, and a signal arriving
    // during shutdown stays blocked until then.
    GameServer server(options);
    if (auto e = server.start()) {
        err << "velna-server: " << *e << "\n";
        return 1;
    }
    // The address is asked for after start(), when a port chosen by the system is known. std::endl
    // flushes, so a program reading this through a pipe gets the line immediately.
    out << "velna-server listening on " << server.baseUrl() << " (data " << options.dataDir.string() << ", store "
        << server.store().describe() << ")" << std::endl;
    for (;;) {
        int sig = 0;
        sigwait(&set, &sig);
        // SIGINT and SIGTERM leave the loop; SIGHUP stays in it.
        if (sig != SIGHUP) break;
        // The two SIGHUP steps are independent: if the log cannot be reopened, the settings are
        // still reloaded, and a failure of either is only reported while the server runs on.
        if (auto e = accessLog.reopen()) err << "velna-server: " << *e << std::endl;
        if (auto e = server.reloadConfig())
            err << "velna-server: server.json not reloaded: " << *e << std::endl;
        else
            out << "velna-server: server.json reloaded" << std::endl;
    }
    server.stop();
    out << "velna-server stopped" << std::endl;
    return 0;
}

// Books one credit from the command line. Returns 2 for wrong arguments, which are checked before
// a store is opened, and 1 when the device is unknown or the store fails.
int credit(const Parsed& p, std::ostream& out, std::ostream& err) {
    if (p.positional.size() != 2) {
        err << "velna-server: credit needs APP_ID and AMOUNT\n";
        return 2;
    }
    const auto& appId = p.positional[0];
    int64_t amount;
    if (!parseInt(p.positional[1], amount) || amount <= 0) {
        err << "velna-server: AMOUNT must be a whole number above 0\n";
        return 2;
    }
    auto store = openStore(p, err);
    if (!store) return 1;
    // Looked up first because the insert itself does not need a matching device; a mistyped id
    // would otherwise get a credit that no device collects.
    if (!store->hasDevice(appId)) {
        err << "velna-server: no device with the app_id " << appId << " (see velna-server devices)\n";
        return 1;
    }
    auto id = store->credit(appId, amount, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    if (!id) {
        err << "velna-server: the credit could not be stored\n";
        return 1;
    }
    out << "credited " << amount << " to " << appId << " (credit " << *id << ")\n";
    return 0;
}

// Prints a header and one tab-separated line per device. The rows are const, and operator[] on a
// const JSON object does not add a missing key, so every store must deliver all members named
// here, with null for an empty value.
int devices(const Parsed& p, std::ostream& out, std::ostream& err) {
    auto store = openStore(p, err);
    if (!store) return 1;
    out << "app_id\tos\tlanguage\tlang\tdevice_string\tpush_id\tfirst_seen\tlast_seen\tcredited\tnot_reported\n";
    for (const auto& d : store->devices()) {
        out << cell(d["app_id"]) << '\t' << cell(d["os"]) << '\t' << cell(d["language"]) << '\t' << cell(d["lang"])
            << '\t' << cell(d["device_string"]) << '\t' << cell(d["push_id"]) << '\t'
            << formatTime(d["first_seen"].is_number() ? d["first_seen"].get<int64_t>() : 0) << '\t'
            << formatTime(d["last_seen"].is_number() ? d["last_seen"].get<int64_t>() : 0) << '\t'
            << cell(d["credited"]) << '\t' << cell(d["open"]) << '\n';
    }
    return 0;
}

// Prints the events in the order the store returns them, as tab-separated lines; the members
// column holds the remaining event data as stored text.
int events(const Parsed& p, std::ostream& out, std::ostream& err) {
    auto store = openStore(p, err);
    if (!store) return 1;
    out << "id\ttime\tapp_id\tkind\tmembers\n";
    for (const auto& e : store->events()) {
        out << cell(e["id"]) << '\t' << formatTime(e["created"].is_number() ? e["created"].get<int64_t>() : 0)
            << '\t' << cell(e["app_id"]) << '\t' << cell(e["kind"]) << '\t' << cell(e["members"]) << '\n';
    }
    return 0;
}

}  // namespace

// Returns an empty string on success, otherwise the reason. The description, the published list
// and the name are checked before any file is copied, and the list is written last.
std::string ServerCli::publish(const std::string& updateDir, const std::string& data, bool restart,
                               const std::string& configName, const std::string& name) {
    std::error_code ec;
    stdfs::path source(updateDir);
    if (!stdfs::is_directory(source, ec)) return updateDir + " is not a folder";
    // Makes the path absolute and resolves "." and links, so filename() below gives a usable name:
    // "upd/" alone would have an empty filename, its canonical form ends in "upd".
    source = stdfs::canonical(source, ec);

    // The update description.
    std::string config = configName;
    nlohmann::json description;
    // velna-story writes the list entry of its update beside the description: an object that names
    // the description (update_config) and whether the game must restart after it.
    nlohmann::json listEntry;
    // Looks only at JSON files directly in the folder. One that cannot be read or parsed is passed
    // over, since it may be ordinary content of the update.
    for (const auto& entry : stdfs::directory_iterator(source, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        auto text = platform::fs::readFile(entry.path());
        auto parsed = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (parsed.is_object() && parsed.value("update_config", nlohmann::json()).is_string()) {
            // With two entries there is no telling which description is meant, so neither is
            // chosen.
            if (!listEntry.is_null()) return "more than one update list entry in " + updateDir;
            listEntry = parsed;
        }
    }
    // A name given with --config goes before the one in the entry.
    if (config.empty() && listEntry.is_object()) config = listEntry["update_config"].get<std::string>();
    // The entry can switch the restart on but not off: --restart holds even if the entry says
    // false. Only the JSON value true counts, not the text "true".
    if (listEntry.is_object() && listEntry.value("restart_required", nlohmann::json()) == true) restart = true;
    // The last resort is to search for the description, and it must be unambiguous: exactly one
    // JSON file with app_version. Files with update_config are list entries and are skipped.
    if (config.empty()) {
        std::vector<std::string> found;
        for (const auto& entry : stdfs::directory_iterator(source, ec)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
            auto text = platform::fs::readFile(entry.path());
            auto parsed = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
            if (parsed.is_object() && parsed.contains("app_version") && !parsed.contains("update_config"))
                found.push_back(entry.path().filename());
        }
        if (found.size() != 1)
            return found.empty() ? "no update description (a JSON file with app_version) in " + updateDir
                                 : "more than one update description in " + updateDir + ": name one with --config";
        config = found[0];
    }
    // This also covers a name that came from the list entry.
    if (!plainRelative(config)) return "--config must name a file inside the update folder";
    auto text = platform::fs::readFile(source / config);
    if (!text) return "cannot read " + (source / config).string();
    description = nlohmann::json::parse(*text, nullptr, false);
    // Text that is not valid JSON ends here too, because the parser is told not to throw and gives
    // a discarded value, which is no object.
    if (!description.is_object()) return config + " is not a JSON object";
    if (!description.value("app_version", nlohmann::json()).is_number())
        return config + ": app_version must be a number";
    // JSON numbers are compared by value, so 2 and 2.0 agree. An entry without app_version
    // compares as null and is refused.
    if (listEntry.is_object() &&
        listEntry.value("app_version", nlohmann::json()) != description["app_version"])
        return "the list entry beside " + config + " names another app_version";
    // A description without files is allowed. For each file both names must be plain relative
    // paths, but only path has to exist in the folder; target is checked for its form alone.
    for (const auto& f : description.value("files", nlohmann::json::array())) {
        if (!f.is_object() || !f.value("path", nlohmann::json()).is_string() ||
            !f.value("target", nlohmann::json()).is_string())
            return config + ": every file needs a path and a target";
        auto path = f["path"].get<std::string>();
        if (!plainRelative(path)) return config + ": the file path " + path + " leaves the update folder";
        if (!plainRelative(f["target"].get<std::string>()))
            return config + ": the target " + f["target"].get<std::string>() + " is not a plain relative path";
        if (!stdfs::is_regular_file(source / path, ec)) return config + ": the file " + path + " is missing";
    }
    // The member is optional; when present it must be an array of strings. The statements are not
    // run or examined here.
    if (description.contains("database")) {
        if (!description["database"].is_array()) return config + ": database must be an array of statements";
        for (const auto& st : description["database"])
            if (!st.is_string()) return config + ": database must be an array of statements";
    }

    // The list.
    auto prod = stdfs::path(data) / "updates" / "prod";
    // The first change on disk; a failed check above leaves the data folder untouched.
    stdfs::create_directories(prod, ec);
    if (ec) return "cannot create " + prod.string() + ": " + ec.message();
    auto listFile = prod / "app_update.json";
    nlohmann::json list = nlohmann::json::array();
    // No readable list means this starts a new one. A file that is there but is not an array stops
    // the command, so its content is not overwritten.
    if (auto existing = platform::fs::readFile(listFile)) {
        list = nlohmann::json::parse(*existing, nullptr, false);
        if (!list.is_array()) return listFile.string() + " is not a JSON array";
    }
    double version = description["app_version"].get<double>();
    for (const auto& e : list) {
        // The new version must be above every published one, not just the last: with 3 and 4 in
        // the list, 4 is refused and 4.5 accepted.
        if (e.value("app_version", nlohmann::json()).is_number() && e["app_version"].get<double>() >= version)
            return "app_version " + description["app_version"].dump() + " is not above the published " +
                   e["app_version"].dump();
    }
    std::string folder = name.empty() ? source.filename().string() : name;
    // The separate slash test is needed because plainRelative() accepts "a/b", and the update must
    // lie directly under prod.
    if (!plainRelative(folder) || folder.find('/') != std::string::npos) return "the update name must be one plain name";
    auto target = prod / folder;
    // A published folder is not overwritten, since the list may already point to it.
    if (stdfs::exists(target, ec)) return target.string() + " exists already: choose another --name";

    // The copy is made beside its final place, which keeps both names in one directory so that the
    // rename below is a single step. For the name upd it is .upd.publishing; a rest from an
    // interrupted run is removed first.
    auto staging = prod / ("." + folder + ".publishing");
    stdfs::remove_all(staging, ec);
    stdfs::copy(source, staging, stdfs::copy_options::recursive, ec);
    if (ec) {
        stdfs::remove_all(staging, ec);
        return "cannot copy " + updateDir + ": " + ec.message();
    }
    // The folder appears under its real name only when the copy is complete.
    stdfs::rename(staging, target, ec);
    if (ec) {
        stdfs::remove_all(staging, ec);
        return "cannot put " + target.string() + " in place: " + ec.message();
    }
    // The entry is added after the folder is in place, so a reader of the list does not find an
    // update whose files are still being copied.
    list.push_back({{"app_version", description["app_version"]},
                    {"update_path", folder},
                    {"update_config", config},
                    {"restart_required", restart}});
    // The whole list is written anew through writeFileAtomic, and the caller gets its error text
    // on failure.
    auto written = platform::fs::writeFileAtomic(listFile, list.dump(2) + "\n");
    if (!written.ok) return written.error;
    return {};
}

// Picks the command and returns the exit code: 0 for success, 1 when the command fails, 2 when the
// command line is wrong. Results go to out and complaints to err, so a caller can collect them
// separately.
int ServerCli::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        (args.empty() ? err : out) << kHelp;
        return args.empty() ? 2 : 0;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Tested before parsing, so --help works after any command word, even beside options that
    // parse() would refuse.
    if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
        out << kHelp;
        return 0;
    }
    const auto& command = args[0];
    Parsed p;
    // Each command names the options it accepts, so one that belongs to another command, such as
    // --port with credit, is an unknown option.
    if (command == "serve")
        p = parse(rest, {"--port", "--host", "--data", "--db", "--cert", "--key", "--threads", "--access-log"}, {});
    else if (command == "publish")
        p = parse(rest, {"--data", "--config", "--name"}, {"--restart"});
    else if (command == "credit" || command == "devices" || command == "events")
        p = parse(rest, {"--data", "--db"}, {});
    else {
        err << "velna-server: unknown command " << command << " (see velna-server --help)\n";
        return 2;
    }
    if (!p.error.empty()) {
        err << "velna-server: " << p.error << "\n";
        return 2;
    }
    if (command == "serve") return p.positional.empty() ? serve(p, out, err) : (err << "velna-server: serve takes no arguments\n", 2);
    if (command == "credit") return credit(p, out, err);
    if (command == "devices") return devices(p, out, err);
    if (command == "events") return events(p, out, err);
    // Only publish is left at this point, because unknown commands returned above.
    if (p.positional.size() != 1) {
        err << "velna-server: publish needs one UPDATE_DIR\n";
        return 2;
    }
    // Missing options are passed as empty strings, which publish() takes as a request to find the
    // description and the name itself.
    auto e = publish(p.positional[0], dataDir(p), hasFlag(p, "--restart"),
                     p.options.count("--config") ? p.options.at("--config") : "",
                     p.options.count("--name") ? p.options.at("--name") : "");
    if (!e.empty()) {
        err << "velna-server: " << e << "\n";
        return 1;
    }
    out << "published " << p.positional[0] << "\n";
    return 0;
}

}  // namespace velna::server
