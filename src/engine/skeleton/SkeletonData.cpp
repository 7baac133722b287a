// Parsing and evaluation of skeleton documents. Timelines hold keys sorted by time; between two keys a
// value moves linearly, with a smooth start and stop (InOut), or holds until the next key (Step).
// Animated rotation and translation add to the setup pose, animated scale and alpha multiply it.
#include "engine/skeleton/SkeletonData.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::skeleton {

using nlohmann::json;

// Turns a JSON skeleton document into armatures, and works out the transform and opacity of an
// armature's slots at a given time. On the way in, control runs from parse through parseArmature
// to keys, num and str; a failure at any depth is thrown and caught in parse, so a caller gets a
// whole document or nothing. Evaluation brings the time into the animation's range, builds bone
// transforms from parent to child, then hangs the slots on them. It repeats none of the parser's
// checks and relies on valid bone indices, parents stored first and keys sorted by time.
Affine Affine::make(double x, double y, double rotationDeg, double scaleX, double scaleY) {
    double r = rotationDeg * std::numbers::pi / 180.0;
    double cs = std::cos(r), sn = std::sin(r);
    // Scale acts first, then rotation, then translation. With 90 degrees and scaleX 2, the point
    // (1, 0) lands at about (0, 2) before x and y are added.
    return Affine{cs * scaleX, sn * scaleX, -sn * scaleY, cs * scaleY, x, y};
}

Affine Affine::operator*(const Affine& o) const {
    // The other transform's offset passes through this one's rotation and scale. A parent at (10,
    // 0) turned 90 degrees puts a child offset of (5, 0) at (10, 5).
    return Affine{a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
                  b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

// The first match wins, as parsing accepts repeated animation names. The pointer refers into the
// animations vector and is valid only while that vector stays unchanged.
const Animation* Armature::animation(const std::string& wanted) const {
    for (auto& a : animations)
        if (a.name == wanted) return &a;
    return nullptr;
}

namespace {

struct ParseError {
    std::string what;
};

// Only an absent key gives the fallback; a key that is present with another type, even null, is an
// error.
double num(const json& j, const char* key, double fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) throw ParseError{std::string("\"") + key + "\" must be a number"};
    return it->get<double>();
}

// Unlike num, an optional text of the wrong type counts as absent and comes back empty. Required
// text must be a string, but may be empty.
std::string str(const json& j, const char* key, bool required) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) {
        if (required) throw ParseError{std::string("missing text \"") + key + "\""};
        return {};
    }
    return it->get<std::string>();
}

