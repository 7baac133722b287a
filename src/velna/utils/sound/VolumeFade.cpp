#include "velna/utils/sound/VolumeFade.h"

namespace velna {

VolumeFade::VolumeFade(engine::anim::Juggler& juggler, std::function<double()> get,
                       std::function<void(double)> set)
    : m_juggler(juggler), m_get(std::move(get)), m_set(std::move(set)) {}

void VolumeFade::to(double volume, double seconds, std::function<void()> done) {
    m_handle.cancel();
    if (seconds <= 0) {
        m_set(volume);
        if (done) done();
        return;
    }
    auto tween = std::make_unique<engine::anim::Tween>(nullptr, seconds);
    tween->animate([this] { return static_cast<float>(m_get()); }, [this](float v) { m_set(v); },
                   static_cast<float>(volume));
    tween->onComplete([this, volume, done = std::move(done)]() mutable {
        // The last step lands exactly on the target, whatever float rounding did on the way.
        m_set(volume);
        // The next step may start a fade of its own: this one lets go of its handle first.
        auto next = std::move(done);
        m_handle.detach();
        if (next) next();
    });
    m_handle = m_juggler.add(std::move(tween));
}

}  // namespace velna
