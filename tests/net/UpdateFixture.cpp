// The recording story host and the writer of update folders for the updater tests.
#include "UpdateFixture.h"

#include <stdexcept>

#include "platform/crypto/Crypto.h"
#include "platform/fs/Paths.h"
#include "velna/net/UpdateSignature.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna::testing {

namespace {

// The payload is parsed without exceptions, so broken JSON becomes a discarded value; a column
// that is no string still throws from get.
FakeStory::Node nodeOf(nlohmann::json& r) {
    return {r["type"].get<std::string>(), r["status"].get<std::string>(),
            nlohmann::json::parse(r["payload"].get<std::string>(), nullptr, false)};
}

}  // namespace

// The rows come through the loop, so it is drained here: the callback writes to the local done and
// must run before the constructor returns.
FakeStory::FakeStory(AppContext& ctx) : m_ctx(ctx) {
    bool done = false;
    ctx.db->query("SELECT id, type, status, payload FROM nodes ORDER BY id", [&](std::optional<Rows> rows) {
        for (auto& r : rows.value_or(Rows{})) nodes[r["id"].get<int64_t>()] = nodeOf(r);
        done = true;
    });
    ctx.loop->drain();
    if (!done) throw std::runtime_error("nodes were not read");
}

// One open or waiting node that is no chapter end settles it as Running, whatever else is open.
// Start finished and end open gives AtEnd; start open and end closed gives Running; both finished
// gives Resting.
UpdateHost::StoryPlace FakeStory::storyPlace() const {
    bool atEnd = false;
    for (const auto& [id, n] : nodes) {
        if (n.status != "open" && n.status != "waiting") continue;
        if (n.type != "chapterend") return StoryPlace::Running;
        atEnd = true;
    }
    return atEnd ? StoryPlace::AtEnd : StoryPlace::Resting;
}

// Changes the map, not the database. An id the map does not hold is dropped and left out of
// linked, so a node added by an update must come in through syncNodes before a link from it can be
// taken over.
void FakeStory::nodeLinked(int64_t lastId, const std::string& payload, const std::string&) {
    auto it = nodes.find(lastId);
    if (it == nodes.end()) return;
    it->second.payload = nlohmann::json::parse(payload, nullptr, false);
    linked.push_back(lastId);
}

// The map changes at once, so storyPlace counts the node before the write has run; written follows
// whether or not the write gave a count.
void FakeStory::openNode(int64_t id, std::function<void()> written) {
    if (auto it = nodes.find(id); it != nodes.end()) it->second.status = "open";
    m_ctx.db->exec(Statement("UPDATE nodes SET status = 'open' WHERE id = ?", {id}),
                   [written](std::optional<int64_t>) { written(); });
}

// Merges the rows whose modified equals the stamp exactly; other nodes keep what the map holds.
// The rows arrive after the call, so this object has to live until done has run.
void FakeStory::syncNodes(const std::string& modified, std::function<void()> done) {
    syncedStamps.push_back(modified);
    m_ctx.db->query(Statement("SELECT id, type, status, payload FROM nodes WHERE modified = ?", {modified}),
                    [this, done](std::optional<Rows> rows) {
                        for (auto& r : rows.value_or(Rows{})) nodes[r["id"].get<int64_t>()] = nodeOf(r);
                        done();
                    });
}

void FakeStory::loadFiles(const std::vector<std::string>& files, std::function<void()> done) {
    loadedFiles.push_back(files);
    done();
}

// Reads the database, not the map, so handedOver shows what was really written; with nothing open
// it records an empty list.
void FakeStory::continueStory() {
    m_ctx.db->query("SELECT id FROM nodes WHERE status = 'open' ORDER BY id", [this](std::optional<Rows> rows) {
        std::vector<int64_t> ids;
        for (auto& r : rows.value_or(Rows{})) ids.push_back(r["id"].get<int64_t>());
        handedOver.push_back(ids);
    });
}

void UpdatePublisher::appendEntry(const nlohmann::json& entry) {
    auto listFile = dataDir / "updates" / "prod" / "app_update.json";
    auto text = platform::fs::readFile(listFile);
    nlohmann::json list = text ? nlohmann::json::parse(*text) : nlohmann::json::array();
    list.push_back(entry);
    platform::fs::writeFileAtomic(listFile, list.dump());
}

void UpdatePublisher::publish(const std::string& name, double version, const nlohmann::json& description,
                              const std::map<std::string, std::string>& files, bool restart,
                              const std::string& configName) {
    auto folder = dataDir / "updates" / "prod" / name;
    std::filesystem::create_directories(folder);
    platform::fs::writeFileAtomic(folder / configName, description.dump());
    for (const auto& [path, content] : files) platform::fs::writeFileAtomic(folder / path, content);
    std::vector<std::string> names;
    // The names to sign come from the description, not from the files map; entries without a
    // string path are passed over.
    for (const auto& f : description.value("files", nlohmann::json::array()))
        if (f.is_object() && f.value("path", nlohmann::json()).is_string()) names.push_back(f["path"]);
    // Signing reads the folder back from disk, so the description and the files have to be written
    // first.
    if (!keyPem.empty()) sign(name, configName, names);
    appendEntry({{"app_version", version}, {"update_path", name}, {"update_config", configName},
                 {"restart_required", restart}});
}

void UpdatePublisher::sign(const std::string& name, const std::string& configName,
                           const std::vector<std::string>& files) {
    auto folder = dataDir / "updates" / "prod" / name;
    std::map<std::string, std::string> hashes;
    // A file that is not on disk gets no hash and raises no error; the signature then does not
    // name it.
    for (const auto& f : files)
        if (auto hash = platform::crypto::sha256FileHex(folder / f)) hashes[f] = *hash;
    std::string error;
    auto description = platform::fs::readFile(folder / configName);
    auto signature = UpdateSignature::sign(keyPem, description.value_or(""), hashes, error);
    if (!signature) throw std::runtime_error(error);
    platform::fs::writeFileAtomic(folder / (configName + UpdateSignature::kSuffix), *signature);
}

// Writes no signature even when keyPem is set, and parses nothing, so the text may be anything.
void UpdatePublisher::publishRaw(const std::string& name, double version, const std::string& descriptionText) {
    auto folder = dataDir / "updates" / "prod" / name;
    std::filesystem::create_directories(folder);
    platform::fs::writeFileAtomic(folder / "update.json", descriptionText);
    appendEntry({{"app_version", version}, {"update_path", name}, {"update_config", "update.json"},
                 {"restart_required", false}});
}

}  // namespace velna::testing
