// What the chat controller needs of the screen and of the rest of the app, as two small interfaces.
// The chat view implements ChatPresenter; the root implements ChatServices. Tests and the headless
// driver implement both with recorders, so the pacing of the story can be checked without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace velna {

struct NodeRecord;

// The chat view, as the controller drives it.
class ChatPresenter {
public:
    virtual ~ChatPresenter() = default;
    // Adds the entry for a node; a "payment" node is passed on by the view itself.
    virtual void loadMessage(NodeRecord& node, bool sound, double delaySeconds) = 0;
    virtual void setDecision(bool isInPast) = 0;
    virtual void setInput() = 0;
    virtual void setPicture() = 0;
    virtual void setCurrentBg() = 0;
    virtual void setBgBrightness(const nlohmann::json& value) = 0;
    // The kind of the last entry for which a gap was taken, or "input".
    virtual std::string latestMessageType() const = 0;
    // The last message was the player's answer to a choice or an input: a "textuser" node handed
    // over now is the player's own answer.
    virtual bool followsAnswer() const {
        const std::string last = latestMessageType();
        return last == "decision" || last == "input";
    }
    // The bottom bar: "writing", "writing_user", "writing_standby", "busy", "none", ...
    virtual void setBottomMode(const std::string& kind, const nlohmann::json& payload) = 0;
    // Stops the default background's animations and every animation on the view, then releases it.
    virtual void dispose() = 0;
    // Position of the chat list and its scroll position, for the picture viewer.
    virtual void listGeometry(double& x, double& y, double& scrollY) const {
        x = y = scrollY = 0;
    }
};

// The rest of the app: header, popup, overlays, sound, the main menu's busy countdown.
class ChatServices {
public:
    virtual ~ChatServices() = default;
    virtual void setHeaderOnline(bool online) = 0;
    virtual void setHeaderBattery(const std::string& level) = 0;
    // mode "info" or "choice"; answer is true for yes / closed.
    virtual void showPopup(const std::string& text, const std::string& title, const std::string& mode,
                           std::function<void(bool)> answer) = 0;
    // Shows the game-over screen; closed runs when the player closes it.
    virtual void showGameOverScreen(std::function<void()> closed) = 0;
    // Adds the fade text of the node as an overlay; done runs when it has faded out.
    virtual void showFadeText(NodeRecord& node, std::function<void()> done) = 0;
    virtual void askPushPermissions() = 0;
    // Fades the app out and reloads it for the chat type that was just made active.
    virtual void activateChatType() = 0;
    virtual void switchMusic(const std::string& filename, double fadein, double fadeout) = 0;
    // Starts the chat sound of the node.
    virtual void playChatSound(NodeRecord& node) = 0;
    // Fades out one or all chat sounds as the payload says.
    virtual void fadeChatSounds(const nlohmann::json& payload) = 0;
    virtual void removeChatSounds() = 0;
    virtual void setBusyCountdown(int64_t endTime) = 0;
    virtual void removeBusyCountdown() = 0;
    // Milliseconds left of the running wait, or -1.
    virtual int64_t getBusyCountdown() const = 0;
    virtual void showCurrencyShop() = 0;
    virtual void showFullscreenPicture(const nlohmann::json& pictureData, double centerX, double centerY,
                                       double width, double height) = 0;
    virtual bool appActive() const = 0;
};

}  // namespace velna
