// The content updater's chain of checks: list, descriptions, files, statements, linking and the
// steps after applying.
#include "velna/net/UpdateUtil.h"

#include <cmath>

#include "engine/net/FormEncoding.h"
#include "platform/crypto/Crypto.h"
#include "velna/Config.h"
#include "velna/model/SettingsModel.h"
#include "velna/net/TransferLimits.h"
#include "velna/net/UpdateSignature.h"
#include "velna/net/UpdateValidator.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

namespace {

std::optional<double> number(const nlohmann::json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s.empty()) return std::nullopt;
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        if (end && *end == '\0' && std::isfinite(d)) return d;
    }
    return std::nullopt;
}

std::optional<int64_t> nodeId(const nlohmann::json& v) {
    auto d = number(v);
    if (!d || *d != std::floor(*d) || std::fabs(*d) > 9e15) return std::nullopt;
    return static_cast<int64_t>(*d);
}

bool flag(const nlohmann::json& v) {
    if (v.is_boolean()) return v.get<bool>();
    auto d = number(v);
    return d && *d != 0;
}

// Each segment percent-encoded, the slashes between them kept.
std::string encodePath(const std::string& path) {
    std::string out, segment;
    for (char c : path) {
        if (c == '/') {
            out += engine::net::FormEncoding::percentEncode(segment) + '/';
            segment.clear();
        } else {
            segment += c;
        }
    }
    return out + engine::net::FormEncoding::percentEncode(segment);
}

bool isWholeVersion(double v) {
    return std::isfinite(v) && v == std::floor(v) && v >= 1;
}

}  // namespace

std::optional<std::vector<UpdateUtil::UpdateEntry>> UpdateUtil::parseUpdateList(const std::string& text) {
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_array()) return std::nullopt;
    std::vector<UpdateEntry> out;
    for (const auto& e : json) {
        if (!e.is_object()) continue;
        auto version = number(e.value("app_version", nlohmann::json()));
        const auto& path = e.value("update_path", nlohmann::json());
        const auto& config = e.value("update_config", nlohmann::json());
        if (!version || !path.is_string() || !config.is_string()) continue;
        UpdateEntry entry;
        entry.app_version = *version;
        entry.update_path = path.get<std::string>();
        entry.update_config = config.get<std::string>();
        entry.restart_required = flag(e.value("restart_required", nlohmann::json(false)));
        out.push_back(std::move(entry));
    }
    return out;
}

std::optional<UpdateUtil::UpdateDescription> UpdateUtil::parseDescription(const std::string& text) {
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    UpdateDescription d;
    d.app_version = number(json.value("app_version", nlohmann::json())).value_or(0);
    if (json.contains("datetime") && json["datetime"].is_string()) d.datetime = json["datetime"].get<std::string>();
    if (json.contains("files")) {
        const auto& files = json["files"];
        if (!files.is_array()) d.wellFormed = false;
        else
            for (const auto& f : files) {
                if (!f.is_object() || !f.value("path", nlohmann::json()).is_string() ||
                    !f.value("target", nlohmann::json()).is_string()) {
                    d.wellFormed = false;
                    continue;
                }
                d.files.push_back({f["path"].get<std::string>(), f["target"].get<std::string>()});
            }
    }
    if (json.contains("database")) {
        const auto& db = json["database"];
        if (!db.is_array()) d.wellFormed = false;
        else
            for (const auto& s : db) {
                if (!s.is_string()) {
                    d.wellFormed = false;
                    continue;
                }
                d.database.push_back(s.get<std::string>());
            }
    }
    d.new_content = flag(json.value("new_content", nlohmann::json(false)));
    d.last_id = nodeId(json.value("last_id", nlohmann::json()));
    d.connected_id = nodeId(json.value("connected_id", nlohmann::json()));
    d.start_id = nodeId(json.value("start_id", nlohmann::json()));
    return d;
}

UpdateUtil::UpdateUtil(AppContext& ctx, UpdateHost& host) : m_ctx(ctx), m_host(host) {
    if (ctx.settingsModel) {
        auto v = number(ctx.settingsModel->getSetting("version"));
        m_initialVersion = v.value_or(0);
    }
    m_currentVersion = m_initialVersion;
}

UpdateUtil::~UpdateUtil() { *m_alive = false; }

std::string UpdateUtil::address(const std::string& relative) const {
    return m_ctx.config->url() + "/updates/" + Config::ENV + "/" + encodePath(relative);
}

