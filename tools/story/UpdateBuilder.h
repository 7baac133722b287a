// Builds a content update from two versions of the story source: the database statements that turn
// the old content into the new one without touching what belongs to the player (node statuses and
// dates, variable values, the active chat type, unlocked achievements), the asset files of pictures
// and sounds the new version names for the first time, and the description the app reads. Updates
// that would take away or retype nodes that players' databases may hold are refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/story/Diagnostics.h"
#include "tools/story/Story.h"

namespace tools::story {

class UpdateBuilder {
public:
    struct Options {
        int version = 0;               // app_version of the update
        std::string datetime;          // its time stamp, written into every changed row's modified
        bool restartRequired = false;
        std::filesystem::path assetsFolder;  // built assets/ of the new version; empty: no files
        std::filesystem::path outFolder;     // the update folder; its name is the update_path
        std::filesystem::path listFile;      // app_update.json to add the entry to; empty: none
        // The Ed25519 private key (PEM) that signs the update: update.json.sig beside the description
        // covers the description's bytes and every file's SHA-256. Empty: the update is not signed
        // (the game refuses such updates).
        std::string signingKeyPem;
    };

    // What the update consists of, before anything is written.
    struct Plan {
        std::vector<std::string> statements;
        std::optional<int64_t> lastId, connectedId;  // the first ending continued, and its new child
        std::vector<int64_t> joinedEnds;             // every ending the update continues, lastId first
        struct File {
            std::filesystem::path source;
            std::string path;  // inside the update folder, and the target under the storage assets/
        };
        std::vector<File> files;
        // The app re-reads nodes and texts after an update, but variables, chat types and the side
        // tables only when it starts; changing them needs a restart to take effect.
        std::vector<std::string> restartReasons;
    };

    explicit UpdateBuilder(Diagnostics& diagnostics) : m_diag(diagnostics) {}

    // Compares the two stories; problems go to the diagnostics (check hasErrors()).
    Plan plan(const Story& oldStory, const Story& newStory, const Options& options);

    // Plans and, when nothing is wrong, writes the update folder (and the list entry).
    void build(const Story& oldStory, const Story& newStory, const Options& options);

    // The description (update.json) of a plan.
    static nlohmann::ordered_json description(const Plan& plan, const Options& options);
    // The entry of the update list (app_update.json).
    static nlohmann::ordered_json listEntry(const Plan& plan, const Options& options);

private:
    void planNodes(const Story& oldStory, const Story& newStory, const Options& options, Plan& plan);
    void planTexts(const Story& oldStory, const Story& newStory, const Options& options, Plan& plan);
    void planVariables(const Story& oldStory, const Story& newStory, Plan& plan);
    void planChatTypes(const Story& oldStory, const Story& newStory, Plan& plan);
    void planTable(const std::string& table, const std::vector<TableRow>& oldRows, const std::vector<TableRow>& newRows,
                   const nlohmann::ordered_json& insertExtra, Plan& plan);
    void planFiles(const Story& oldStory, const Story& newStory, const Options& options, Plan& plan);
    void checkEndLines(const Story& oldStory, const Story& newStory, const Node& end);

    Diagnostics& m_diag;
};

}  // namespace tools::story
