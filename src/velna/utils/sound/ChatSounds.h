// The registry of the story's own sounds: one ChatSound per "sound" node, keyed by node id, so that
// "soundoff" nodes can fade out one of them or all, and so that they pause, play on and stop together
// as the app goes to the background and back, as sound is switched off and on, and when the game stops.
//
// Made once by the root and kept across reloads. It owns every sound, also those fading out (they have
// left the registry but still play until their fade ends). The chat controller moves the story on by
// itself after a "sound" or "soundoff" node; the registry only makes the sound.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "velna/utils/sound/ChatSound.h"

namespace velna {

struct NodeRecord;

class ChatSounds {
  public:
    ChatSounds(engine::anim::Juggler& juggler, engine::assets::AssetManager& assets,
               std::function<bool()> soundActive);
    ~ChatSounds();
    ChatSounds(const ChatSounds&) = delete;
    ChatSounds& operator=(const ChatSounds&) = delete;

    // Starts the sound of a "sound" node with its fade-in. A sound already registered for the same node
    // is stopped and replaced.
    void playChatSound(const NodeRecord& node);
    void playChatSound(int64_t nodeId, const nlohmann::json& payload);
    // A "soundoff" payload: fadesound 0 fades out every registered sound, another value only the sound
    // of that node; fadeout is the time in seconds.
    void fadeoutChatSounds(const nlohmann::json& payload);
    void removeChatSound(int64_t nodeId);
    // Every registered sound plays on without a fade (volume 1 when sound is active, else 0).
    void startChatSounds();
    // Every registered sound goes silent and keeps running; sounds that were fading out stop.
    void pauseChatSounds();
    // Stops every sound and empties the registry.
    void removeAllSounds();

    // The sound registered for a node, or null.
    ChatSound* sound(int64_t nodeId) const;
    size_t size() const { return m_sounds.size(); }
    // Every registered sound, by node id.
    std::vector<const ChatSound*> registered() const {
        std::vector<const ChatSound*> out;
        for (const auto& [id, s] : m_sounds) out.push_back(s.get());
        return out;
    }

  private:
    void ended(ChatSound& which);

    engine::anim::Juggler& m_juggler;
    engine::assets::AssetManager& m_assets;
    std::function<bool()> m_soundActive;
    std::map<int64_t, std::unique_ptr<ChatSound>> m_sounds;
    std::vector<std::unique_ptr<ChatSound>> m_fading;
};

}  // namespace velna
