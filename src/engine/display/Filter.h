// Filters that a display object applies to its whole subtree. The renderer draws the subtree into an
// offscreen texture and composites it through the filter. A display object shares ownership of its
// filter so a view may keep a handle and change the value while it animates.
#pragma once

#include <algorithm>
#include <array>
#include <functional>

namespace engine::display {

class Filter {
  public:
    enum class Kind { ColorMatrix, Blur };
    virtual ~Filter() = default;
    virtual Kind kind() const = 0;
    // True when the filter changes nothing and the subtree can be drawn directly.
    virtual bool isIdentity() const = 0;

    // The display object that carries the filter installs this, so that a changed value redraws it.
    void setChangeNotifier(std::function<void()> notify) { m_notify = std::move(notify); }

  protected:
    void changed() {
        if (m_notify) m_notify();
    }

  private:
    std::function<void()> m_notify;
};

// A 4x5 colour matrix (rows r, g, b, a; the fifth column is an offset in 0..1 units).
class ColorMatrixFilter final : public Filter {
  public:
    using Values = std::array<float, 20>;
    ColorMatrixFilter() { reset(); }
    Kind kind() const override { return Kind::ColorMatrix; }
    bool isIdentity() const override { return m_values == identity(); }

    void reset() {
        m_values = identity();
        changed();
    }
    // Adds value (-1 black .. 0 unchanged .. 1 white) to red, green and blue.
    void setBrightness(float value) {
        reset();
        value = std::clamp(value, -1.f, 1.f);
        m_values[4] = m_values[9] = m_values[14] = value;
        changed();
    }
    float brightness() const { return m_values[4]; }
    void setValues(const Values& v) {
        m_values = v;
        changed();
    }
    const Values& values() const { return m_values; }

    static Values identity() { return {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}; }

  private:
    Values m_values;
};

// A blur of the given strength (0 none .. 10 strong), the radius in pixels growing with it.
class BlurFilter final : public Filter {
  public:
    static constexpr float kMaxStrength = 10.f;
    explicit BlurFilter(float strength = 1.f) { setStrength(strength); }
    Kind kind() const override { return Kind::Blur; }
    bool isIdentity() const override { return m_strength <= 0.f; }
    void setStrength(float s) {
        m_strength = std::clamp(s, 0.f, kMaxStrength);
        changed();
    }
    float strength() const { return m_strength; }
    // Blur radius in pixels for the renderer: two pixels per step of strength.
    float radius() const { return m_strength * 2.f; }

  private:
    float m_strength = 0;
};

}  // namespace engine::display