void UpdateUtil::get(const std::string& url, std::function<void(platform::http::HttpResponse)> done,
                     const std::filesystem::path& writeTo) {
    platform::http::HttpRequest request;
    request.method = platform::http::HttpRequest::Method::Get;
    request.url = url;
    request.caFile = m_ctx.config->setting("server_ca_file");
    TransferLimits::forAnswer(*m_ctx.config, request);
    if (!writeTo.empty()) {
        TransferLimits::forUpdateFile(*m_ctx.config, request);
        request.writeTo = writeTo;
        request.confineTo = stagingFolder();
    }
    std::weak_ptr<bool> alive = m_alive;
    m_ctx.http->send(std::move(request), [alive, done = std::move(done)](platform::http::HttpResponse r) {
        if (alive.lock()) done(std::move(r));
    });
}

void UpdateUtil::fetchUpdateFile() {
    m_timer.cancel();
    if (m_checking) return;
    if (!m_ctx.http) return schedule();
    m_checking = true;
    m_problem.clear();
    get(address("app_update.json"), [this](platform::http::HttpResponse r) { onList(r); });
}

void UpdateUtil::schedule() {
    std::weak_ptr<bool> alive = m_alive;
    m_timer = m_ctx.loop->setTimeout(UPDATE_INTERVALL, [this, alive] {
        if (alive.lock()) fetchUpdateFile();
    });
}

std::filesystem::path UpdateUtil::stagingFolder() const {
    return m_ctx.config->storageDir / "update-staging";
}

void UpdateUtil::endCheck(bool setTimer, std::string problem) {
    m_checking = false;
    if (!problem.empty()) m_problem = std::move(problem);
    if (setTimer) schedule();
}

void UpdateUtil::onList(const platform::http::HttpResponse& response) {
    if (!response.ok()) return endCheck(true, "update list: " + response.error);
    auto list = parseUpdateList(response.body);
    if (!list) return endCheck(true, "update list is no JSON array");
    m_remaining.assign(list->begin(), list->end());
    nextUpdate();
}

void UpdateUtil::nextUpdate() {
    for (;;) {
        if (m_remaining.empty()) {
            if (m_currentVersion > m_initialVersion) return afterApplying();
            return endCheck(true);
        }
        UpdateEntry entry = std::move(m_remaining.front());
        m_remaining.pop_front();
        if (!(entry.app_version > m_currentVersion)) continue;
        // The version is stored as it stands: only a whole number within the bound is taken.
        if (!isWholeVersion(entry.app_version) || entry.app_version > static_cast<double>(kMaxVersion)) {
            m_problem =
                "refused an update whose version is no whole number from 1 to " + std::to_string(kMaxVersion);
            continue;
        }
        if (entry.restart_required) m_restart = true;
        m_entry = entry;
        get(address(entry.update_path + "/" + entry.update_config),
            [this, entry](platform::http::HttpResponse r) { onDescription(entry, r); });
        return;
    }
}

void UpdateUtil::onDescription(const UpdateEntry& entry, const platform::http::HttpResponse& response) {
    if (!response.ok()) return endCheck(true, "update description: " + response.error);
    auto description = parseDescription(response.body);
    if (!description) return nextUpdate();  // unreadable: this update is skipped
    get(address(entry.update_path + "/" + entry.update_config + UpdateSignature::kSuffix),
        [this, entry, bytes = response.body, d = std::move(*description)](
            platform::http::HttpResponse r) mutable { onSignature(entry, bytes, std::move(d), r); });
}

void UpdateUtil::onSignature(const UpdateEntry& entry, const std::string& descriptionBytes,
                             UpdateDescription description, const platform::http::HttpResponse& response) {
    if (!response.ok()) {
        if (response.status == 404) return endCheck(true, "refused an unsigned update");
        return endCheck(true, "update signature: " + response.error);
    }
    auto verified =
        UpdateSignature::verify(m_ctx.config->setting("update_public_key"), descriptionBytes, response.body);
    if (!verified.ok) return endCheck(true, "refused the update: " + verified.error);
    // The signed version must be the listed one, so a list cannot move a signed update elsewhere.
    if (description.app_version != entry.app_version)
        return endCheck(true, "refused the update: its description's version differs from the list's");
    if (!m_haveTimestamp && !description.datetime.empty()) {
        m_timestamp = description.datetime;
        m_haveTimestamp = true;
    }
    m_description = std::move(description);
    m_fileHashes = std::move(verified.files);
    // Every target is judged before the first download, so a refused update writes nothing at all.
    if (!m_description.wellFormed) return endCheck(true, "update description has files or statements of the wrong shape");
    for (const auto& f : m_description.files) {
        if (!UpdateValidator::isSafeTarget(m_ctx.config->storageDir, f.target))
            return endCheck(true,
                            "refused file target " + f.target + ": not an asset file of a content folder");
        if (!UpdateValidator::isPlainTarget(f.path)) return endCheck(true, "refused file path " + f.path);
        if (!m_fileHashes.count(f.path))
            return endCheck(true, "refused the update: " + f.path + " is not signed");
    }
    m_staged.clear();
    nextFile(static_cast<int>(m_description.files.size()) - 1);
}

