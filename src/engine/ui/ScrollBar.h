// A vertical scroll bar: a thumb picture that slides along a track of the given height as its
// scroll container scrolls. It follows the container through its scrolled signal and never holds a
// pointer to it, so either may go first. Showing and hiding the thumb is left to the owner.
#pragma once

#include <memory>

#include "engine/core/Signal.h"
#include "engine/display/Container.h"
#include "engine/display/Picture.h"
#include "engine/ui/ScrollContainer.h"

namespace engine::ui {

class ScrollBar : public display::Container {
  public:
    // thumbHeight 0 keeps the texture's height; the thumb is stretched to width.
    ScrollBar(std::shared_ptr<display::Texture> thumb, float width, float trackHeight, float thumbHeight = 0);

    void attach(ScrollContainer& scroller);
    void setTrackHeight(float height);
    // Places the thumb for a scroll position out of max (0..1 of the track; overshoot is clamped).
    void update(float position, float maxPosition);
    display::Picture* thumb() const { return m_thumb; }

    display::Rect localBounds() const override { return {0, 0, m_width, m_track}; }

  private:
    display::Picture* m_thumb;
    float m_width, m_track, m_thumbHeight;
    core::Connection m_scrolled;
};

}  // namespace engine::ui
