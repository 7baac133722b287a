// A fade of a sound's volume on the juggler: moves it linearly to a target over some seconds and
// lands exactly on the target at the end. A new fade replaces the running one; the fade stops when
// this object goes away. Shared by the background music and the story sounds, each owning one.
#pragma once

#include <functional>

#include "engine/anim/Juggler.h"

namespace velna {

class VolumeFade {
  public:
    VolumeFade(engine::anim::Juggler& juggler, std::function<double()> get, std::function<void(double)> set);

    // seconds <= 0 sets the volume at once. done runs at the end (not when cancelled) and may start
    // the next fade.
    void to(double volume, double seconds, std::function<void()> done = nullptr);
    void cancel() { m_handle.cancel(); }
    bool active() const { return m_handle.active(); }

  private:
    engine::anim::Juggler& m_juggler;
    std::function<double()> m_get;
    std::function<void(double)> m_set;
    engine::anim::AnimHandle m_handle;
};

}  // namespace velna
