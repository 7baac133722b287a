// Skeletal animation data: armatures of bones with parents, slots that show an atlas sub-texture on a
// bone, and keyframed animations of rotation, translation, scale and alpha. The evaluator is pure: for
// an armature, an animation and a time it gives what to draw, in draw order, as texture name, 2D affine
// transform (texture pixels to armature space) and alpha. The format is described in docs/SKELETON.md.
// Whoever draws (a display object wrapping this) owns the textures; this data holds names only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::skeleton {

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty); the y axis points down, positive angles turn clockwise
// on screen.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine make(double x, double y, double rotationDeg, double scaleX, double scaleY);
    // this ∘ other: other is applied first.
    Affine operator*(const Affine& o) const;
    void apply(double x, double y, double& outX, double& outY) const {
        outX = a * x + c * y + tx;
        outY = b * x + d * y + ty;
    }
};

enum class Ease { Linear, InOut, Step };

struct Key {
    double time = 0;
    double x = 0;  // rotation (degrees), translation x, scale x or alpha
    double y = 0;  // translation y or scale y
    Ease ease = Ease::Linear;  // how the value moves from this key to the next
};

struct BoneTimeline {
    std::vector<Key> rotate, translate, scale;
};

struct Animation {
    std::string name;
    double duration = 0;  // seconds
    bool loop = true;
    std::map<std::string, BoneTimeline> bones;
    std::map<std::string, std::vector<Key>> slotAlpha;
};

struct Bone {
    std::string name;
    int parent = -1;  // index into the armature's bones; parents come before their children
    double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct Slot {
    std::string name;
    int bone = 0;
    std::string texture;
    // Placement of the texture's top-left corner in bone space.
    double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    double alpha = 1;
};

struct Armature {
    std::string name;
    std::vector<Bone> bones;
    std::vector<Slot> slots;  // in draw order, back to front
    std::vector<Animation> animations;
    const Animation* animation(const std::string& name) const;
};

struct DrawItem {
    std::string slot;
    std::string texture;
    Affine transform;
    double alpha = 1;
};

class SkeletonData {
public:
    // Reads a skeleton document. Nothing, with error set to what is wrong and where, for bad input.
    static std::optional<SkeletonData> parse(const nlohmann::json& doc, std::string* error = nullptr);

    const std::vector<Armature>& armatures() const { return m_armatures; }
    const Armature* armature(const std::string& name) const;

    // The pose at timeSeconds into the animation (wrapped when it loops, held at its end otherwise).
    // An unknown animation name gives the setup pose; an unknown armature gives nothing.
    std::vector<DrawItem> evaluate(const std::string& armature, const std::string& animation,
                                   double timeSeconds) const;
    static std::vector<DrawItem> evaluate(const Armature& armature, const Animation* animation,
                                          double timeSeconds);

private:
    std::vector<Armature> m_armatures;
};

}  // namespace engine::skeleton