// A null yKey marks a timeline with a single value, whose y stays 0. The fallbacks are the neutral
// values, 0 for what is added and 1 for what is multiplied, so a key without a value leaves the
// setup pose as it is.
std::vector<Key> keys(const json& list, const std::string& where, const char* xKey, const char* yKey,
                      double fallbackX, double fallbackY) {
    if (!list.is_array()) throw ParseError{where + ": keys must be a list"};
    std::vector<Key> out;
    for (auto& k : list) {
        if (!k.is_object()) throw ParseError{where + ": a key must be an object"};
        Key key;
        key.time = num(k, "time", 0);
        key.x = num(k, xKey, fallbackX);
        if (yKey) key.y = num(k, yKey, fallbackY);
        std::string ease = str(k, "ease", false);
        if (ease.empty() || ease == "linear") key.ease = Ease::Linear;
        else if (ease == "inOut") key.ease = Ease::InOut;
        else if (ease == "step") key.ease = Ease::Step;
        else throw ParseError{where + ": unknown ease \"" + ease + "\""};
        out.push_back(key);
    }
    // The sort is stable so that keys with equal times keep their document order, which decides
    // the value sample jumps to.
    std::stable_sort(out.begin(), out.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    return out;
}

// Value of a timeline at time t; false when the timeline is empty.
bool sample(const std::vector<Key>& tl, double t, double& x, double& y) {
    if (tl.empty()) return false;
    if (t <= tl.front().time) {
        x = tl.front().x, y = tl.front().y;
        return true;
    }
    // Finds the first key later than t. With keys at 0, 1, 1 and 2, t = 1 passes over both keys at
    // 1 and starts from the second, so equal times make a jump.
    for (size_t i = 0; i + 1 < tl.size(); ++i) {
        const Key& a = tl[i];
        const Key& b = tl[i + 1];
        if (t < b.time) {
            double span = b.time - a.time;
            double f = span > 0 ? (t - a.time) / span : 1;
            // The easing belongs to the earlier key. Step keeps that key's value; for InOut a
            // fraction of 0.25 becomes 0.0625 * 2.5 = 0.15625.
            if (a.ease == Ease::Step) f = 0;
            else if (a.ease == Ease::InOut) f = f * f * (3 - 2 * f);
            x = a.x + (b.x - a.x) * f;
            y = a.y + (b.y - a.y) * f;
            return true;
        }
    }
    x = tl.back().x, y = tl.back().y;
    return true;
}

Armature parseArmature(const json& j) {
    Armature arm;
    arm.name = str(j, "name", true);
    std::string where = "armature \"" + arm.name + "\"";
    std::map<std::string, int> boneIndex;
    for (auto& b : j.value("bones", json::array())) {
        Bone bone;
        bone.name = str(b, "name", true);
        std::string parent = str(b, "parent", false);
        // The index holds only bones already read, so a parent's index is smaller than its child's
        // and neither cycles nor self-parenting can occur.
        if (!parent.empty()) {
            auto it = boneIndex.find(parent);
            if (it == boneIndex.end())
                throw ParseError{where + ": bone \"" + bone.name + "\" names parent \"" + parent +
                                 "\" that is not listed before it"};
            bone.parent = it->second;
        }
        bone.x = num(b, "x", 0), bone.y = num(b, "y", 0), bone.rotation = num(b, "rotation", 0);
        bone.scaleX = num(b, "scaleX", 1), bone.scaleY = num(b, "scaleY", 1);
        // The index is taken before the bone is appended, so it equals the position the bone is
        // about to get.
        if (!boneIndex.emplace(bone.name, static_cast<int>(arm.bones.size())).second)
            throw ParseError{where + ": bone \"" + bone.name + "\" is listed twice"};
        arm.bones.push_back(bone);
    }
    if (arm.bones.empty()) throw ParseError{where + ": no bones"};
    std::map<std::string, int> slotIndex;
    for (auto& s : j.value("slots", json::array())) {
        Slot slot;
        slot.name = str(s, "name", true);
        std::string bone = str(s, "bone", true);
        auto it = boneIndex.find(bone);
        if (it == boneIndex.end()) throw ParseError{where + ": slot \"" + slot.name + "\" names unknown bone \"" + bone + "\""};
        slot.bone = it->second;
        slot.texture = str(s, "texture", true);
        slot.x = num(s, "x", 0), slot.y = num(s, "y", 0), slot.rotation = num(s, "rotation", 0);
        slot.scaleX = num(s, "scaleX", 1), slot.scaleY = num(s, "scaleY", 1);
        slot.alpha = num(s, "alpha", 1);
        // Repeated slot names are accepted; the map serves only to check names, and an alpha
        // timeline acts on every slot of that name.
        slotIndex.emplace(slot.name, static_cast<int>(arm.slots.size()));
        arm.slots.push_back(slot);
    }
    for (auto& a : j.value("animations", json::array())) {
        Animation anim;
        anim.name = str(a, "name", true);
        std::string aw = where + ", animation \"" + anim.name + "\"";
        anim.duration = num(a, "duration", 0);
        if (anim.duration < 0) throw ParseError{aw + ": negative duration"};
        anim.loop = a.value("loop", true);
        // Held in a named object because items() only refers to it; a temporary could be gone
        // before the loop runs.
        const json boneTimelines = a.value("bones", json::object());
        for (auto& [boneName, tl] : boneTimelines.items()) {
            if (!boneIndex.count(boneName)) throw ParseError{aw + ": unknown bone \"" + boneName + "\""};
            BoneTimeline bt;
            std::string bw = aw + ", bone \"" + boneName + "\"";
            if (tl.contains("rotate")) bt.rotate = keys(tl.at("rotate"), bw, "angle", nullptr, 0, 0);
            if (tl.contains("translate")) bt.translate = keys(tl.at("translate"), bw, "x", "y", 0, 0);
            if (tl.contains("scale")) bt.scale = keys(tl.at("scale"), bw, "x", "y", 1, 1);
            anim.bones[boneName] = std::move(bt);
        }
        const json slotTimelines = a.value("slots", json::object());
        for (auto& [slotName, tl] : slotTimelines.items()) {
            if (!slotIndex.count(slotName)) throw ParseError{aw + ": unknown slot \"" + slotName + "\""};
            if (tl.contains("alpha")) anim.slotAlpha[slotName] = keys(tl.at("alpha"), aw, "value", nullptr, 1, 0);
        }
        arm.animations.push_back(std::move(anim));
    }
    return arm;
}

}  // namespace

