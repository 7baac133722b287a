/*
 * Maps a scroll position onto the thumb's y along the track. attach() places the thumb once, then
 * has each scrolled signal lead to update().
 */
#include "engine/ui/ScrollBar.h"

#include <algorithm>

namespace engine::ui {

ScrollBar::ScrollBar(std::shared_ptr<display::Texture> thumb, float width, float trackHeight,
                     float thumbHeight)
    : m_width(width), m_track(trackHeight) {
    // The texture's height is read before the next line moves the pointer away.
    m_thumbHeight = thumbHeight > 0 ? thumbHeight : (thumb ? thumb->height() : 0);
    m_thumb = addNew<display::Picture>(std::move(thumb));
    m_thumb->setWidth(width);
    m_thumb->setHeight(m_thumbHeight);
    setTouchable(false);
}

void ScrollBar::attach(ScrollContainer& scroller) {
    ScrollContainer* s = &scroller;
    auto life = scroller.lifetime();
    m_scrolled = scroller.scrolled().connect([this, s, life] {
        if (!life.expired()) update(s->verticalScrollPosition(), s->maxVerticalScrollPosition());
    });
    update(scroller.verticalScrollPosition(), scroller.maxVerticalScrollPosition());
}

void ScrollBar::setTrackHeight(float height) {
    m_track = std::max(0.f, height);
    geometryChanged();
}

void ScrollBar::update(float position, float maxPosition) {
    // Nothing to scroll, nothing to show.
    setVisible(maxPosition > 0);
    float fraction = maxPosition > 0 ? std::clamp(position / maxPosition, 0.f, 1.f) : 0.f;
    // The thumb travels the track less its own height: position 30 of 120 on a track of 200 with a
    // thumb of 50 gives 0.25 * 150 = 37.5.
    m_thumb->setY(fraction * std::max(0.f, m_track - m_thumbHeight));
}

}  // namespace engine::ui
