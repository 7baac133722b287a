// A vertical scroller: its children are the content, drawn shifted by the scroll position and
// clipped to the viewport. The player drags it (after a minimum drag distance, which cancels the
// touch for the children, so a drag never taps an entry), throws it (speed decays by the
// deceleration rate per millisecond), and pulls it past its ends against elastic edges that spring
// back. Code scrolls it with scrollToPosition over a duration. isScrolling() is true from the start
// of a movement to its end; scrollEnded fires once at the end of each drag, throw or animation.
// Frames drive the physics (enter-frame); the scroller asks for frames only while it moves.
#pragma once

#include <deque>

#include "engine/core/Signal.h"
#include "engine/display/Container.h"

namespace engine::ui {

class ScrollContainer : public display::Container {
  public:
    ScrollContainer(float width, float height);

    void setSize(float width, float height);
    float viewportWidth() const { return m_width; }
    float viewportHeight() const { return m_height; }
    float width() const override { return m_width * std::abs(scaleX()); }
    float height() const override { return m_height * std::abs(scaleY()); }
    void setWidth(float w) override { setSize(w, m_height); }
    void setHeight(float h) override { setSize(m_width, h); }

    float verticalScrollPosition() const { return m_scrollY; }
    // Jumps there (clamped to 0..max) without animation, stopping any movement.
    void setVerticalScrollPosition(float y);
    float maxVerticalScrollPosition() const;
    // Bottom of the lowest child (hidden ones count), in content pixels.
    float contentHeight() const;
    // Measures the content again now (a grandchild changed size).
    void layout();
    // The visible part of the content, in content pixels.
    display::Rect viewport() const { return {0, m_scrollY, m_width, m_height}; }

    // Animates to y (clamped) in seconds with an ease-out; 0 jumps.
    void scrollToPosition(float y, double seconds);
    void stopScrolling();
    bool isScrolling() const { return m_scrolling; }
    // Content was put in (or taken out) above what is in view: moves the position by dy so the view
    // shows the same content, without stopping a movement. A drag goes on following the finger from
    // the new place, an animated scroll keeps its course shifted by dy, a throw keeps its speed.
    void shiftScrollPosition(float dy);

    core::Signal<>& scrolled() { return m_scrolled; }
    core::Signal<>& scrollEnded() { return m_ended; }

    // Physics. Deceleration: share of the throw speed kept per millisecond.
    void setDecelerationRate(float rate) { m_deceleration = std::clamp(rate, 0.5f, 0.99999f); }
    float decelerationRate() const { return m_deceleration; }
    void setElasticEdges(bool on) { m_elasticEdges = on; }
    // How far a drag past an end follows the finger (0..1).
    void setElasticity(float e) { m_elasticity = std::clamp(e, 0.f, 1.f); }
    // How far a throw may overshoot an end, as a share of the viewport height.
    void setThrowElasticity(float e) { m_throwElasticity = std::clamp(e, 0.f, 1.f); }
    // The distance a touch must move before it drags, in inches of the stage's density.
    void setMinimumDragDistance(float inches) { m_minDragInches = std::max(0.f, inches); }
    float minimumDragDistancePixels() const;
    // Seconds the elastic edge takes to spring back.
    void setElasticSnapDuration(double seconds) { m_snapSeconds = std::max(0.01, seconds); }
    void setVerticalScrollEnabled(bool on) { m_enabled = on; }

    // Desktop mouse wheel: moves the content at once and counts as one whole movement.
    bool handleWheel(float deltaY) override;

    display::Rect localBounds() const override { return {0, 0, m_width, m_height}; }
    display::Matrix contentMatrix() const override { return display::Matrix::translation(0, -m_scrollY); }

  protected:
    void childGeometryChanged(display::DisplayObject* child) override { m_contentDirty = true; }
    // The content's height, measured again after a child moved or changed size and on layout(): by
    // default the bottom of the lowest child's bounds (each child's subtree is walked). A scroller
    // whose children know their extent can say it more cheaply.
    virtual float measureContentHeight() const;

  private:
    enum class Motion { None, Drag, Throw, Animate };
    void onTouch(display::TouchEvent& e);
    void onFrame(double ms);
    void setPositionRaw(float y);
    void startAnimation(float to, double seconds);
    void settle();  // springs back if past an end, else ends the movement
    void finish();
    void keepFramesComing();

    float m_width, m_height;
    float m_scrollY = 0;
    mutable float m_contentHeight = 0;
    mutable bool m_contentDirty = true;
    Motion m_motion = Motion::None;
    bool m_scrolling = false;
    bool m_enabled = true;

    float m_deceleration = 0.998f;
    bool m_elasticEdges = true;
    float m_elasticity = 0.33f;
    float m_throwElasticity = 0.05f;
    float m_minDragInches = 0.04f;
    double m_snapSeconds = 0.5;

    int m_touchId = -1;
    bool m_touchStoppedMotion = false;
    float m_touchStartY = 0, m_scrollStart = 0;
    struct Sample {
        int64_t timeMs;
        float y;
    };
    std::deque<Sample> m_samples;
    float m_velocity = 0;  // content pixels per millisecond
    float m_animFrom = 0, m_animTo = 0;
    double m_animElapsed = 0, m_animDuration = 0;

    core::Signal<> m_scrolled, m_ended;
    core::Connection m_touchConnection, m_frameConnection;
};

}  // namespace engine::ui
