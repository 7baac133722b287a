// The social offer in the chat list: three choices in a row (rate the app, share it, go on). Rating
// and sharing record their event, earn the shorter waits and leave the offer in place; going on
// removes the offer and moves the story on, through the owner's hooks.
//
// Made by the chat view at a "social" node and owned by the chat list; it owns its three items.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Juggler.h"
#include "engine/core/Signal.h"
#include "velna/view/components/chat/bottom/OptionsEntry.h"

namespace velna {

class SocialItem;

struct SocialHooks {
    // Opens the app's store page (which grants its one-time reward).
    std::function<void()> openStore;
    // Opens the share dialog.
    std::function<void()> share;
    // "weiter": the owner removes the entry from the chat list and moves the story on.
    std::function<void()> goOn;
    // Plays an interface sound; the owner checks that sound is active.
    std::function<void(const std::string& name)> playSound;
};

class Social : public OptionsEntry {
public:
    // sound false silences the entry.
    Social(AppContext& app, ViewServices& views, bool sound = true, SocialHooks hooks = {});
    ~Social() override;

    void setHooks(SocialHooks hooks) { m_hooks = std::move(hooks); }
    // Acts on a choice as a tap on its item does.
    void choose(const std::string& type);

    const std::string& lastChoice() const { return m_choice; }
    const std::vector<SocialItem*>& items() const { return m_items; }

    void dispose() override;
    std::string type() const override { return "social"; }

protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

private:
    void build();
    void play(const std::string& name) const {
        if (m_sound && m_hooks.playSound) m_hooks.playSound(name);
    }

    bool m_sound;
    SocialHooks m_hooks;
    bool m_built = false;
    bool m_done = false;
    std::string m_choice;
    std::vector<SocialItem*> m_items;
    std::vector<engine::core::Connection> m_taps;
};

}  // namespace velna
