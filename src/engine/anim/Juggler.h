// Runs animations against the injected Clock. The frame loop advances it once per frame; each
// animation gets exactly the time that passed since it was added, so a tween started by a timer after
// a long idle pause starts from its beginning. Every add returns a move-only AnimHandle: dropping the
// handle stops the animation (detach() lets it run on), and tweens of a display object also end
// when that object is destroyed. Animations may add and remove others from their callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/core/Clock.h"
#include "engine/display/FrameLoop.h"

namespace engine::anim {

class Juggler;

class AnimHandle {
  public:
    AnimHandle() = default;
    AnimHandle(AnimHandle&& other) noexcept;
    AnimHandle& operator=(AnimHandle&& other) noexcept;
    AnimHandle(const AnimHandle&) = delete;
    AnimHandle& operator=(const AnimHandle&) = delete;
    ~AnimHandle() { cancel(); }

    void cancel();
    // Lets the animation run to its end without a handle.
    void detach() { m_state.reset(), m_id = 0; }
    // True while the animation is still running (and this handle controls it).
    bool active() const;

  private:
    friend class Juggler;
    struct State;
    AnimHandle(std::weak_ptr<State> state, uint64_t id) : m_state(std::move(state)), m_id(id) {}
    std::weak_ptr<State> m_state;
    uint64_t m_id = 0;
};

class Juggler final : public display::Ticker {
  public:
    explicit Juggler(const core::Clock& clock);
    ~Juggler() override;
    Juggler(const Juggler&) = delete;
    Juggler& operator=(const Juggler&) = delete;

    [[nodiscard]] AnimHandle add(std::unique_ptr<Animatable> animation);
    [[nodiscard]] AnimHandle tween(display::DisplayObject& target, double seconds, const TweenProps& props);
    [[nodiscard]] AnimHandle delayedCall(double seconds, std::function<void()> fn, int repeatCount = 1);

    // Stops every animation of that display object (no onComplete).
    void removeTweens(const display::DisplayObject* target);
    bool containsTweens(const display::DisplayObject* target) const;
    void purge();
    size_t size() const;

    void advanceTo(int64_t nowMs) override;
    int64_t msUntilNextChange(int64_t nowMs) const override;
    void skipTo(int64_t nowMs) override;

  private:
    std::shared_ptr<AnimHandle::State> m_state;
    const core::Clock& m_clock;
};

}  // namespace engine::anim
