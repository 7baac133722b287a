// Easing curves for tweens: a function from linear progress 0..1 to eased progress (which may leave
// 0..1 for back and elastic curves). Named as the views name them ("easeInOutBack").
#pragma once

#include <optional>
#include <string_view>

namespace engine::anim {

enum class Ease {
    Linear,
    EaseIn,
    EaseOut,
    EaseInOut,
    EaseOutIn,  // cubic
    EaseInQuad,
    EaseOutQuad,
    EaseInOutQuad,
    EaseInSine,
    EaseOutSine,
    EaseInOutSine,
    EaseInBack,
    EaseOutBack,
    EaseInOutBack,
    EaseOutInBack,
    EaseInElastic,
    EaseOutElastic,
    EaseInOutElastic,
    EaseOutInElastic,
    EaseInBounce,
    EaseOutBounce,
    EaseInOutBounce,
    EaseOutInBounce,
};

float applyEase(Ease ease, float t);
// "linear", "easeOutBack", ...; nullopt for an unknown name.
std::optional<Ease> easeFromName(std::string_view name);
std::string_view easeName(Ease ease);

}  // namespace engine::anim
