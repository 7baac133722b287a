// Base of the chat list entries that show a group of options to tap (the answers of a choice, the
// social offer): the group fades in the first time the entry is shown and appears at once later.
#pragma once

#include "engine/anim/Juggler.h"
#include "engine/display/Container.h"
#include "velna/view/components/chat/ChatListEntry.h"

namespace velna {

class OptionsEntry : public ChatListEntry {
public:
    static constexpr double kFirstFadeSeconds = 0.3;

    using ChatListEntry::ChatListEntry;

    engine::display::Container* group() const { return m_group; }

    void show() override;
    void hide() override;

protected:
    bool m_shownOnce = false;
    engine::display::Container* m_group = nullptr;  // owned by this entry's display children
    engine::anim::AnimHandle m_fade;
};

}  // namespace velna
