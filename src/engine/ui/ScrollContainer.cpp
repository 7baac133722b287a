/*
 * Scrolls content by one vertical offset, driven by a small state machine: None, Drag, Throw,
 * Animate. onTouch() turns touches into drags and, on release, into a throw or a spring back;
 * onFrame() advances throws and animations. The offset is written only in setPositionRaw(), which
 * emits scrolled, and a movement is reported over only by finish(), which emits scrollEnded. The
 * content height that limits the offset is cached until something marks it dirty.
 */
#include "engine/ui/ScrollContainer.h"

#include <cmath>

#include "engine/anim/Easing.h"
#include "engine/display/Stage.h"

namespace engine::ui {

namespace {
constexpr float kStopSpeed = 0.02f;         // px/ms: a throw slower than this has ended
constexpr int64_t kVelocityWindowMs = 100;  // the throw speed is measured over the last 100 ms
constexpr float kOvershootBrake = 0.97f;    // speed kept per ms while a throw runs past an end
}  // namespace

ScrollContainer::ScrollContainer(float width, float height) : m_width(width), m_height(height) {
    setClipRect(display::Rect{0, 0, width, height});
    m_touchConnection = touched().connect([this](display::TouchEvent& e) { onTouch(e); });
    m_frameConnection = enterFrame().connect([this](double ms) { onFrame(ms); });
}

void ScrollContainer::setSize(float width, float height) {
    m_width = std::max(0.f, width), m_height = std::max(0.f, height);
    setClipRect(display::Rect{0, 0, m_width, m_height});
    geometryChanged();
}

float ScrollContainer::measureContentHeight() const {
    // Starting at 0 gives an empty container a height of 0, never a negative one.
    float bottom = 0;
    for (size_t i = 0; i < numChildren(); ++i) {
        const DisplayObject* c = childAt(i);
        display::Rect b = display::transformRect(c->transformationMatrix(), c->localBounds());
        bottom = std::max(bottom, b.y + b.height);
    }
    return bottom;
}

float ScrollContainer::contentHeight() const {
    if (m_contentDirty) {
        m_contentHeight = measureContentHeight();
        m_contentDirty = false;
    }
    return m_contentHeight;
}

void ScrollContainer::layout() {
    m_contentDirty = true;
    contentHeight();
}

float ScrollContainer::maxVerticalScrollPosition() const {
    return std::max(0.f, contentHeight() - m_height);
}

float ScrollContainer::minimumDragDistancePixels() const {
    // Without a stage a density of 160 is assumed, so the default 0.04 inches makes 6.4 pixels.
    float ppi = stage() ? stage()->pixelsPerInch() : 160.f;
    return m_minDragInches * ppi;
}

void ScrollContainer::setPositionRaw(float y) {
    // An unchanged offset emits nothing; otherwise it is stored first, so handlers of scrolled
    // already read the new position.
    if (y == m_scrollY) return;
    m_scrollY = y;
    markChanged();
    m_scrolled.emit();
}

void ScrollContainer::keepFramesComing() {
    if (stage()) stage()->requestFrame();
}

void ScrollContainer::setVerticalScrollPosition(float y) {
    // Noted before the motion is reset. A drag is left out because it goes on after the jump, so
    // its end must not be reported yet.
    bool wasMoving = m_motion == Motion::Throw || m_motion == Motion::Animate;
    m_motion = m_motion == Motion::Drag ? Motion::Drag : Motion::None;
    setPositionRaw(std::clamp(y, 0.f, maxVerticalScrollPosition()));
    if (m_motion == Motion::Drag) {
        // The drag is anchored again at the new offset and the finger's last known place. After a
        // jump to 500 with the finger at 120, a move to 110 gives 510 instead of falling back to
        // the old course.
        m_scrollStart = m_scrollY;
        m_touchStartY = m_samples.empty() ? m_touchStartY : m_samples.back().y;
    }
    if (wasMoving) finish();
}

void ScrollContainer::scrollToPosition(float y, double seconds) {
    float target = std::clamp(y, 0.f, maxVerticalScrollPosition());
    // A jump lets a running drag continue, while the animated path below drops its touch id so
    // later moves of that finger are ignored.
    if (seconds <= 0) {
        setVerticalScrollPosition(target);
        return;
    }
    m_touchId = -1;  // a running drag lets go
    startAnimation(target, seconds);
}

void ScrollContainer::startAnimation(float to, double seconds) {
    m_motion = Motion::Animate;
    m_animFrom = m_scrollY;
    m_animTo = to;
    m_animElapsed = 0;
    // Kept in milliseconds, the unit onFrame() adds up.
    m_animDuration = seconds * 1000.0;
    m_scrolling = true;
    keepFramesComing();
}

void ScrollContainer::stopScrolling() {
    if (m_motion == Motion::None) return;
    m_motion = Motion::None;
    m_touchId = -1;
    // A stop leaves no overshoot behind.
    setPositionRaw(std::clamp(m_scrollY, 0.f, maxVerticalScrollPosition()));
    finish();
}

// Moves the anchors of drag and animation along with the offset, since the next touch or frame
// computes the position from them and would otherwise undo the shift. A throw needs no anchor: it
// steps from the current offset.
void ScrollContainer::shiftScrollPosition(float dy) {
    if (dy == 0) return;
    m_scrollStart += dy;
    m_animFrom += dy;
    m_animTo += dy;
    setPositionRaw(m_scrollY + dy);
}

void ScrollContainer::finish() {
    m_motion = Motion::None;
    if (!m_scrolling) return;
    // Cleared before the signal, so a second call stays silent and a handler may start a new
    // movement.
    m_scrolling = false;
    m_ended.emit();
}

void ScrollContainer::settle() {
    float maxY = maxVerticalScrollPosition();
    if (m_scrollY < 0 || m_scrollY > maxY) {
        // m_scrolling stays set through the spring back, so a drag or throw and its return report
        // one end, after the return.
        startAnimation(std::clamp(m_scrollY, 0.f, maxY), m_snapSeconds);
        return;
    }
    finish();
}

bool ScrollContainer::handleWheel(float deltaY) {
    // A drag wins over the wheel: the offset stays, yet the result is true.
    if (!m_enabled || m_motion == Motion::Drag) return m_enabled;
    float maxY = maxVerticalScrollPosition();
    float target = std::clamp(m_scrollY + deltaY, 0.f, maxY);
    if (m_motion != Motion::None) m_motion = Motion::None;
    if (target == m_scrollY) return maxY > 0;
    m_scrolling = true;
    setPositionRaw(target);
    finish();
    return true;
}

void ScrollContainer::onTouch(display::TouchEvent& e) {
    if (!m_enabled) return;
    // captureTouch() below names this scroller as the capturer; taking the resulting cancel as a
    // real one would end the drag that has just begun.
    if (e.phase == display::TouchPhase::Cancelled && e.cancelledBy == this) return;
    float y = e.locationIn(*this).y;
    switch (e.phase) {
        case display::TouchPhase::Began: {
            // One finger at a time: others are ignored until the followed one lifts.
            if (m_touchId >= 0) return;
            m_touchId = e.id;
            m_touchStartY = y;
            m_samples.clear();
            m_samples.push_back({e.timeMs, y});
            // A touch on a moving list stops it and starts a drag: it never taps an entry.
            m_touchStoppedMotion = m_motion == Motion::Throw || m_motion == Motion::Animate;
            if (m_touchStoppedMotion) {
                m_motion = Motion::Drag;
                m_scrollStart = m_scrollY;
                if (stage()) stage()->captureTouch(e.id, this);
            } else {
                m_motion = Motion::None;
            }
            break;
        }
        case display::TouchPhase::Moved: {
            if (e.id != m_touchId) return;
            m_samples.push_back({e.timeMs, y});
            // Old samples go, but two stay so a speed can still be computed. With samples at 0,
            // 50, 120 and 180 ms, the last two remain.
            while (m_samples.size() > 2 && m_samples.front().timeMs < e.timeMs - kVelocityWindowMs)
                m_samples.pop_front();
            if (m_motion != Motion::Drag) {
                if (std::abs(y - m_touchStartY) < minimumDragDistancePixels()) return;
                m_motion = Motion::Drag;
                // Anchoring at the current point keeps the content from jumping by the distance
                // spent on crossing the threshold.
                m_touchStartY = y;
                m_scrollStart = m_scrollY;
                m_scrolling = true;
                if (stage()) stage()->captureTouch(e.id, this);
            }
            m_scrolling = true;
            // Content moves against the finger. With a maximum of 1000 and elasticity 0.33, a drag
            // from 990 with the finger 40 up aims at 1030 and lands at 1000 + 30 * 0.33 = 1009.9.
            float target = m_scrollStart - (y - m_touchStartY);
            float maxY = maxVerticalScrollPosition();
            if (target < 0) target = m_elasticEdges ? target * m_elasticity : 0;
            if (target > maxY) target = m_elasticEdges ? maxY + (target - maxY) * m_elasticity : maxY;
            setPositionRaw(target);
            break;
        }
        case display::TouchPhase::Ended:
        case display::TouchPhase::Cancelled: {
            if (e.id != m_touchId) return;
            m_touchId = -1;
            if (m_motion != Motion::Drag) return;
            m_samples.push_back({e.timeMs, y});
            while (m_samples.size() > 2 && m_samples.front().timeMs < e.timeMs - kVelocityWindowMs)
                m_samples.pop_front();
            const Sample& first = m_samples.front();
            const Sample& last = m_samples.back();
            int64_t dt = last.timeMs - first.timeMs;
            // The sign flips as for the drag: a finger going from 300 to 240 in 60 ms throws at +1
            // px/ms. Samples with equal times give 0 rather than a division by zero.
            m_velocity = dt > 0 ? -(last.y - first.y) / static_cast<float>(dt) : 0.f;
            float maxY = maxVerticalScrollPosition();
            bool outside = m_scrollY < 0 || m_scrollY > maxY;
            // Only a lifted finger throws; a cancelled touch, a slow release or one past an end
            // settles instead.
            if (!outside && std::abs(m_velocity) >= kStopSpeed && e.phase == display::TouchPhase::Ended) {
                m_motion = Motion::Throw;
                m_scrolling = true;
                keepFramesComing();
            } else {
                settle();
            }
            break;
        }
    }
}

void ScrollContainer::onFrame(double ms) {
    if (m_motion != Motion::Throw && m_motion != Motion::Animate) return;
    // A frame that took no time moves nothing, but the movement still wants the next one: without
    // it an animated scroll would stand still until something else asked for a frame.
    if (ms <= 0) {
        keepFramesComing();
        return;
    }
    if (m_motion == Motion::Throw) {
        float maxY = maxVerticalScrollPosition();
        float overshootLimit = m_throwElasticity * m_height;
        // Integrate in steps of at most 4 ms so the braking past an end stays stable.
        double left = ms;
        // settle() inside the loop can change the motion, which ends the throw and drops the rest
        // of the frame's time. A 10 ms frame runs steps of 4, 4 and 2.
        while (left > 0 && m_motion == Motion::Throw) {
            double step = std::min(4.0, left);
            left -= step;
            bool outside = m_scrollY < 0 || m_scrollY > maxY;
            // The rate is per millisecond, hence the power: at 0.998 a 4 ms step keeps about 0.992
            // of the speed, past an end about 0.878.
            float keep = static_cast<float>(
                std::pow(outside ? m_deceleration * kOvershootBrake : m_deceleration, step));
            float y = m_scrollY + m_velocity * static_cast<float>(step);
            m_velocity *= keep;
            if (!m_elasticEdges) {
                if (y < 0 || y > maxY) m_velocity = 0;
                y = std::clamp(y, 0.f, maxY);
            } else if (y < -overshootLimit || y > maxY + overshootLimit) {
                y = std::clamp(y, -overshootLimit, maxY + overshootLimit);
                m_velocity = 0;
            }
            setPositionRaw(y);
            // Zeroing the speed at a limit above also leads here, so a throw that hits the
            // overshoot limit springs back in place of hanging there.
            if (std::abs(m_velocity) < kStopSpeed) settle();
        }
    } else {
        m_animElapsed += ms;
        double t = m_animDuration > 0 ? std::min(1.0, m_animElapsed / m_animDuration) : 1.0;
        float eased = anim::applyEase(anim::Ease::EaseOut, static_cast<float>(t));
        setPositionRaw(m_animFrom + (m_animTo - m_animFrom) * eased);
        if (t >= 1.0) {
            // Lands exactly on the target, whatever rounding the easing left.
            setPositionRaw(m_animTo);
            finish();
        }
    }
    // Tested again because the movement may have ended above, or a signal handler may have started
    // another.
    if (m_motion == Motion::Throw || m_motion == Motion::Animate) keepFramesComing();
}

}  // namespace engine::ui
