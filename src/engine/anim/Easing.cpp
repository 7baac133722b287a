/*
 * Computes the eased value for each curve and translates between curves and their names. applyEase
 * picks a formula by enumerator; the in-out and out-in variants of cubic, back, elastic and bounce
 * are put together by combine from an in and an out function, while quad and sine have closed
 * formulas. The name lookups share the table kNames, so a new curve needs an enumerator, a case in
 * applyEase and a row in the table.
 */
#include "engine/anim/Easing.h"

#include <array>
#include <cmath>
#include <utility>

namespace engine::anim {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;

float cubicIn(float t) {
    return t * t * t;
}
float cubicOut(float t) {
    float u = t - 1;
    return u * u * u + 1;
}
float backIn(float t) {
    return t * t * ((kBack + 1) * t - kBack);
}
float backOut(float t) {
    float u = t - 1;
    return u * u * ((kBack + 1) * u + kBack) + 1;
}
// The ends are returned directly because the formula misses 0 slightly: at t = 0 it would give
// about -0.0005. s is a quarter of the period p, which puts the sine at its peak, and so the value
// at 1, for t = 1.
float elasticIn(float t) {
    if (t <= 0 || t >= 1) return t;
    const float p = 0.3f, s = p / 4;
    float u = t - 1;
    return -std::pow(2.f, 10 * u) * std::sin((u - s) * (2 * kPi) / p);
}
float elasticOut(float t) {
    if (t <= 0 || t >= 1) return t;
    const float p = 0.3f, s = p / 4;
    return std::pow(2.f, -10 * t) * std::sin((t - s) * (2 * kPi) / p) + 1;
}
// Four arcs of the same parabola, each shifted to its own lowest point: 0, 0.75, 0.9375 and
// 0.984375. Neighbours meet at 1, for example at t = 1/2.75, where s * t * t is 1 and the second
// arc gives 0.25 + 0.75.
float bounceOut(float t) {
    const float s = 7.5625f, p = 2.75f;
    if (t < 1 / p) return s * t * t;
    if (t < 2 / p) {
        t -= 1.5f / p;
        return s * t * t + 0.75f;
    }
    if (t < 2.5f / p) {
        t -= 2.25f / p;
        return s * t * t + 0.9375f;
    }
    t -= 2.625f / p;
    return s * t * t + 0.984375f;
}
float bounceIn(float t) {
    return 1 - bounceOut(1 - t);
}

// The first half runs curve a, the second curve b, each squeezed into its half.
template <typename A, typename B>
float combine(float t, A a, B b) {
    // For EaseInOut, t = 0.25 gives 0.5 * cubicIn(0.5) = 0.0625; t = 0.5 already belongs to b.
    return t < 0.5f ? 0.5f * a(t * 2) : 0.5f * b(t * 2 - 1) + 0.5f;
}

// The size must match the rows: a larger number would leave extra entries with an empty name,
// which easeFromName would find as Linear.
constexpr std::array<std::pair<Ease, std::string_view>, 23> kNames{{
    {Ease::Linear, "linear"},
    {Ease::EaseIn, "easeIn"},
    {Ease::EaseOut, "easeOut"},
    {Ease::EaseInOut, "easeInOut"},
    {Ease::EaseOutIn, "easeOutIn"},
    {Ease::EaseInQuad, "easeInQuad"},
    {Ease::EaseOutQuad, "easeOutQuad"},
    {Ease::EaseInOutQuad, "easeInOutQuad"},
    {Ease::EaseInSine, "easeInSine"},
    {Ease::EaseOutSine, "easeOutSine"},
    {Ease::EaseInOutSine, "easeInOutSine"},
    {Ease::EaseInBack, "easeInBack"},
    {Ease::EaseOutBack, "easeOutBack"},
    {Ease::EaseInOutBack, "easeInOutBack"},
    {Ease::EaseOutInBack, "easeOutInBack"},
    {Ease::EaseInElastic, "easeInElastic"},
    {Ease::EaseOutElastic, "easeOutElastic"},
    {Ease::EaseInOutElastic, "easeInOutElastic"},
    {Ease::EaseOutInElastic, "easeOutInElastic"},
    {Ease::EaseInBounce, "easeInBounce"},
    {Ease::EaseOutBounce, "easeOutBounce"},
    {Ease::EaseInOutBounce, "easeInOutBounce"},
    {Ease::EaseOutInBounce, "easeOutInBounce"},
}};
}  // namespace

// t isn't clamped here, so callers keep it within 0 to 1.
float applyEase(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::EaseIn:
            return cubicIn(t);
        case Ease::EaseOut:
            return cubicOut(t);
        case Ease::EaseInOut:
            return combine(t, cubicIn, cubicOut);
        case Ease::EaseOutIn:
            return combine(t, cubicOut, cubicIn);
        case Ease::EaseInQuad:
            return t * t;
        case Ease::EaseOutQuad:
            return -t * (t - 2);
        case Ease::EaseInOutQuad:
            return t < 0.5f ? 2 * t * t : -2 * t * t + 4 * t - 1;
        case Ease::EaseInSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::EaseOutSine:
            return std::sin(t * kPi / 2);
        case Ease::EaseInOutSine:
            return 0.5f * (1 - std::cos(t * kPi));
        case Ease::EaseInBack:
            return backIn(t);
        case Ease::EaseOutBack:
            return backOut(t);
        case Ease::EaseInOutBack:
            return combine(t, backIn, backOut);
        case Ease::EaseOutInBack:
            return combine(t, backOut, backIn);
        case Ease::EaseInElastic:
            return elasticIn(t);
        case Ease::EaseOutElastic:
            return elasticOut(t);
        case Ease::EaseInOutElastic:
            return combine(t, elasticIn, elasticOut);
        case Ease::EaseOutInElastic:
            return combine(t, elasticOut, elasticIn);
        case Ease::EaseInBounce:
            return bounceIn(t);
        case Ease::EaseOutBounce:
            return bounceOut(t);
        case Ease::EaseInOutBounce:
            return combine(t, bounceIn, bounceOut);
        case Ease::EaseOutInBounce:
            return combine(t, bounceOut, bounceIn);
    }
    return t;
}

std::optional<Ease> easeFromName(std::string_view name) {
    for (auto& [e, n] : kNames)
        if (n == name) return e;
    return std::nullopt;
}

std::string_view easeName(Ease ease) {
    for (auto& [e, n] : kNames)
        if (e == ease) return n;
    return "linear";
}

}  // namespace engine::anim
