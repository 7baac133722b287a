// The player's message: a right-hand bubble whose time carries the delivery marks — a first tick
// (sent), a second tick (read by the heroine, after the given delay) or, for a message that did not
// reach her, the not-delivered cross. Owns its marks and their fades.
#pragma once

#include "velna/view/components/chat/entries/ChatMessageBubble.h"

namespace velna {

class ChatMessageUser : public ChatMessageBubble {
public:
    static constexpr double kUndeliveredDelay = 1.4;
    static constexpr double kFirstTickDelay = 0.6;
    static constexpr double kMarkFadeSeconds = 0.2;

    ChatMessageUser(AppContext& app, ViewServices& views, const ChatEntry& entry);
    std::string type() const override { return "messageuser"; }

    double delay() const { return m_entry.delay; }
    bool undelivered() const { return m_entry.undelivered; }
    engine::display::Picture* notDeliveredMark() const { return m_cross; }
    engine::display::Picture* firstTick() const { return m_tick1; }
    engine::display::Picture* secondTick() const { return m_tick2; }

protected:
    Style style() const override;
    void buildTimeExtras(engine::display::Container& timeGroup) override;
    float timeGroupWidth() const override;
    void firstAppearance() override;
    void onRemovedFromStage() override;

private:
    // Fades a mark in after delay seconds when live, else shows it at once.
    void reveal(engine::display::Picture* mark, double delaySeconds, bool animate,
                engine::anim::AnimHandle& handle);

    engine::display::Picture* m_cross = nullptr;
    engine::display::Picture* m_tick1 = nullptr;
    engine::display::Picture* m_tick2 = nullptr;
    engine::anim::AnimHandle m_crossFade, m_tick1Fade, m_tick2Fade;
};

}  // namespace velna
