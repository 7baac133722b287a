// The content updater: looks for new story content on the game server when the chat has opened and
// every 600 000 ms after, downloads each new update's files into the storage folder's "assets/", runs
// its database statements (after the validator has judged them) in one transaction, joins the new part
// of the story to the end of the old one and, when the player was stuck at the end of the story, lets
// it go on at once.
//
// Nothing of an update is trusted before its signature (Ed25519, with the public key of the settings
// file) has verified the description's bytes and the SHA-256 of each of its files. Files are
// downloaded into a staging folder beside assets/ and moved into place only once the whole update
// has passed every check; the version stored is the list entry's whole number, above the current
// one and at most kMaxVersion.
//
// One instance per run of the start-up sequence; a check is one chain of callbacks on the main thread
// with at most one download or write in flight. Dropping the updater ends its timer and its chain: no
// callback of it runs afterwards.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/RunLoop.h"
#include "platform/http/HttpClient.h"
#include "velna/AppContext.h"
#include "velna/net/UpdateHost.h"

namespace velna {

class UpdateUtil {
public:
    static constexpr int64_t UPDATE_INTERVALL = 600'000;
    // The highest version an update may bring (the story compiler writes at most nine digits).
    static constexpr int64_t kMaxVersion = 999'999'999;

    struct UpdateEntry {
        double app_version = 0;
        std::string update_path;
        std::string update_config;
        bool restart_required = false;
    };
    struct UpdateFile {
        std::string path;
        std::string target;
    };
    struct UpdateDescription {
        double app_version = 0;
        std::string datetime;
        std::vector<UpdateFile> files;
        std::vector<std::string> database;
        bool new_content = false;
        std::optional<int64_t> last_id, connected_id, start_id;
        bool wellFormed = true;  // false: files or statements of the wrong shape; the update is refused
    };

    // Reads the list: nothing when it is no JSON array. Entries that are no objects or lack their texts
    // are dropped; a version given as a text holding a number counts as that number.
    static std::optional<std::vector<UpdateEntry>> parseUpdateList(const std::string& text);
    // Reads a description: nothing when it is no JSON object.
    static std::optional<UpdateDescription> parseDescription(const std::string& text);

    UpdateUtil(AppContext& ctx, UpdateHost& host);
    ~UpdateUtil();
    UpdateUtil(const UpdateUtil&) = delete;
    UpdateUtil& operator=(const UpdateUtil&) = delete;

    // Starts a check now, cancelling a pending timer first. While a check runs, another is not started.
    void fetchUpdateFile();

    // State, for the App and tests.
    double initialVersion() const { return m_initialVersion; }
    double currentVersion() const { return m_currentVersion; }
    const std::vector<std::string>& writtenFiles() const { return m_written; }
    const std::string& syncTimestamp() const { return m_timestamp; }
    bool restartFlag() const { return m_restart; }
    bool triggerFlag() const { return m_trigger; }
    bool checking() const { return m_checking; }
    bool timerPending() const { return m_timer.pending(); }
    // Why the last check ended early (a failed download, a refused update); empty when it did not.
    const std::string& lastProblem() const { return m_problem; }

private:
    std::string address(const std::string& relative) const;
    void get(const std::string& url, std::function<void(platform::http::HttpResponse)> done,
             const std::filesystem::path& writeTo = {});
    void onList(const platform::http::HttpResponse& response);
    void nextUpdate();
    void onDescription(const UpdateEntry& entry, const platform::http::HttpResponse& response);
    void onSignature(const UpdateEntry& entry, const std::string& descriptionBytes,
                     UpdateDescription description, const platform::http::HttpResponse& response);
    void nextFile(int index);
    std::filesystem::path stagingFolder() const;
    void runDatabase();
    void syncThisUpdate();
    void letStoryGoOn();
    void afterApplying();
    void endCheck(bool setTimer, std::string problem = {});
    void schedule();

    AppContext& m_ctx;
    UpdateHost& m_host;
    double m_initialVersion = 0;
    double m_currentVersion = 0;
    std::deque<UpdateEntry> m_remaining;
    std::optional<UpdateEntry> m_entry;
    UpdateDescription m_description;
    std::map<std::string, std::string> m_fileHashes;  // path in the update folder -> signed SHA-256
    struct Staged {
        std::filesystem::path file;
        std::string target;
    };
    std::vector<Staged> m_staged;  // downloaded and verified, waiting to be moved into place
    std::string m_timestamp;
    bool m_haveTimestamp = false;
    std::vector<std::string> m_written;
    bool m_restart = false;
    bool m_trigger = false;
    bool m_checking = false;
    std::string m_problem;
    engine::core::Timer m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
