/*
 * Runs the option group's fades: a show before the group exists does not use up the first fade,
 * and hiding cancels a running one so it cannot raise the opacity again.
 */
#include "velna/view/components/chat/bottom/OptionsEntry.h"

namespace velna {

void OptionsEntry::show() {
    ChatListEntry::show();
    if (!m_group) return;
    if (!m_shownOnce && views.juggler) {
        m_shownOnce = true;
        m_group->setAlpha(0);
        m_fade = views.juggler->tween(*m_group, kFirstFadeSeconds, {.alpha = 1.f});
    } else {
        m_shownOnce = true;
        m_fade.cancel();
        m_group->setAlpha(1);
    }
}

void OptionsEntry::hide() {
    m_fade.cancel();
    if (m_group) m_group->setAlpha(0);
    ChatListEntry::hide();
}

}  // namespace velna
