/*
 * Moves numbers from their current value to a goal over time, and runs delayed calls. animate
 * collects channels, each a getter, a setter and a goal; advanceTime then adds the elapsed
 * seconds, reads the start values once the delay is over and writes eased values. One signed
 * clock, m_currentTime, covers a tween's delay, pass and repeat pause: negative means waiting.
 * Callbacks may destroy the target, so it is checked again after onStart and onUpdate.
 */
#include "engine/anim/Tween.h"

#include <cmath>

namespace engine::anim {

Tween::Tween(display::DisplayObject* target, double seconds, Ease ease)
    : m_target(target), m_totalTime(std::max(0.0, seconds)), m_ease(ease) {
    if (m_target) m_life = m_target->lifetime();
}

// The lambdas keep the bare pointer, so they may run only while the target exists; advanceTime
// checks targetGone before it uses them. Without a target no channel is added.
Tween& Tween::animate(Property property, float to) {
    display::DisplayObject* t = m_target;
    if (!t) return *this;
    switch (property) {
        case Property::X:
            return animate([t] { return t->x(); }, [t](float v) { t->setX(v); }, to);
        case Property::Y:
            return animate([t] { return t->y(); }, [t](float v) { t->setY(v); }, to);
        case Property::Alpha:
            return animate([t] { return t->alpha(); }, [t](float v) { t->setAlpha(v); }, to);
        case Property::ScaleX:
            return animate([t] { return t->scaleX(); }, [t](float v) { t->setScaleX(v); }, to);
        case Property::ScaleY:
            return animate([t] { return t->scaleY(); }, [t](float v) { t->setScaleY(v); }, to);
        case Property::Scale:
            animate([t] { return t->scaleX(); }, [t](float v) { t->setScaleX(v); }, to);
            return animate([t] { return t->scaleY(); }, [t](float v) { t->setScaleY(v); }, to);
        case Property::Rotation:
            return animate([t] { return t->rotation(); }, [t](float v) { t->setRotation(v); }, to);
        case Property::Width:
            return animate([t] { return t->width(); }, [t](float v) { t->setWidth(v); }, to);
        case Property::Height:
            return animate([t] { return t->height(); }, [t](float v) { t->setHeight(v); }, to);
    }
    return *this;
}

Tween& Tween::animate(std::function<float()> getter, std::function<void(float)> setter, float to) {
    m_channels.push_back({std::move(getter), std::move(setter), 0.f, to});
    return *this;
}

// Has no effect once the tween has started. A delay of 0.5 s sets the clock to -0.5, so a first
// step of 0.7 s lands 0.2 s into the tween.
Tween& Tween::setDelay(double seconds) {
    if (!m_started) m_currentTime = -std::max(0.0, seconds);
    return *this;
}

Tween& Tween::apply(const TweenProps& p) {
    m_ease = p.ease;
    if (p.x) animate(Property::X, *p.x);
    if (p.y) animate(Property::Y, *p.y);
    if (p.alpha) animate(Property::Alpha, *p.alpha);
    if (p.scaleX) animate(Property::ScaleX, *p.scaleX);
    if (p.scaleY) animate(Property::ScaleY, *p.scaleY);
    if (p.scale) animate(Property::Scale, *p.scale);
    if (p.rotation) animate(Property::Rotation, *p.rotation);
    if (p.width) animate(Property::Width, *p.width);
    if (p.height) animate(Property::Height, *p.height);
    setDelay(p.delay);
    setRepeatCount(p.repeatCount);
    setReverse(p.reverse);
    setRepeatDelay(p.repeatDelay);
    if (p.onStart) onStart(p.onStart);
    if (p.onUpdate) onUpdate(p.onUpdate);
    if (p.onRepeat) onRepeat(p.onRepeat);
    if (p.onComplete) onComplete(p.onComplete);
    return *this;
}

void Tween::advanceTime(double seconds) {
    if (m_complete) return;
    if (targetGone()) {
        m_complete = true;
        return;
    }
    m_currentTime += seconds;
    // At exactly 0 a tween with a duration waits for the next step, while one without goes on and
    // finishes its pass.
    if (m_currentTime < 0 || (m_currentTime == 0 && m_totalTime > 0)) return;
    if (!m_started) {
        m_started = true;
        // Read here rather than in animate, so changes made during the delay count.
        for (auto& c : m_channels) c.start = c.get();
        if (m_onStart) m_onStart();
        if (targetGone()) return void(m_complete = true);
    }
    // An endless tween that was left behind by a long step only needs its phase.
    if (m_repeatCount == 0 && m_totalTime > 0 && m_currentTime > 4 * (m_totalTime + m_repeatDelay)) {
        // Drops whole passes but keeps odd or even, which sets the direction for m_reverse: with a
        // period of 1 s, a clock of 7.3 becomes 0.3 and one pass is added. The dropped passes run
        // no callbacks.
        double period = m_totalTime + m_repeatDelay;
        double passes = std::floor(m_currentTime / period);
        m_passesDone += static_cast<int>(std::fmod(passes, 2.0));
        m_currentTime -= passes * period;
    }
    // One turn per pass, so a long step still reaches the end of each: with 1 s passes, no pause
    // and repeats left, 2.5 s writes the end value twice, then the value at half.
    for (;;) {
        double ratio = m_totalTime > 0 ? std::min(1.0, m_currentTime / m_totalTime) : 1.0;
        bool backwards = m_reverse && (m_passesDone % 2 == 1);
        float eased = applyEase(m_ease, static_cast<float>(backwards ? 1.0 - ratio : ratio));
        for (auto& c : m_channels) c.set(c.start + (c.end - c.start) * eased);
        if (m_onUpdate) m_onUpdate();
        if (targetGone()) return void(m_complete = true);
        if (m_currentTime < m_totalTime) return;
        ++m_passesDone;
        if (m_repeatCount == 0 || m_passesDone < m_repeatCount) {
            m_currentTime = m_currentTime - m_totalTime - m_repeatDelay;
            if (m_onRepeat) m_onRepeat();
            if (m_currentTime < 0 || (m_currentTime == 0 && m_totalTime > 0)) return;
        } else {
            // Set before the callback, so a nested advanceTime returns at once.
            m_complete = true;
            if (m_onComplete) m_onComplete();
            return;
        }
    }
}

void DelayedCall::advanceTime(double seconds) {
    if (m_complete) return;
    m_currentTime += seconds;
    // Catches up on missed calls: a 1 s delay and a step of 2.5 s make two calls, if that many are
    // left, and carry 0.5 s over.
    while (!m_complete && m_currentTime >= m_delay) {
        m_currentTime -= m_delay;
        ++m_calls;
        if (m_repeatCount != 0 && m_calls >= m_repeatCount) m_complete = true;
        auto fn = m_fn;  // the call may destroy this object's owner handle
        if (fn) fn();
        // With no delay the loop condition would stay true, so an endless call runs once per step.
        if (m_delay <= 0) break;
    }
}

}  // namespace engine::anim