void UpdateUtil::nextFile(int index) {
    // From the end of the list towards its start; the next file starts once the last write closed.
    // Files go to the staging folder; a file staged by an earlier check with the signed hash is kept.
    for (; index >= 0; --index) {
        const auto& file = m_description.files[index];
        auto target = m_ctx.config->storageDir / "assets" / file.target;
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) continue;
        bool taken = false;
        for (const auto& s : m_staged) taken = taken || s.target == file.target;
        if (taken) continue;
        const std::string expected = m_fileHashes[file.path];
        auto staged = stagingFolder() / file.target;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(staged, ec))) {
            if (platform::crypto::sha256FileHex(staged) == expected) {
                m_staged.push_back({staged, file.target});
                continue;
            }
            std::filesystem::remove(staged, ec);
        }
        std::string name = file.path;
        get(
            address(m_entry->update_path + "/" + file.path),
            [this, index, staged, expected, name, targetName = file.target](platform::http::HttpResponse r) {
                if (!r.ok()) return endCheck(true, "update file: " + r.error);
                if (r.sha256 != expected) {
                    std::error_code ec;
                    std::filesystem::remove(staged, ec);
                    return endCheck(true, "refused the update: " + name + " differs from the signed file");
                }
                m_staged.push_back({staged, targetName});
                nextFile(index - 1);
            },
            staged);
        return;
    }
    runDatabase();
}

namespace {

// Joins the new part to the node the story ended at, inside the update's transaction: the node's
// children gain connectedId at their end and the row takes the update's time stamp. A node the
// database does not hold cannot be joined, and the whole update is refused rather than applied
// without its link (its new part could never be reached).
std::string linkInDatabase(platform::sql::SqlConnection& con, int64_t lastId, int64_t connectedId,
                           const std::string& modified, std::string& payloadOut) {
    auto row = con.execute("SELECT payload FROM nodes WHERE id = ?", {lastId});
    if (!row.ok) return "cannot read node " + std::to_string(lastId) + ": " + row.error;
    if (row.rows.empty())
        return "the update continues the story at node " + std::to_string(lastId) +
               ", which the story does not hold";
    const auto& stored = row.rows[0]["payload"];
    auto payload = stored.is_string() ? nlohmann::json::parse(stored.get<std::string>(), nullptr, false)
                                      : nlohmann::json::object();
    if (!payload.is_object()) payload = nlohmann::json::object();
    if (!payload.contains("children") || !payload["children"].is_array())
        payload["children"] = nlohmann::json::array();
    payload["children"].push_back(connectedId);
    payloadOut = payload.dump();
    platform::sql::Params params = {payloadOut};
    std::string sql = "UPDATE nodes SET payload = ?";
    if (!modified.empty()) sql += ", modified = ?", params.push_back(modified);
    sql += " WHERE id = ?";
    params.push_back(lastId);
    auto written = con.execute(sql, params);
    if (!written.ok) return "cannot join node " + std::to_string(lastId) + ": " + written.error;
    return {};
}

}  // namespace

