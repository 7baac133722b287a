// Fixtures for the content updater: a story host over the database that records what the updater
// asks of the node model, the language model, the asset loader and the App, and a writer of update
// folders in the layout the game server publishes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "velna/AppContext.h"
#include "velna/net/UpdateHost.h"

namespace velna::testing {

class FakeStory : public UpdateHost {
  public:
    // Reads every node (id, type, status, payload) the way the node model does at its creation.
    explicit FakeStory(AppContext& ctx);

    StoryPlace storyPlace() const override;
    void nodeLinked(int64_t lastId, const std::string& payload, const std::string& modified) override;
    void openNode(int64_t id, std::function<void()> written) override;
    void syncNodes(const std::string& modified, std::function<void()> done) override;
    void reloadTexts() override { ++textReloads; }
    void loadFiles(const std::vector<std::string>& files, std::function<void()> done) override;
    void continueStory() override;
    void reload() override { ++reloads; }

    struct Node {
        std::string type;
        std::string status;
        nlohmann::json payload;
    };
    std::map<int64_t, Node> nodes;
    std::vector<std::string> syncedStamps;
    std::vector<int64_t> linked;  // nodes whose link was taken over, in order
    std::vector<std::vector<std::string>> loadedFiles;
    std::vector<std::vector<int64_t>> handedOver;  // open node ids read for each hand-over
    int textReloads = 0;
    int reloads = 0;

private:
    AppContext& m_ctx;
};

// Writes updates into the game server's data folder: updates/prod/<name>/ with the description, the
// files and (with a key) the signature beside the description, as the story compiler signs it; and
// appends the entry to updates/prod/app_update.json.
struct UpdatePublisher {
    std::filesystem::path dataDir;
    std::string keyPem;  // Ed25519 private key; empty: updates go out unsigned
    void publish(const std::string& name, double version, const nlohmann::json& description,
                 const std::map<std::string, std::string>& files, bool restart = false,
                 const std::string& configName = "update.json");
    // Writes the raw description text (for broken descriptions).
    void publishRaw(const std::string& name, double version, const std::string& descriptionText);
    void appendEntry(const nlohmann::json& entry);
    // (Re)signs what an update folder holds now: its description and the named files.
    void sign(const std::string& name, const std::string& configName, const std::vector<std::string>& files);
};

}  // namespace velna::testing
