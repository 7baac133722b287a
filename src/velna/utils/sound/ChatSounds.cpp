#include "velna/utils/sound/ChatSounds.h"

#include <algorithm>

#include "velna/model/NodeRecord.h"
#include "velna/model/StoryValue.h"

namespace velna {

ChatSounds::ChatSounds(engine::anim::Juggler& juggler, engine::assets::AssetManager& assets,
                       std::function<bool()> soundActive)
    : m_juggler(juggler), m_assets(assets), m_soundActive(std::move(soundActive)) {}

ChatSounds::~ChatSounds() {
    removeAllSounds();
}

void ChatSounds::playChatSound(const NodeRecord& node) {
    playChatSound(node.id, node.nodePayload);
}

void ChatSounds::playChatSound(int64_t nodeId, const nlohmann::json& payload) {
    auto sound = std::make_unique<ChatSound>(nodeId, payload, m_juggler, m_assets, m_soundActive,
                                             [this](ChatSound& s) { ended(s); });
    ChatSound* raw = sound.get();
    // A replaced sound would otherwise play on (a loop for ever) with nothing left to stop it.
    if (auto it = m_sounds.find(nodeId); it != m_sounds.end()) it->second->dispose();
    m_sounds[nodeId] = std::move(sound);
    raw->playSound(true);
}

void ChatSounds::fadeoutChatSounds(const nlohmann::json& payload) {
    const int64_t which = story::payloadInt(payload, "fadesound");
    const double seconds = story::payloadNumber(payload, "fadeout").value_or(0);
    std::vector<ChatSound*> started;
    for (auto it = m_sounds.begin(); it != m_sounds.end();) {
        if (which == 0 || it->first == which) {
            started.push_back(it->second.get());
            m_fading.push_back(std::move(it->second));
            it = m_sounds.erase(it);
        } else {
            ++it;
        }
    }
    // Started only after the registry is settled: a fade of 0 s ends (and is removed) at once.
    for (auto* s : started) s->fadeOut(seconds);
}

void ChatSounds::removeChatSound(int64_t nodeId) {
    auto it = m_sounds.find(nodeId);
    if (it == m_sounds.end()) return;
    auto sound = std::move(it->second);
    m_sounds.erase(it);
    sound->dispose();
}

void ChatSounds::startChatSounds() {
    for (auto& [id, s] : m_sounds) s->playSound(false);
}

void ChatSounds::pauseChatSounds() {
    for (auto& [id, s] : m_sounds) s->pauseMusic();
    // A fade-out is frozen with the frames while the app is away; its sound would be heard meanwhile.
    auto fading = std::move(m_fading);
    m_fading.clear();
    for (auto& s : fading) s->dispose();
}

void ChatSounds::removeAllSounds() {
    auto sounds = std::move(m_sounds);
    auto fading = std::move(m_fading);
    m_sounds.clear();
    m_fading.clear();
    for (auto& [id, s] : sounds) s->dispose();
    for (auto& s : fading) s->dispose();
}

ChatSound* ChatSounds::sound(int64_t nodeId) const {
    auto it = m_sounds.find(nodeId);
    return it == m_sounds.end() ? nullptr : it->second.get();
}

void ChatSounds::ended(ChatSound& which) {
    // Identified by object, not by id: a newer sound of the same node may have replaced this one.
    auto it = m_sounds.find(which.nodeId());
    if (it != m_sounds.end() && it->second.get() == &which) {
        m_sounds.erase(it);
        return;
    }
    std::erase_if(m_fading, [&](const std::unique_ptr<ChatSound>& s) { return s.get() == &which; });
}

}  // namespace velna