void UpdateUtil::runDatabase() {
    // The statements are judged and run on the database worker in one item, in queue order; the new
    // version and the link to the new part are written in the same transaction, so the version rises
    // exactly when the statements and the link commit. The staged files are moved into place once
    // everything ran, just before the commit: a refused update puts no file in place, and a file in
    // place is never downloaded again.
    struct Outcome {
        UpdateValidator::RunResult run;
        std::string linkedPayload;
        std::vector<std::string> moved;  // "assets/" + target of every file put in place
    };
    auto outcome = std::make_shared<Outcome>();
    auto statements = m_description.database;
    const auto version = static_cast<int64_t>(m_entry->app_version);
    const auto& d = m_description;
    std::optional<std::pair<int64_t, int64_t>> link;
    if (d.new_content && d.last_id && d.connected_id) link = {{*d.last_id, *d.connected_id}};
    std::string modified = d.datetime;
    UpdateValidator::RunLimits limits;
    limits.statementBudgetMs = m_ctx.config->integer("update_statement_budget_ms", limits.statementBudgetMs);
    limits.maxGrowthBytes = m_ctx.config->integer("update_max_growth_bytes", limits.maxGrowthBytes);
    auto staged = m_staged;
    auto storage = m_ctx.config->storageDir;
    std::weak_ptr<bool> alive = m_alive;
    m_ctx.db->queue().withConnection(
        [outcome, statements, version, link, modified, limits, staged,
         storage](platform::sql::SqlConnection& con) {
            auto beforeCommit = [&](platform::sql::SqlConnection& c) -> std::string {
                if (link) {
                    auto problem = linkInDatabase(c, link->first, link->second, modified, outcome->linkedPayload);
                    if (!problem.empty()) return problem;
                }
                for (const auto& s : staged) {
                    // Judged again: a link may have appeared on the way since the check.
                    if (!UpdateValidator::isSafeTarget(storage, s.target)) return "refused file target " + s.target;
                    auto place = storage / "assets" / s.target;
                    std::error_code ec;
                    if (std::filesystem::exists(std::filesystem::symlink_status(place, ec))) continue;
                    std::filesystem::create_directories(place.parent_path(), ec);
                    std::filesystem::rename(s.file, place, ec);
                    if (ec) return "cannot put " + s.target + " in place: " + ec.message();
                    outcome->moved.push_back("assets/" + s.target);
                }
                return {};
            };
            outcome->run = UpdateValidator::checkAndRun(
                con, statements, {{"UPDATE settings SET version = ?", {version}}}, limits, beforeCommit);
        },
        [this, alive, outcome, version, link] {
            if (!alive.lock()) return;
            m_staged.clear();
            for (auto& f : outcome->moved) m_written.push_back(std::move(f));
            if (!outcome->run.committed) {
                // A refused or failed transaction ends the check without a timer; the next updater
                // (after a start or reload) tries again. A refused update would be refused again:
                // its staged files go; after a failed one they wait for the next try.
                if (outcome->run.refused) {
                    std::error_code ec;
                    std::filesystem::remove_all(stagingFolder(), ec);
                }
                return endCheck(false, outcome->run.reason);
            }
            std::error_code ec;
            std::filesystem::remove_all(stagingFolder(), ec);
            m_currentVersion = static_cast<double>(version);
            // The settings model writes its whole row, version included: a write of another setting
            // queued while the transaction ran carried the old version. Writing the row again puts the
            // new version back and keeps memory and file alike.
            if (m_ctx.settingsModel) m_ctx.settingsModel->setSetting("version", version);
            if (link) m_host.nodeLinked(link->first, outcome->linkedPayload, m_description.datetime);
            syncThisUpdate();
        });
}

void UpdateUtil::syncThisUpdate() {
    // Each update's rows reach the node model before the next update is looked at, so what an update
    // asks of the story (where the player stands, the nodes an update after it joins to) includes
    // what the updates before it added.
    std::weak_ptr<bool> alive = m_alive;
    m_host.syncNodes(m_description.datetime, [this, alive] {
        if (alive.lock()) letStoryGoOn();
    });
}

void UpdateUtil::letStoryGoOn() {
    const auto& d = m_description;
    if (!d.new_content || !d.last_id || !d.connected_id) return nextUpdate();
    auto place = m_host.storyPlace();
    if (place == UpdateHost::StoryPlace::Running) return nextUpdate();
    // The player waits at an end or nothing is open: the story goes on once the update is in. An open
    // chapter end is passed by the resumption and leads into its new children; only when nothing at
    // all is open does the first node of the new part open by itself.
    if (place == UpdateHost::StoryPlace::AtEnd) {
        m_trigger = true;
        return nextUpdate();
    }
    if (!d.start_id) return nextUpdate();
    m_trigger = true;
    std::weak_ptr<bool> alive = m_alive;
    m_host.openNode(*d.start_id, [this, alive] {
        if (alive.lock()) nextUpdate();
    });
}

void UpdateUtil::afterApplying() {
    if (m_restart) {
        m_checking = false;
        m_host.reload();  // the new run makes a new updater; this one is dropped with it
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_host.syncNodes(m_timestamp, [this, alive] {
        if (!alive.lock()) return;
        m_host.reloadTexts();
        auto handOver = [this, alive] {
            if (alive.lock() && m_trigger) m_host.continueStory();
        };
        if (m_written.empty())
            handOver();
        else
            m_host.loadFiles(m_written, handOver);
        endCheck(true);
    });
}

}  // namespace velna
