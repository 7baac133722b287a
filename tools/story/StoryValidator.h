// Checks a loaded story as a whole: payloads against the node type table, references between nodes,
// texts, variables and chat types, the texts the app's screens need, and which nodes no path reaches.
// Errors stop the build; warnings are printed and the build goes on.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/story/Diagnostics.h"
#include "tools/story/Story.h"

namespace tools::story {

class StoryValidator {
public:
    explicit StoryValidator(Diagnostics& diagnostics) : m_diag(diagnostics) {}

    // sourceFolder only names the place of problems that belong to no single line.
    void validate(const Story& story, const std::string& sourceFolder);

    // Reports as errors the pictures, sounds, phone calls, backgrounds and chat-type atlases the nodes
    // and chat types name but the asset folder (the application's "assets/") lacks.
    void checkAssets(const Story& story, const std::filesystem::path& assetsFolder);

    // Text keys the app's screens look up; every one must be written in both languages.
    static const std::vector<std::string>& interfaceTextKeys();
    // The colour keys every chat type carries.
    static const std::vector<std::string>& colorKeys();
    // Key of the n-th (1-based) reminder text of a pool ("new" or "old").
    // The seconds a wait of delay_busy seconds lasts in the game: from a minute up, a fifth longer
    // than written (the dating rules).
    static double playedWaitSeconds(double delayBusy) {
        return delayBusy >= 60 ? delayBusy * 1.2 : delayBusy;
    }
    // The duration a text names ("zwanzig Minuten", "in 2 hours", "half an hour"), in seconds; 0 when
    // it names none.
    static double namedDurationSeconds(const std::string& text);
    static std::string reminderKey(const std::string& pool, int n) {
        return "reminder_" + pool + "_" + std::to_string(n);
    }

private:
    void checkNode(const Story& story, const Node& node);
    void checkTexts(const Story& story, const std::string& sourceFolder);
    void checkChatTypes(const Story& story, const std::string& sourceFolder);
    void checkReachable(const Story& story, const std::string& sourceFolder);
    // Warns where the message right before a wait names a duration the wait does not last, and where
    // a notification before a wait fires at another time than the wait ends.
    void checkAnnouncedWaits(const Story& story);

    Diagnostics& m_diag;
};

}  // namespace tools::story