std::optional<SkeletonData> SkeletonData::parse(const json& doc, std::string* error) {
    try {
        if (!doc.is_object()) throw ParseError{"the document is not an object"};
        auto it = doc.find("armatures");
        if (it == doc.end() || !it->is_array() || it->empty()) throw ParseError{"no \"armatures\" list"};
        SkeletonData data;
        for (auto& a : *it) {
            if (!a.is_object()) throw ParseError{"an armature must be an object"};
            data.m_armatures.push_back(parseArmature(a));
        }
        return data;
    } catch (const ParseError& e) {
        if (error) *error = e.what;
    } catch (const json::exception& e) {
        if (error) *error = e.what();
    }
    return std::nullopt;
}

const Armature* SkeletonData::armature(const std::string& name) const {
    for (auto& a : m_armatures)
        if (a.name == name) return &a;
    return nullptr;
}

std::vector<DrawItem> SkeletonData::evaluate(const std::string& armature, const std::string& animation,
                                             double timeSeconds) const {
    const Armature* arm = this->armature(armature);
    if (!arm) return {};
    return evaluate(*arm, arm->animation(animation), timeSeconds);
}

std::vector<DrawItem> SkeletonData::evaluate(const Armature& arm, const Animation* anim, double t) {
    if (anim) {
        // Handled before the wrap, since fmod by zero gives NaN.
        if (anim->duration <= 0) t = 0;
        else if (anim->loop) {
            // fmod keeps the sign of t: with duration 2, -0.5 becomes 1.5. A time of exactly 2
            // wraps to 0.
            t = std::fmod(t, anim->duration);
            if (t < 0) t += anim->duration;
        } else t = std::clamp(t, 0.0, anim->duration);
    }
    std::vector<Affine> world(arm.bones.size());
    for (size_t i = 0; i < arm.bones.size(); ++i) {
        const Bone& b = arm.bones[i];
        double x = b.x, y = b.y, rot = b.rotation, sx = b.scaleX, sy = b.scaleY;
        if (anim) {
            if (auto it = anim->bones.find(b.name); it != anim->bones.end()) {
                double vx, vy;
                // vx and vy are set only when sample returns true, so an empty timeline must leave
                // the pose untouched.
                if (sample(it->second.rotate, t, vx, vy)) rot += vx;
                if (sample(it->second.translate, t, vx, vy)) x += vx, y += vy;
                if (sample(it->second.scale, t, vx, vy)) sx *= vx, sy *= vy;
            }
        }
        Affine local = Affine::make(x, y, rot, sx, sy);
        // The parent's entry is already final because parents precede children; an armature built
        // without parse must keep that order too.
        world[i] = b.parent >= 0 ? world[b.parent] * local : local;
    }
    std::vector<DrawItem> out;
    out.reserve(arm.slots.size());
    for (const Slot& s : arm.slots) {
        double alpha = s.alpha;
        if (anim) {
            if (auto it = anim->slotAlpha.find(s.name); it != anim->slotAlpha.end()) {
                double v, unused;
                if (sample(it->second, t, v, unused)) alpha *= v;
            }
        }
        Affine placement = Affine::make(s.x, s.y, s.rotation, s.scaleX, s.scaleY);
        // Clamped after multiplying, so a slot alpha of 0.8 with a key of 1.5 gives 1, not 1.2.
        out.push_back(DrawItem{s.name, s.texture, world[s.bone] * placement, std::clamp(alpha, 0.0, 1.0)});
    }
    return out;
}

}  // namespace engine::skeleton
