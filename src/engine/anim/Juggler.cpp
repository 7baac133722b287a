/*
 * Steps a list of animations by the time that passed for each and hands out handles that can stop
 * them. Juggler and its handles share one State: the juggler owns it, a handle holds a weak
 * pointer and an id, so a handle may outlive the juggler. Stopping only marks an entry dead;
 * compact then removes it, at once if no advance is running and otherwise when the outermost
 * advance ends.
 */
#include "engine/anim/Juggler.h"

#include <algorithm>
#include <cmath>

namespace engine::anim {

struct AnimHandle::State {
    struct Entry {
        uint64_t id;
        std::unique_ptr<Animatable> animation;
        // Clock time up to which this animation has been advanced; it starts at the moment of add.
        int64_t lastMs;
        bool dead = false;
    };
    std::vector<Entry> entries;
    // Ids start at 1, so the 0 of an empty handle matches no entry.
    uint64_t nextId = 1;
    // A counter rather than a flag, so a nested advanceTo from a callback doesn't compact while
    // the outer one still runs.
    int advancing = 0;

    Entry* find(uint64_t id) {
        for (auto& e : entries)
            if (e.id == id) return &e;
        return nullptr;
    }
    void kill(uint64_t id) {
        if (Entry* e = find(id)) e->dead = true;
        compact();
    }
    // Dead animations are destroyed only outside an advance: one may be running its own callback.
    void compact() {
        if (advancing == 0) std::erase_if(entries, [](const Entry& e) { return e.dead; });
    }
};

AnimHandle::AnimHandle(AnimHandle&& other) noexcept
    : m_state(std::move(other.m_state)), m_id(std::exchange(other.m_id, 0)) {}

AnimHandle& AnimHandle::operator=(AnimHandle&& other) noexcept {
    if (this != &other) {
        // Stops the animation this handle held before it takes over the other one.
        cancel();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void AnimHandle::cancel() {
    if (auto s = m_state.lock()) s->kill(m_id);
    m_state.reset();
    m_id = 0;
}

bool AnimHandle::active() const {
    auto s = m_state.lock();
    if (!s) return false;
    auto* e = s->find(m_id);
    return e && !e->dead;
}

Juggler::Juggler(const core::Clock& clock) : m_state(std::make_shared<AnimHandle::State>()), m_clock(clock) {}

Juggler::~Juggler() = default;

AnimHandle Juggler::add(std::unique_ptr<Animatable> animation) {
    if (!animation) return {};
    uint64_t id = m_state->nextId++;
    m_state->entries.push_back({id, std::move(animation), m_clock.nowMs()});
    return AnimHandle(m_state, id);
}

AnimHandle Juggler::tween(display::DisplayObject& target, double seconds, const TweenProps& props) {
    auto t = std::make_unique<Tween>(&target, seconds, props.ease);
    t->apply(props);
    return add(std::move(t));
}

AnimHandle Juggler::delayedCall(double seconds, std::function<void()> fn, int repeatCount) {
    return add(std::make_unique<DelayedCall>(seconds, std::move(fn), repeatCount));
}

void Juggler::removeTweens(const display::DisplayObject* target) {
    if (!target) return;
    for (auto& e : m_state->entries)
        if (e.animation->target() == target) e.dead = true;
    m_state->compact();
}

bool Juggler::containsTweens(const display::DisplayObject* target) const {
    for (auto& e : m_state->entries)
        if (!e.dead && e.animation->target() == target) return true;
    return false;
}

void Juggler::purge() {
    for (auto& e : m_state->entries) e.dead = true;
    m_state->compact();
}

size_t Juggler::size() const {
    return static_cast<size_t>(std::count_if(m_state->entries.begin(), m_state->entries.end(),
                                             [](const auto& e) { return !e.dead; }));
}

void Juggler::advanceTo(int64_t nowMs) {
    auto state = m_state;  // keeps the entries alive if a callback destroys the juggler's owner
    ++state->advancing;
    size_t count = state->entries.size();  // animations added meanwhile start next frame
    // The entry is looked up by index again after each call because a callback may add entries and
    // move the vector's storage; the animation itself stays put behind its unique_ptr.
    for (size_t i = 0; i < count; ++i) {
        if (state->entries[i].dead) continue;
        int64_t elapsed = nowMs - state->entries[i].lastMs;
        state->entries[i].lastMs = nowMs;
        if (elapsed <= 0) continue;
        Animatable* a = state->entries[i].animation.get();
        a->advanceTime(static_cast<double>(elapsed) / 1000.0);
        if (a->isComplete()) state->entries[i].dead = true;
    }
    --state->advancing;
    state->compact();
}

// Milliseconds until the earliest live animation is due, rounded up, 0 if one is due now and -1 if
// there is none. A wait of 0.5 s last advanced 200 ms ago gives 300; the 1e-6 keeps a rounding
// error like 300.0000001 from becoming 301.
int64_t Juggler::msUntilNextChange(int64_t nowMs) const {
    int64_t best = -1;
    for (auto& e : m_state->entries) {
        if (e.dead) continue;
        double waitMs = e.animation->secondsUntilActive() * 1000.0 - static_cast<double>(nowMs - e.lastMs);
        int64_t d = waitMs <= 0 ? 0 : static_cast<int64_t>(std::ceil(waitMs - 1e-6));
        best = best < 0 ? d : std::min(best, d);
        if (best == 0) break;
    }
    return best;
}

// Moves the entries' clocks without advancing them, so the time skipped is never played.
void Juggler::skipTo(int64_t nowMs) {
    for (auto& e : m_state->entries) e.lastMs = nowMs;
}

}  // namespace engine::anim
