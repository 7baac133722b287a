// What the content updater needs of the rest of the game: the node model (link the new part of the
// story, know whether a node is open or waiting, merge synced rows, hand the current node to the chat
// controller), the language model, the asset loader and the App's reload. The App implements it over
// its models of the current run; tests implement it over the database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velna {

class UpdateHost {
public:
    virtual ~UpdateHost() = default;

    // Looks up lastId in the node model. When it is there, appends connectedId to the end of its
    // children, stores its payload and calls written once the write has finished; returns true. Returns
    // false (and calls nothing) when the node model does not hold lastId.
    virtual bool linkNode(int64_t lastId, int64_t connectedId, std::function<void()> written) = 0;
    // True when the node model holds an "open" or "waiting" node in memory.
    virtual bool hasOpenOrWaitingNode() const = 0;
    // The node sync: merges the node rows whose modified equals the time stamp; done when merged.
    virtual void syncNodes(const std::string& modified, std::function<void()> done) = 0;
    // The language model reads its texts again.
    virtual void reloadTexts() = 0;
    // Enqueues the files (paths relative to the storage folder, such as "assets/files/x.png") in the
    // asset loader and loads them; done when the load reaches progress 1.
    virtual void loadFiles(const std::vector<std::string>& files, std::function<void()> done) = 0;
    // If the chat controller exists: the node model reads the current node and hands it to the chat
    // controller's message loader.
    virtual void continueStory() = 0;
    // The App reloads (a new run with a new updater).
    virtual void reload() = 0;
};

}  // namespace velna
