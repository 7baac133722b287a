// What the content updater needs of the rest of the game: the node model (take over the link to the
// new part of the story, tell where the player stands, open a node, merge synced rows, hand the
// current node to the chat controller), the language model, the asset loader and the App's reload.
// The App implements it over its models of the current run; tests implement it over the database.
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

    // Where the player stands in the story, as the node model holds it in memory.
    enum class StoryPlace {
        Running,  // an open or waiting node other than a chapter end: the story goes on by itself
        AtEnd,    // the only open nodes are chapter ends: the player waits at an end of the story
        Resting,  // no node is open or waiting
    };
    virtual StoryPlace storyPlace() const = 0;
    // The update has stored the node lastId with the new part joined to its children: the node model
    // takes over its payload text and time stamp (no write). Nothing happens when it does not hold it.
    virtual void nodeLinked(int64_t lastId, const std::string& payload, const std::string& modified) = 0;
    // Sets the status of node id to "open" in memory and in the database; written runs once stored.
    virtual void openNode(int64_t id, std::function<void()> written) = 0;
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
