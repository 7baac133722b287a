// The contract of everything the chat list holds (a message, a day separator, a row of answers, a
// picture, the social offer, a spacer), so the list can stack entries with their gaps, show only those
// in view and page older ones in. The chat view makes every entry and hands it to the list.
#pragma once

#include <string>

#include "velna/view/MainView.h"

namespace velna {

class IChatListEntry {
public:
    static constexpr const char* STATUS_SHOWN = "listEntryIsVisible";
    static constexpr const char* STATUS_HIDDEN = "listEntryIsHidden";
    virtual ~IChatListEntry() = default;
    // Visible again; the first call may run first-appearance effects (slide-in, ticks, read marks).
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void dispose() = 0;
    virtual const std::string& status() const = 0;
    virtual bool inactiveEntry() const = 0;
    virtual void setInactiveEntry(bool inactive) = 0;
    virtual float gap() const = 0;
    virtual void setGap(float gap) = 0;
    virtual std::string type() const = 0;
};

// Shared base of the concrete entries.
class ChatListEntry : public MainView, public IChatListEntry {
public:
    static constexpr double INIT_DELAY = 0;
    static constexpr double TRANSITION_DELAY = 0;

    using MainView::MainView;

    void show() override {
        setVisible(true);
        m_status = STATUS_SHOWN;
    }
    void hide() override {
        setVisible(false);
        m_status = STATUS_HIDDEN;
    }
    void dispose() override {}
    const std::string& status() const override { return m_status; }
    bool inactiveEntry() const override { return m_inactive; }
    void setInactiveEntry(bool inactive) override { m_inactive = inactive; }
    float gap() const override { return m_gap; }
    void setGap(float gap) override { m_gap = gap; }
    std::string type() const override { return "default"; }

    // The height the list stacks the entry by. By default its bounds; entries that animate parts of
    // themselves (a bubble sliding in) report their laid-out height so the stack does not follow the
    // animation.
    virtual float entryHeight() const { return height(); }

protected:
    std::string m_status;
    bool m_inactive = false;
    float m_gap = 0;
};

}  // namespace velna
