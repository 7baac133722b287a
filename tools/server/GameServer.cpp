// The reference server's routes: the envelope, the POST calls, the offerwall page and the updates.
#include "GameServer.h"

#include <httplib.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>

#include "engine/net/Base64.h"
#include "platform/fs/Paths.h"

namespace velna::server {

namespace {

// Wall-clock time in milliseconds since the Unix epoch, passed to the store with devices, events
// and reward checks. It is a system clock, so it can jump when the machine's time is set; don't
// measure durations with it.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Exactly ten lowercase hexadecimal digits: "0a1b2c3d4e" passes, while "0A1B2C3D4E", nine digits
// or an empty text fail. Handlers turn a missing or non-text app_id into "", so this one check
// also covers those cases.
bool validAppId(const std::string& id) {
    static const std::regex kPattern("^[0-9a-f]{10}$");
    return std::regex_match(id, kPattern);
}

// One pass over the input, so the & of a replacement is never escaped again: a<b&c becomes
// a&lt;b&amp;c. Both quote characters are covered, which makes the result usable inside attribute
// values too.
std::string htmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// The records the game ships (same ids, so a game that has them changes nothing), with their
// pictures served from the data folder's promo/. A picture path without a scheme is relative to the
// server's own address.
nlohmann::json defaultPromotions() {
    // One picture name fills four fields: "nachtzug" gives promo/nachtzug_icon.png, nachtzug_icon,
    // promo/nachtzug_banner.png and nachtzug_banner. copyDefaultPromoPictures() adds ".png" to the
    // two *_name fields to find the files, so names and paths must keep matching.
    auto record = [](int id, const char* de, const char* en, const char* descDe, const char* descEn,
                     const std::string& name, const std::string& app) {
        return nlohmann::json{
            {"id", id},
            {"title_de", de},
            {"title_en", en},
            {"description_de", descDe},
            {"description_en", descEn},
            {"image_path", "promo/" + name + "_icon.png"},
            {"image_name", name + "_icon"},
            {"banner_path", "promo/" + name + "_banner.png"},
            {"banner_name", name + "_banner"},
            {"image_width", "180"},
            {"image_height", "180"},
            {"link_ios", "https://apps.apple.com/app/id000000000" + std::to_string(id)},
            {"link_android", "https://play.google.com/store/apps/details?id=de.velna." + app}};
    };
    // Both elements are JSON objects, so the braces build an array, the form loadConfig() demands
    // for "unserespiele".
    return {record(1, "Nachtzug", "Night Train", "Ein Abteil, sieben Fremde, eine Nacht.",
                   "One compartment, seven strangers, one night.", "nachtzug", "nachtzug"),
            record(2, "Leuchtturm", "Keeper's Light", "Halte das Licht an, bis das Schiff kommt.",
                   "Keep the light burning until the ship comes in.", "leuchtturm", "leuchtturm")};
}

// Picture paths of the records that name no scheme are made absolute against base.
nlohmann::json withAbsolutePictures(nlohmann::json records, const std::string& base) {
    // The records come in by value, so rewriting paths changes only this answer and not the
    // settings in use. Anything that is not an array goes back as it came.
    if (!records.is_array()) return records;
    for (auto& r : records) {
        if (!r.is_object()) continue;
        for (const char* key : {"image_path", "banner_path"}) {
            // A record without the key, or with something other than text there, keeps what it
            // has; the other key is still handled.
            auto it = r.find(key);
            if (it == r.end() || !it->is_string()) continue;
            std::string path = it->get<std::string>();
            if (path.empty() || path.find("://") != std::string::npos) continue;
            while (!path.empty() && path.front() == '/') path.erase(0, 1);
            *it = base + "/" + path;
        }
    }
    return records;
}

// Connections waiting to be accepted; the library's own listen() asks for 5, which drops bursts of
// new connections on the floor (SYN retries of a second and more).
constexpr int kListenBacklog = 1024;

// Text of a request for the access log: quotes, backslashes and control characters escaped.
std::string logText(const std::string& s) {
    std::string out;
    // The bytes must be unsigned: where char is signed, the bytes of a UTF-8 letter would be
    // negative, count as below 0x20 and be escaped as control characters.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            // Room for the four characters of an escape such as \x0a and the terminating zero.
            // Since a line feed is written this way, request text cannot break a log entry into
            // two lines.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The settings that settingValues() sends to the game. Other members of "settings" are kept in the
// configuration but not sent, so a new setting needs its name here as well as a default in
// defaultConfig().
const char* kSettingNames[] = {"skipcosts_multiplier", "skipcosts_max",    "reward_fbshare",
                               "reward_storelink",     "annecy_active",    "ads_interval",
                               "premium_currency_start"};

}  // namespace

GameServer::GameServer(Options options) : m_options(std::move(options)) {}

GameServer::GameServer(const std::filesystem::path& dataDir) {
    m_options.dataDir = dataDir;
}

// Threads that are still joinable when their std::thread is destroyed end the process, so stop()
// has to join them first.
GameServer::~GameServer() { stop(); }

// Flushes before handing out the store, so a caller that looks up an event just acknowledged does
// not miss it because it is still queued. m_store is dereferenced unchecked, hence the need for a
// successful start().
ServerStore& GameServer::store() {
    flushEvents();
    return *m_store;
}

// Before start() there is no queue and so nothing to write, which counts as success.
bool GameServer::flushEvents() { return m_events ? m_events->flush() : true; }

std::string GameServer::accessLogLine(const httplib::Request& req, const httplib::Response& res, std::time_t when) {
    std::tm tm{};
    // gmtime_r fills a local buffer instead of a shared static one, so several threads can format
    // lines at once. The time is UTC, which is why the zone in the format below is the fixed
    // +0000.
    gmtime_r(&when, &tm);
    char time[40];
    std::strftime(time, sizeof time, "%d/%b/%Y:%H:%M:%S +0000", &tm);
    // A header that is absent or empty becomes "-", the format's mark for no value. The request
    // line goes through logText() as well, so a quote inside it cannot end the quoted field early.
    auto header = [&](const char* name) {
        auto v = req.get_header_value(name);
        return v.empty() ? std::string("-") : logText(v);
    };
    std::string line = (req.remote_addr.empty() ? std::string("-") : req.remote_addr) + " - - [" + time + "] \"" +
                       logText(req.method + " " + req.target + " " + req.version) + "\" " +
                       std::to_string(res.status) + " " +
                       (res.body.empty() ? std::string("-") : std::to_string(res.body.size())) + " \"" +
                       header("Referer") + "\" \"" + header("User-Agent") + "\"";
    return line;
}

// The bottom layer of the configuration: loadConfig() lays server.json over it and applyShared()
// the database's settings, so a setting missing from either still has a value. It has no "db"
// member; the absence means none was named.
nlohmann::json GameServer::defaultConfig() {
    return {
        {"settings",
         {{"skipcosts_multiplier", 10},
          {"skipcosts_max", 75},
          {"reward_fbshare", 60},
          {"reward_storelink", 60},
          {"annecy_active", 0},
          {"ads_interval", 0},
          {"premium_currency_start", 50}}},
        {"unserespiele", defaultPromotions()},
    };
}

std::filesystem::path GameServer::defaultPromoPictures() {
#ifdef VELNA_DEFAULT_PROMO_DIR
    return VELNA_DEFAULT_PROMO_DIR;
#else
    // An empty path makes copyDefaultPromoPictures() return at once.
    return {};
#endif
}

// Fills out only on success or when the defaults are to be written; a file that fails a check
// leaves it untouched, so the caller can keep what it had. The type checks come first because the
// merging below, and code that later reads the configuration, rely on these types.
std::optional<std::string> GameServer::loadConfig(const std::filesystem::path& dataDir, nlohmann::json& out) {
    auto file = dataDir / "server.json";
    auto text = platform::fs::readFile(file);
    if (!text) {
        out = defaultConfig();
        auto written = platform::fs::writeFileAtomic(file, out.dump(2) + "\n");
        if (!written.ok) return written.error;
        return std::nullopt;
    }
    // With exceptions turned off, broken JSON comes back as a discarded value, which the next line
    // turns into an error message.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return file.string() + " is not a JSON object";
    if (parsed.contains("settings") && !parsed["settings"].is_object())
        return file.string() + ": \"settings\" must be an object";
    if (parsed.contains("unserespiele") && !parsed["unserespiele"].is_array())
        return file.string() + ": \"unserespiele\" must be an array";
    if (parsed.contains("db") && !parsed["db"].is_string())
        return file.string() + ": \"db\" must be a text (postgresql://...)";
    out = defaultConfig();
    if (parsed.contains("db")) out["db"] = parsed["db"];
    // Settings are merged by name, the picture list is replaced as a whole. A file with only
    // {"settings": {"ads_interval": 5}} yields ads_interval 5, skipcosts_max still 75 and the
    // default records; an empty "unserespiele" array yields no records at all.
    nlohmann::json settings = parsed.value("settings", nlohmann::json::object());
    for (auto& [k, v] : settings.items()) out["settings"][k] = v;
    if (parsed.contains("unserespiele")) out["unserespiele"] = parsed["unserespiele"];
    return std::nullopt;
}

// Compact JSON, then Base64. The replace handler puts U+FFFD in place of invalid UTF-8, where the
// default handler would throw in the middle of a request.
std::string GameServer::encodeAnswer(const nlohmann::json& answer) {
    return engine::net::Base64::encode(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Bad Base64 and bad JSON give the same empty result. Valid JSON of whatever type is accepted,
// even null or a number, so callers must check the type before looking up members.
std::optional<nlohmann::json> GameServer::decodeField(const std::string& value) {
    auto bytes = engine::net::Base64::decode(value);
    if (!bytes) return std::nullopt;
    auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// The port is the one really bound, so with port 0 in the options this is only useful after
// start() has succeeded.
std::string GameServer::baseUrl() const {
    bool tls = !m_options.certFile.empty();
    return std::string(tls ? "https://" : "http://") + m_options.host + ":" + std::to_string(m_port.load());
}

// Returns a copy made under the lock, because the watch thread or a reload may replace m_config
// while request threads read it. Callers can use their copy without holding anything.
nlohmann::json GameServer::config() const {
    std::lock_guard lock(m_configMutex);
    return m_config;
}

// Reads into a local value first, so a broken server.json returns its error and the running
// settings stay in force. For a shared store the file's settings then replace those in the
// database.
std::optional<std::string> GameServer::reloadConfig() {
    nlohmann::json fresh;
    if (auto e = loadConfig(m_options.dataDir, fresh)) return e;
    return adoptConfig(fresh, true);
}

std::optional<std::string> GameServer::adoptConfig(const nlohmann::json& fileConfig, bool publish) {
    // The file's settings are used directly when the store is not shared, and also when there is
    // no store yet.
    if (!m_store || !m_store->sharesConfig()) {
        std::lock_guard lock(m_configMutex);
        m_config = fileConfig;
        return std::nullopt;
    }
    // Only these two members are shared. "db" stays out: a process needs it to reach the database
    // in the first place.
    nlohmann::json shareable = {{"settings", fileConfig["settings"]}, {"unserespiele", fileConfig["unserespiele"]}};
    if (!m_store->putSharedConfig(shareable, !publish)) return "cannot store the settings in the database";
    // Read back rather than assumed: when publish is false and another process has stored settings
    // already, those win over this process's own file.
    auto shared = m_store->sharedConfig();
    if (!shared) return "cannot read the settings from the database";
    applyShared(*shared);
    return std::nullopt;
}

// Merges the database's settings over the defaults, ignoring members of the wrong type. The new
// configuration is built before the lock is taken, so requests wait only for the final move.
void GameServer::applyShared(const SharedConfig& shared) {
    nlohmann::json config = defaultConfig();
    if (shared.body.contains("settings") && shared.body["settings"].is_object())
        for (auto& [k, v] : shared.body["settings"].items()) config["settings"][k] = v;
    if (shared.body.contains("unserespiele") && shared.body["unserespiele"].is_array())
        config["unserespiele"] = shared.body["unserespiele"];
    std::lock_guard lock(m_configMutex);
    if (m_config.contains("db")) config["db"] = m_config["db"];
    m_config = std::move(config);
    // Set under the same lock as m_config, so the revision watchConfig() compares belongs to the
    // settings in use.
    m_configRevision = shared.revision;
}

// The watch thread's loop. wait_for returns false when configPollMs has passed without a stop,
// which starts a round, and true once m_watchStop is set, which ends the loop.
void GameServer::watchConfig() {
    std::unique_lock lock(m_watchMutex);
    while (!m_watchWake.wait_for(lock, std::chrono::milliseconds(m_options.configPollMs), [&] { return m_watchStop; })) {
        // The database is asked without the lock, so stop() can set its flag at once even while a
        // query is slow.
        lock.unlock();
        auto revision = m_store->sharedConfigRevision();
        int64_t known;
        {
            std::lock_guard c(m_configMutex);
            known = m_configRevision;
        }
        // Compares for difference, not for a higher number. When no revision or no settings come
        // back, the present ones stay and the next round tries again.
        if (revision && *revision != known)
            if (auto shared = m_store->sharedConfig()) applyShared(*shared);
        lock.lock();
    }
}

// The common answer to saveInfo and saveEvent: success, message and the names of kSettingNames
// that the configuration holds. A name that is absent is left out rather than sent as null.
nlohmann::json GameServer::settingValues() const {
    nlohmann::json out = {{"success", true}, {"message", false}};
    auto s = config()["settings"];
    for (const char* name : kSettingNames)
        if (s.contains(name)) out[name] = s[name];
    return out;
}

void GameServer::answer(httplib::Response& res, const nlohmann::json& body) {
    res.set_content(encodeAnswer(body), "text/plain");
}

// Decodes the two form fields for a POST handler. On false the 400 answer is already in res and
// the handler must just return. On true userData is an object, but data may be any JSON value, so
// handlers test it before reading members.
bool GameServer::envelope(const httplib::Request& req, httplib::Response& res, nlohmann::json& userData,
                          nlohmann::json& data) {
    auto user = req.has_param("userdata") ? decodeField(req.get_param_value("userdata")) : std::nullopt;
    if (!user || !user->is_object()) {
        res.status = 400;
        res.set_content("userdata must be Base64 of a JSON object\n", "text/plain");
        return false;
    }
    userData = *user;
    // A request without a data field is valid and gets an empty object, whereas a field that is
    // there but cannot be decoded is refused.
    data = nlohmann::json::object();
    if (req.has_param("data")) {
        auto d = decodeField(req.get_param_value("data"));
        if (!d) {
            res.status = 400;
            res.set_content("data must be Base64 of JSON\n", "text/plain");
            return false;
        }
        data = *d;
    }
    return true;
}

// The id of a data folder: 16 hexadecimal characters kept in its file server-id, made at the first
// start. A starter script that knows the folder tells its own server from another one on the port.
std::optional<std::string> GameServer::loadDataId(const std::filesystem::path& dataDir, std::string& id) {
    // An id of the wrong length or with other characters counts as missing, and the code below
    // makes a new one.
    static const std::regex kPattern("^[0-9a-f]{16}$");
    auto file = dataDir / "server-id";
    {
        std::ifstream in(file);
        if (in && std::getline(in, id) && std::regex_match(id, kPattern)) return std::nullopt;
    }
    std::random_device random;
    std::uniform_int_distribution<int> digit(0, 15);
    id.clear();
    for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[digit(random)];
    // Only its owner can read it: someone else's server could otherwise pass for the player's own.
    auto temp = dataDir / "server-id.new";
    // O_EXCL below refuses an existing file, so a temporary one left by an interrupted start has
    // to go first. A failure here is ignored because open() then reports it.
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    // Created with mode 0600 from the beginning, so there is no moment when others could open it.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot write " + temp.string() + ": " + std::strerror(errno);
    std::string line = id + "\n";
    bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!written) return "cannot write " + temp.string();
    // The complete file takes its final name in one step within the same folder, so a reader finds
    // either no new id or all 16 characters, never half a line.
    std::filesystem::rename(temp, file, ec);
    if (ec) return "cannot write " + file.string() + ": " + ec.message();
    return std::nullopt;
}

void GameServer::identityRoute() {
    // Plain JSON, unlike the Base64 answers of the game's calls. m_dataId is read without a lock,
    // which works because start() fills it before the server listens.
    m_http->Get("/identity", [this](const httplib::Request&, httplib::Response& res) {
        nlohmann::json body = {{"name", "velna-server"}, {"version", VELNA_SERVER_VERSION}, {"data_id", m_dataId}};
        res.set_content(body.dump() + "\n", "application/json");
    });
}

// Registers the handlers on m_http. They use m_store and m_events without null checks, so start()
// must have created both. Handlers run on several threads at once and therefore read settings
// through config(), not from m_config.
void GameServer::routes() {
    auto& http = *m_http;
    identityRoute();
    http.Post("/devices/saveInfo", [this](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json user, data;
        if (!envelope(req, res, user, data)) return;
        // value() throws on anything but an object, so is_object() must come first. A missing or
        // non-text app_id becomes "" and fails the check below.
        std::string appId = data.is_object() && data.value("app_id", nlohmann::json()).is_string()
                                ? data["app_id"].get<std::string>()
                                : "";
        // A malformed id is answered with status 200 and success false in the usual encoding; HTTP
        // error codes are kept for a bad envelope and a failing store.
        if (!validAppId(appId)) return answer(res, {{"success", false}, {"message", false}});
        if (!m_store->saveDevice(data, user, nowMs())) {
            res.status = 500;
            return;
        }
        answer(res, settingValues());
    });
    http.Post("/devices/saveEvent", [this](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json user, data;
        if (!envelope(req, res, user, data)) return;
        // An event needs a non-empty text as its kind. Its app_id comes from userdata, not data,
        // and may be empty: the event is queued all the same.
        if (!data.is_object() || !data.value("kind", nlohmann::json()).is_string() ||
            data["kind"].get<std::string>().empty())
            return answer(res, {{"success", false}, {"message", false}});
        std::string appId = user.value("app_id", nlohmann::json()).is_string() ? user["app_id"].get<std::string>() : "";
        // Acknowledged once queued: the queue is written in batches and on every clean stop.
        if (!m_events->push(StoredEvent{appId, data, nowMs()})) {
            // The event was not taken, so the answer must not look like an acknowledgement.
            res.status = 503;
            res.set_content("too many events waiting for the database\n", "text/plain");
            return;
        }
        answer(res, settingValues());
    });
    http.Post("/devices/fetchUnserespiele", [this](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json user, data;
        if (!envelope(req, res, user, data)) return;
        // Picture addresses use the host the client itself asked for, port included, since the
        // address the server is bound to may not be reachable from the game's device. baseUrl() is
        // only the fallback for a request without a Host header.
        std::string host = req.get_header_value("Host");
        std::string base = host.empty()
                               ? baseUrl()
                               : std::string(m_options.certFile.empty() ? "http://" : "https://") + host;
        answer(res, {{"success", true},
                     {"message", false},
                     {"unserespiele", withAbsolutePictures(config()["unserespiele"], base)}});
    });
    http.Post("/annecy/checkForRewards", [this](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json user, data;
        if (!envelope(req, res, user, data)) return;
        std::string appId = user.value("app_id", nlohmann::json()).is_string() ? user["app_id"].get<std::string>() : "";
        // An invalid id gets a normal answer with a sum of 0, and the store is not asked.
        if (!validAppId(appId)) return answer(res, {{"success", true}, {"message", false}, {"reward_sum", 0}});
        auto sum = m_store->takeRewards(appId, nowMs());
        // No value means the store failed, which is not the same as a sum of 0: that one is
        // answered normally.
        if (!sum) {
            res.status = 500;
            return;
        }
        answer(res, {{"success", true}, {"message", false}, {"reward_sum", *sum}});
    });
    // Opened by a browser, so app_id is a plain query parameter and the answer is HTML, without
    // the envelope of the POST calls.
    http.Get("/annecy/redirectTo", [](const httplib::Request& req, httplib::Response& res) {
        std::string appId = req.has_param("app_id") ? req.get_param_value("app_id") : "";
        if (!validAppId(appId)) {
            res.status = 400;
            res.set_content("app_id must be 10 hexadecimal characters\n", "text/plain");
            return;
        }
        res.set_content("<!doctype html><html><head><meta charset=\"utf-8\"><title>Offerwall</title></head><body>"
                        "<h1>Offerwall</h1><p>Offers for device <code>" + htmlEscape(appId) +
                            "</code>. Rewards credited to this device reach the game with its next check.</p>"
                            "</body></html>\n",
                        "text/html; charset=utf-8");
    });
    // For a load balancer: 200 while the store answers, 503 when it does not.
    http.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
        if (m_store->reachable()) {
            res.set_content("ok\n", "text/plain");
        } else {
            res.status = 503;
            res.set_content("database unreachable\n", "text/plain");
        }
    });
    std::error_code ec;
    auto updates = m_options.dataDir / "updates" / "prod";
    // The library accepts a mount point only for a folder that exists, so both folders are made
    // before they are mounted. The error code keeps a failure from throwing.
    std::filesystem::create_directories(updates, ec);
    http.set_mount_point("/updates/prod", updates.string());
    auto promo = m_options.dataDir / "promo";
    std::filesystem::create_directories(promo, ec);
    http.set_mount_point("/promo", promo.string());
    // Until something is published the folder holds no list; the game then reads that there is no
    // update rather than a failed download. The published file, once there, is served instead.
    http.Get("/updates/prod/app_update.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("[]\n", "application/json");
    });
}

void GameServer::copyDefaultPromoPictures() {
    // Only pictures that are missing, so pictures the operator put there stay.
    if (m_options.promoPictures.empty()) return;
    std::error_code ec;
    auto promo = m_options.dataDir / "promo";
    std::filesystem::create_directories(promo, ec);
    // The file names come from the default records, not from the configured list, so records an
    // operator adds must bring their own pictures.
    for (const auto& r : defaultPromotions())
        for (const char* key : {"image_name", "banner_name"}) {
            auto file = r[key].get<std::string>() + ".png";
            auto from = m_options.promoPictures / file;
            // Skips a picture already in promo/ and one the source folder lacks. Copy errors are
            // ignored too: a missing picture does not keep the server from starting.
            if (std::filesystem::exists(promo / file, ec) || !std::filesystem::is_regular_file(from, ec))
                continue;
            std::filesystem::copy_file(from, promo / file, ec);
        }
}

// The order matters: the settings may name the database, the queue needs the store, and the
// handlers need both. An early return can leave the event writer running; stop(), called by the
// destructor, ends it.
std::optional<std::string> GameServer::start() {
    nlohmann::json fileConfig;
    if (auto err = loadConfig(m_options.dataDir, fileConfig)) return err;
    // The option wins over server.json. If both are empty, the store is opened with an empty db.
    std::string db = m_options.db;
    if (db.empty() && fileConfig.value("db", nlohmann::json()).is_string()) db = fileConfig["db"].get<std::string>();
    int threads = std::max(1, m_options.threads);
    std::string error;
    // One database connection per HTTP thread, the event writer and the settings watch.
    m_store = ServerStore::open(m_options.dataDir, db, error, threads + 2);
    if (!m_store) return error;
    if (auto err = adoptConfig(fileConfig, false)) return err;
    // Events a stop could not store are kept in the data folder; they go in first.
    if (auto err = EventQueue::importSpilled(m_options.dataDir, *m_store)) return err;
    auto eventOptions = m_options.events;
    if (eventOptions.spillDir.empty()) eventOptions.spillDir = m_options.dataDir;
    m_events = std::make_unique<EventQueue>(*m_store, eventOptions);
    m_events->start();
    copyDefaultPromoPictures();
    if (auto err = loadDataId(m_options.dataDir, m_dataId)) return err;
    // Either file being set means HTTPS is wanted, so having only one is an error and not a silent
    // fall back to plain HTTP.
    if (!m_options.certFile.empty() || !m_options.keyFile.empty()) {
        if (m_options.certFile.empty() || m_options.keyFile.empty())
            return "HTTPS needs both a certificate and a key file";
        auto tls = std::make_unique<httplib::SSLServer>(m_options.certFile.c_str(), m_options.keyFile.c_str());
        if (!tls->is_valid()) return "cannot use the certificate " + m_options.certFile + " with its key";
        m_http = std::move(tls);
    } else {
        m_http = std::make_unique<httplib::Server>();
    }
    // An idle kept-alive connection holds one of the server's threads; let it go soon.
    m_http->set_keep_alive_timeout(1);
    // Headers and body go out in separate writes; without this every answer waits for a delayed ACK.
    m_http->set_tcp_nodelay(true);
    m_http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // The listening socket, to raise its backlog once the library has bound it.
    auto listenFd = std::make_shared<int>(-1);
    // Setting this callback replaces the library's own, so the default options are applied here by
    // hand. The shared pointer keeps the descriptor's place alive for as long as the server holds
    // the callback, beyond the end of start().
    m_http->set_socket_options([listenFd](socket_t sock) {
        httplib::default_socket_options(sock);
        *listenFd = sock;
    });
    if (m_options.accessLog) {
        m_http->set_logger([log = m_options.accessLog](const httplib::Request& req, const httplib::Response& res) {
            log(accessLogLine(req, res, std::time(nullptr)));
        });
    }
    routes();
    // Binding happens on the caller's thread, so a port in use is reported by start() itself and
    // the port number is known when it returns. Both branches give -1 on failure.
    int port = m_options.port == 0 ? m_http->bind_to_any_port(m_options.host)
                                   : (m_http->bind_to_port(m_options.host, m_options.port) ? m_options.port : -1);
    if (port <= 0) {
        return "cannot listen on " + m_options.host + ":" + std::to_string(m_options.port) +
               " (in use, or not an address of this machine)";
    }
    // The library has already called listen() while binding; calling it again on the same socket
    // raises the backlog. If that fails, the smaller one stays in force.
    if (*listenFd >= 0) ::listen(*listenFd, kListenBacklog);
    m_port = port;
    // Set before the thread starts, so a stop() right after start() knows there is a loop to wait
    // for.
    m_listening = true;
    m_thread = std::thread([this] {
        m_http->listen_after_bind();
        m_listening = false;
    });
    // Only a shared store can have its settings changed by another process, so other stores need
    // no watch thread.
    if (m_store->sharesConfig()) m_watch = std::thread([this] { watchConfig(); });
    return std::nullopt;
}

// Ends the threads in the order of their work: first the HTTP side, so nothing new is
// acknowledged, then the event writer, then the settings watch. The checks for null and joinable
// let it run after a failed or missing start(). The first loop waits at most 2000 pauses of 1 ms,
// about two seconds.
void GameServer::stop() {
    // The listening thread may not have entered its loop yet; a stop before that would be lost.
    for (int i = 0; i < 2000 && m_http && m_listening && !m_http->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_http) m_http->stop();
    if (m_thread.joinable()) m_thread.join();
    // No request is answered any more: what was acknowledged goes to the store.
    if (m_events) m_events->stop();
    {
        // The flag changes under the mutex the watch thread waits with; otherwise the wake-up
        // could fall between its check and its sleep, and it would sleep for another configPollMs.
        std::lock_guard lock(m_watchMutex);
        m_watchStop = true;
    }
    m_watchWake.notify_all();
    if (m_watch.joinable()) m_watch.join();
}

// Returns when the listening loop has ended. It does not write queued events or end the watch
// thread; stop() is still needed for that.
void GameServer::wait() {
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace velna::server
