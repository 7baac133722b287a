// Animations that the Juggler advances: Tween (moves float properties of a display object, or any
// float through a setter, from their value at the start to a target value) and DelayedCall. Times are
// in seconds. A tween of a display object ends silently (no onComplete) when its target is destroyed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/anim/Easing.h"
#include "engine/display/DisplayObject.h"

namespace engine::anim {

class Animatable {
  public:
    virtual ~Animatable() = default;
    virtual void advanceTime(double seconds) = 0;
    virtual bool isComplete() const = 0;
    // Seconds until the animation changes anything (0 while it is running).
    virtual double secondsUntilActive() const { return 0; }
    // The display object it animates, if any.
    virtual const display::DisplayObject* target() const { return nullptr; }
};

enum class Property { X, Y, Alpha, ScaleX, ScaleY, Scale, Rotation, Width, Height };

// Everything a tween can be told at once; fields in this order for designated initialisers:
// juggler.tween(obj, 0.2, {.alpha = 1.f, .ease = Ease::EaseOut, .onComplete = [..] {}}).
struct TweenProps {
    std::optional<float> x{}, y{}, alpha{}, scaleX{}, scaleY{}, scale{}, rotation{}, width{}, height{};
    Ease ease = Ease::Linear;
    double delay = 0;
    // Total number of passes: 1 plays once, 0 repeats without end.
    int repeatCount = 1;
    // Every second pass runs backwards (yoyo).
    bool reverse = false;
    double repeatDelay = 0;
    std::function<void()> onStart{}, onUpdate{}, onRepeat{}, onComplete{};
};

class Tween final : public Animatable {
  public:
    // target may be null for tweens that only drive setters.
    Tween(display::DisplayObject* target, double seconds, Ease ease = Ease::Linear);

    Tween& animate(Property property, float to);
    Tween& animate(std::function<float()> getter, std::function<void(float)> setter, float to);
    Tween& fadeTo(float alpha) { return animate(Property::Alpha, alpha); }
    Tween& moveTo(float x, float y) { return animate(Property::X, x).animate(Property::Y, y); }
    Tween& scaleTo(float s) { return animate(Property::Scale, s); }
    Tween& rotateTo(float radians) { return animate(Property::Rotation, radians); }
    Tween& apply(const TweenProps& props);

    Tween& setDelay(double seconds);
    Tween& setRepeatCount(int passes) {
        m_repeatCount = passes < 0 ? 1 : passes;
        return *this;
    }
    Tween& setReverse(bool on) {
        m_reverse = on;
        return *this;
    }
    Tween& setRepeatDelay(double seconds) {
        m_repeatDelay = seconds;
        return *this;
    }
    Tween& onStart(std::function<void()> fn) {
        m_onStart = std::move(fn);
        return *this;
    }
    Tween& onUpdate(std::function<void()> fn) {
        m_onUpdate = std::move(fn);
        return *this;
    }
    Tween& onRepeat(std::function<void()> fn) {
        m_onRepeat = std::move(fn);
        return *this;
    }
    Tween& onComplete(std::function<void()> fn) {
        m_onComplete = std::move(fn);
        return *this;
    }

    void advanceTime(double seconds) override;
    bool isComplete() const override { return m_complete; }
    double secondsUntilActive() const override { return m_currentTime < 0 ? -m_currentTime : 0; }
    const display::DisplayObject* target() const override { return m_target; }

    double totalTime() const { return m_totalTime; }
    // Seconds into the current pass (negative while in a delay).
    double currentTime() const { return m_currentTime; }

  private:
    struct Channel {
        std::function<float()> get;
        std::function<void(float)> set;
        float start = 0, end = 0;
    };
    bool targetGone() const { return m_target && m_life.expired(); }

    display::DisplayObject* m_target;
    std::weak_ptr<const void> m_life;
    double m_totalTime;
    double m_currentTime = 0;
    Ease m_ease;
    int m_repeatCount = 1;
    int m_passesDone = 0;
    bool m_reverse = false;
    double m_repeatDelay = 0;
    bool m_started = false;
    bool m_complete = false;
    std::vector<Channel> m_channels;
    std::function<void()> m_onStart, m_onUpdate, m_onRepeat, m_onComplete;
};

// Calls a function after a delay, repeatCount times in all (0: without end).
class DelayedCall final : public Animatable {
  public:
    DelayedCall(double seconds, std::function<void()> fn, int repeatCount = 1)
        : m_delay(seconds), m_fn(std::move(fn)), m_repeatCount(repeatCount < 0 ? 1 : repeatCount) {}
    void advanceTime(double seconds) override;
    bool isComplete() const override { return m_complete; }
    double secondsUntilActive() const override { return std::max(0.0, m_delay - m_currentTime); }

  private:
    double m_delay;
    double m_currentTime = 0;
    std::function<void()> m_fn;
    int m_repeatCount;
    int m_calls = 0;
    bool m_complete = false;
};

}  // namespace engine::anim
