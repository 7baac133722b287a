// Small story databases for the engine's tests: a builder for nodes, texts, variables and chat types,
// and a run with every story model loaded on the manual clock, a recording notification service and
// a recording request sender for the reported events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/FakeNotificationService.h"
#include "support/TestDatabase.h"
#include "velna/model/StoryEngine.h"
#include "velna/utils/connection/external/RequestSender.h"

namespace velna::testing {

struct StoryBuilder {
    std::vector<nlohmann::json> nodes, texts, variables, chatTypes, extraRows;
    nlohmann::json settings = nlohmann::json::object();

    StoryBuilder& node(int64_t id, const std::string& type, nlohmann::json payload = nlohmann::json::object(),
                       const std::string& status = "closed", int64_t chapter = 1);
    // A node row with any columns (sort, date_start, chat_type_id...) over the defaults.
    StoryBuilder& nodeRow(nlohmann::json row);
    StoryBuilder& text(const std::string& identifier, const std::string& text, const std::string& language = "de");
    StoryBuilder& variable(int64_t id, const std::string& name, nlohmann::json value, const std::string& type = "input");
    StoryBuilder& chatType(int64_t id, const std::string& usernameLeft, int active, int defaultType = 1,
                           const std::string& payload = "{}");
    // Any other row: {"table": name, "row": {...}}.
    StoryBuilder& row(const std::string& table, nlohmann::json row);
    StoryBuilder& setting(const std::string& name, nlohmann::json value);

    // Writes the database (version 6) with a default chat type 1 "Velna" when none was given.
    void write(const std::filesystem::path& path) const;
};

// Records every request the models send (events and registrations); answers nothing.
class RecordingSender : public RequestSender {
public:
    std::vector<std::pair<std::string, nlohmann::json>> requests;
    void sendRequest(const std::string& path, const nlohmann::json& data, Callback, bool, bool) override {
        requests.emplace_back(path, data);
    }
    std::vector<nlohmann::json> events() const;
};

// A run on a story: database written, opened, every model loaded.
struct StoryRun {
    explicit StoryRun(const StoryBuilder& story);
    ~StoryRun();

    // Makes the models anew from the database (a restart of the app).
    void restart();
    void drain() { app.drain(); }
    void advance(int64_t ms) { app.advance(ms); }

    NodesModel& nodes() { return *engine->nodes; }
    NodeRecord& node(int64_t id);
    // The node's row as stored.
    nlohmann::json storedNode(int64_t id);
    nlohmann::json storedSetting(const std::string& name);

    // A callback that records the ids of every hand-over.
    NodesCallback recorder();
    std::vector<std::vector<int64_t>> handOvers;

    TestApp app;
    FakeNotificationService notifier;
    RecordingSender sender;
    std::unique_ptr<StoryEngine> engine;

private:
    void makeModels();
};

}  // namespace velna::testing
