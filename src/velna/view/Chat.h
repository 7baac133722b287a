// The drawn chat screen: the chat list with its top button, the bottom bar and the backgrounds. It is
// the ChatScreen of the chat's logic (ChatFlow): it turns each decided entry into its view and hands
// the player's actions (answers, typed text, pictures that came in, the social choice) back.
//
// Owned by the windowed views for one run; it owns its display children.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Juggler.h"
#include "velna/view/ChatFlow.h"
#include "velna/view/MainView.h"

namespace velna {

class ButtonTop;
class ChatBottom;
class ChatController;
class ChatList;
class ChatListEntry;
class DecisionList;
class ChatBackground;

struct ChatHooks {
    std::function<void()> openStore;
    std::function<void()> share;
    std::function<void()> showCurrency;
    std::function<void(const std::string& text)> infoPopup;
    std::function<int64_t()> busyCountdown;
    std::function<void(const std::string& name)> playSound;
};

class Chat : public MainView, public ChatScreen {
public:
    static constexpr double TRANSITION_BG_OUT = 1.5;
    static constexpr double TRANSITION_BG_IN = 1.2;
    static constexpr double LIST_FADE_SECONDS = 0.5;

    Chat(AppContext& app, ViewServices& views, float headerHeight, ChatHooks hooks);
    ~Chat() override;

    // Connects the logic once both exist.
    void attach(ChatFlow& flow, ChatController& controller);

    // ChatScreen
    void addEntry(const ChatEntry& entry) override;
    void finishDecisionList(int64_t firstOptionId) override;
    void scrollToEnd(double delaySeconds, bool force) override;
    void holdHistory(bool hold) override;
    void setOlderHistory(std::shared_ptr<const OlderHistory> older) override;
    void setBottomMode(const std::string& kind, const nlohmann::json& payload) override;
    void setCurrentBg(const std::string& wanted, bool heroineChat) override;
    void setBgBrightness(const nlohmann::json& value) override;
    void chatReady() override;
    void dispose() override;
    // Whether the list has faded in after the history (the background stands still from then on).
    bool listIn() const { return m_listIn; }

    ChatList* chatList() const { return m_list; }
    ChatBottom* bottom() const { return m_bottom; }

protected:
    void onAddedToStage() override;

private:
    void build();
    // The list entry of a decided entry (null for a kind without one).
    std::unique_ptr<ChatListEntry> makeEntry(const ChatEntry& entry);
    // Puts a background directly above the transparent base picture, its bottom on the bar's top.
    ChatBackground* placeBackground(std::unique_ptr<ChatBackground> bg);
    void crossFadeTo(std::unique_ptr<ChatBackground> next, bool isDefault, const std::string& name);

    float m_headerHeight;
    ChatHooks m_hooks;
    ChatFlow* m_flow = nullptr;
    ChatController* m_controller = nullptr;
    ChatList* m_list = nullptr;
    ChatBottom* m_bottom = nullptr;
    ButtonTop* m_top = nullptr;
    DecisionList* m_decisions = nullptr;  // the live choice, while it is shown
    // The background shown now (at most one outside a cross-fade), the one fading in with its kind and
    // name, and those a later change overtook while they faded in (fading out with the shown one).
    ChatBackground* m_background = nullptr;
    bool m_backgroundIsDefault = false;
    std::string m_backgroundName;
    ChatBackground* m_nextBackground = nullptr;
    bool m_nextIsDefault = false;
    std::string m_nextName;
    std::vector<ChatBackground*> m_fadingOut;
    std::vector<engine::core::Connection> m_connections;
    bool m_built = false;
    bool m_disposed = false;
    bool m_listIn = false;
    engine::anim::AnimHandle m_listFade;
    std::vector<engine::anim::AnimHandle> m_removals;
};

}  // namespace velna
