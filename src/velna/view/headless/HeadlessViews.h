// The presentation of the game under the automation driver: a recorder that reports what the player
// would see as JSON events (entries, bottom bar, header, popups, overlays, sounds). On its own it
// stands in for every view and lets the driver act as the player (choose, type, tap, answer popups).
// In front of a drawn presentation (present()) it reports the same events and hands every call on to
// the drawn views, which then do the work: the player acts on them through the stage.
//
// Owned by the driver; lives for the whole process, across reloads and restarts of the App.
#pragma once

#include <deque>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/RunLoop.h"
#include "velna/AppViews.h"
#include "velna/utils/countdown/CountdownTimer.h"
#include "velna/view/ChatFlow.h"

namespace velna {

class HeadlessViews : public AppViews, public ChatServices, public LoadingSink {
public:
    using Emit = std::function<void(const nlohmann::json&)>;

    // In process, a host may take the chat's entries and the bar's changes as they are, instead of
    // as events it would read back member by member: while one is set, they go to it and no "entry"
    // or "bar" event is made. Everything else the recorder does with them stays as it is.
    class Recorded {
      public:
        virtual ~Recorded() = default;
        virtual void entry(const ChatEntry& entry) = 0;
        // The bar's mode and the node it names (-1: none).
        virtual void bar(const std::string& mode, int64_t nodeId) = 0;
    };

    HeadlessViews(engine::core::RunLoop& loop, Emit emit);

    // Null: entries and bar changes are events again.
    void setRecorded(Recorded* recorded) { m_recorded = recorded; }

    // Puts a drawn presentation behind the recorder (null: the recorder stands alone).
    void present(AppViews* views, ChatServices* services);
    bool drawn() const { return m_inner != nullptr; }

    // AppViews
    LoadingSink& loading() override { return *this; }
    ChatServices& chatServices() override { return *this; }
    void firstStageLoaded() override;
    void showPreloader() override;
    void setPreloaderProgress(double p) override;
    void hidePreloader() override;
    void runStarted(App& app) override;
    void runEnded() override;
    std::unique_ptr<ChatScreen> createChatScreen() override;
    void attachFlow(ChatScreen& screen, ChatFlow& flow) override;
    void showStartScreen(std::function<void()> done) override;
    void showFatalError(const std::string& message, const std::string& advice) override;
    void fadeRoot(double alpha, double seconds, double delay, std::function<void()> done) override;
    double rootAlpha() const override;
    bool restartFade() override;
    double headerAlpha() const override;
    bool rendering() const override;

    // LoadingSink
    void startLoading() override;
    void setLoadingProgress(const std::string& text, double pct) override;
    void stopLoading() override;

    // ChatServices
    void setHeaderOnline(bool online) override;
    void setHeaderBattery(const std::string& level) override;
    void showPopup(const std::string& text, const std::string& title, const std::string& mode,
                   std::function<void(bool)> answer) override;
    void showGameOverScreen(std::function<void()> closed) override;
    void showFadeText(NodeRecord& node, std::function<void()> done) override;
    void askPushPermissions() override;
    void activateChatType() override;
    void switchMusic(const std::string& filename, double fadein, double fadeout) override;
    void playChatSound(NodeRecord& node) override;
    void fadeChatSounds(const nlohmann::json& payload) override;
    void removeChatSounds() override;
    void setBusyCountdown(int64_t endTime) override;
    void removeBusyCountdown() override;
    int64_t getBusyCountdown() const override;
    void showCurrencyShop() override;
    void showFullscreenPicture(const nlohmann::json& pictureData, double cx, double cy, double w, double h) override;
    bool appActive() const override { return m_active; }

    // What the player does, without drawn views. Each returns an error text when the action is not
    // possible now.
    std::string choose(size_t index);
    std::string type(const std::string& text);
    std::string answerPopup(bool yes);
    std::string tap(const std::string& name);
    std::string skip();
    // Noted, and handed on to the drawn views behind.
    void setActive(bool active) override;
    // Whether a popup is open, and its kind ("info" / "choice").
    bool popupOpen() const { return m_popup.has_value(); }
    std::string popupMode() const { return m_popup ? m_popup->mode : std::string(); }
    const std::string& barMode() const { return m_barMode; }
    const nlohmann::json& barPayload() const { return m_barPayload; }
    // The answers of the live decision list, in order (the state's "choices").
    const std::vector<int64_t>& decisionOptions() const { return m_decisionOptions; }
    // The first of the names that take a tap now, in the state's order ("tappable"); empty: none.
    std::string firstTappable() const {
        return m_overlays.empty() ? std::string() : m_overlays.begin()->first;
    }

    nlohmann::json state() const;
    App* app() const { return m_app; }

private:
    friend class HeadlessChatScreen;
    void emit(nlohmann::json event) const { m_emit(event); }

    engine::core::RunLoop& m_loop;
    Emit m_emit;
    Recorded* m_recorded = nullptr;
    AppViews* m_inner = nullptr;
    ChatServices* m_innerServices = nullptr;
    App* m_app = nullptr;
    ChatFlow* m_flow = nullptr;
    bool m_active = true;
    double m_rootAlpha = 1;

    std::string m_barMode = "none";
    nlohmann::json m_barPayload;
    bool m_headerOnline = false;
    std::string m_battery;
    std::vector<int64_t> m_decisionOptions;  // options of the live decision list
    size_t m_entries = 0;
    struct PendingPopup {
        std::string text, title, mode;
        std::function<void(bool)> answer;
    };
    void openPopup(PendingPopup popup);
    void popupAnswered();
    // The popup shown now, and those that came while it showed (they follow in their order).
    std::optional<PendingPopup> m_popup;
    std::deque<PendingPopup> m_popupQueue;
    std::map<std::string, std::function<void()>> m_overlays;  // name -> what tapping its button does
    engine::core::Connection m_currency;  // the run's balance changes
    engine::core::Timer m_fade;
    std::function<void()> m_fadeRestart;  // starts the running fade anew
    // The wait countdown as the main menu keeps it, when no drawn menu does.
    std::unique_ptr<CountdownTimer> m_countdown;
    std::vector<engine::core::Timer> m_timers;
};

}  // namespace velna
