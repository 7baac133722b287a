/*
 * Turns position, scale, rotation and pivot into matrices, and builds bounds, point conversion and
 * drawing on them. Transform changes go through geometryChanged(), which also tells the parent,
 * while alpha, tint and visibility go through markAreaChanged(), which tries to redraw only part
 * of the stage. render() multiplies matrix and alpha on the way down and hands them to the virtual
 * draw(), whose helpers end in drawCorners(). setStage() runs the stage hooks and signals and
 * registers frame listeners.
 */
#include "engine/display/DisplayObject.h"

#include <algorithm>
#include <cmath>

#include "engine/display/Container.h"
#include "engine/display/Stage.h"

namespace engine::display {

Point TouchEvent::locationIn(const DisplayObject& space) const {
    return space.globalToLocal(stagePos);
}

// The value is never read. This is the only strong reference, so the weak ones from lifetime()
// expire with the object.
DisplayObject::DisplayObject() : m_life(std::make_shared<const char>(0)) {}

// Neither onRemovedFromStage() nor its signal runs here, as the derived parts are already gone.
// Lifetimes have not expired yet at this point, because members are destroyed after this body.
DisplayObject::~DisplayObject() {
    if (m_stage) m_stage->objectLeaving(this);
}

// Neither alpha nor tint is a geometry change: only the pixels the object draws change (a fading
// caret redraws its own box, where that is certain).
void DisplayObject::setAlpha(float v) {
    // Clamped before the comparison, so setting 1.5 on an opaque object causes no redraw.
    v = std::clamp(v, 0.f, 1.f);
    if (v == m_alpha) return;
    m_alpha = v;
    markAreaChanged();
}

void DisplayObject::setTint(uint32_t rgb) {
    rgb &= 0xFFFFFF;
    if (rgb == m_tint) return;
    m_tint = rgb;
    markAreaChanged();
}

void DisplayObject::setVisible(bool v) {
    if (v == m_visible) return;
    m_visible = v;
    // Not a geometry change: scrollers measure hidden entries too, so hiding one moves nothing.
    markAreaChanged();
}

// The parent is told even when there is no stage, so it can keep its measurements right before it
// is shown.
void DisplayObject::geometryChanged() {
    markChanged();
    if (m_parent) m_parent->childGeometryChanged(this);
}

void DisplayObject::markChanged() const {
    if (m_stage) m_stage->setNeedsRender();
}

void DisplayObject::markAreaChanged() const {
    if (!m_stage) return;
    // A filter (a blur reaches past the bounds) anywhere above makes the area uncertain.
    bool certain = drawsWithinBounds();
    for (const DisplayObject* o = this; certain && o; o = o->m_parent)
        if (o->m_filter) certain = false;
    Rect r = certain ? boundsIn(nullptr) : Rect{};
    // Written as a negated test so that a NaN size also ends in a full redraw.
    if (!certain || !(r.width > 0 && r.height > 0)) {
        m_stage->setNeedsRender();
        return;
    }
    // Whole pixels around it, and one more for the edges that sampling spreads.
    float x0 = std::floor(r.x) - 1, y0 = std::floor(r.y) - 1;
    // For x = 10.3 and width 20.4 the right edge 30.7 becomes 32 and the left edge 9, so the area
    // is 23 wide.
    float x1 = std::ceil(r.x + r.width) + 1, y1 = std::ceil(r.y + r.height) + 1;
    m_stage->setAreaChanged(Rect{x0, y0, x1 - x0, y1 - y0});
}

// Measures the box in the parent's space, so rotation counts: a 10 by 10 object turned by 45
// degrees is about 14.1 wide.
float DisplayObject::width() const {
    return boundsIn(m_parent).width;
}
float DisplayObject::height() const {
    return boundsIn(m_parent).height;
}

// Scales by the ratio of wanted to current width: 50 wide at scale 2, set to 100, gives scale 4.
// The result is exact only without rotation. An object of zero width has no ratio and is left as
// it is.
void DisplayObject::setWidth(float w) {
    float current = width();
    if (current > 0) setScaleX(m_scaleX * w / current);
}

void DisplayObject::setHeight(float h) {
    float current = height();
    if (current > 0) setScaleY(m_scaleY * h / current);
}

void DisplayObject::setFilter(std::shared_ptr<Filter> filter) {
    // The old filter is shared and may live on elsewhere, so it must stop reporting to this
    // object.
    if (m_filter) m_filter->setChangeNotifier(nullptr);
    m_filter = std::move(filter);
    if (m_filter) {
        // The filter may also outlive this object, so the callback checks the lifetime before it
        // uses this.
        std::weak_ptr<const void> life = m_life;
        m_filter->setChangeNotifier([this, life] {
            if (!life.expired()) markChanged();
        });
    }
    markChanged();
}

DisplayObject* DisplayObject::root() {
    DisplayObject* o = this;
    while (o->m_parent) o = o->m_parent;
    return o;
}

// Applies pivot, scale, rotation and position in that order, so the pivot point lands exactly on
// (x, y). With pivot (5, 5), scale 2, no rotation and position (100, 50), tx is 90 and ty is 40,
// which maps (5, 5) to (100, 50).
Matrix DisplayObject::transformationMatrix() const {
    float cs = 1, sn = 0;
    if (m_rotation != 0) cs = std::cos(m_rotation), sn = std::sin(m_rotation);
    Matrix m{cs * m_scaleX, sn * m_scaleX, -sn * m_scaleY, cs * m_scaleY, 0, 0};
    m.tx = m_x - (m.a * m_pivotX + m.c * m_pivotY);
    m.ty = m_y - (m.b * m_pivotX + m.d * m_pivotY);
    return m;
}

Matrix DisplayObject::transformTo(const DisplayObject* target) const {
    if (target == this) return {};
    Matrix m = transformationMatrix();
    for (const Container* p = m_parent; p; p = p->parent()) {
        m = p->contentMatrix() * m;
        // Stops after the target's contentMatrix() but before its own transform, because the
        // result is wanted in the target's local space.
        if (p == target) return m;
        m = p->transformationMatrix() * m;
    }
    if (!target) return m;
    // The target is not an ancestor, so the way leads up to the root and back down: from an object
    // at x 30 to a sibling at x 10, the origin maps to 20.
    return target->transformTo(nullptr).inverted() * m;
}

Rect DisplayObject::boundsIn(const DisplayObject* targetSpace) const {
    return transformRect(transformTo(targetSpace), localBounds());
}

DisplayObject* DisplayObject::hitTest(Point local) {
    if (!m_visible || !m_touchable) return nullptr;
    return rectContains(localBounds(), local) ? this : nullptr;
}

core::Signal<TouchEvent&>& DisplayObject::touched() {
    if (!m_touched) m_touched = std::make_unique<core::Signal<TouchEvent&>>();
    return *m_touched;
}

core::Signal<>& DisplayObject::addedToStage() {
    if (!m_addedToStage) m_addedToStage = std::make_unique<core::Signal<>>();
    return *m_addedToStage;
}

core::Signal<>& DisplayObject::removedFromStage() {
    if (!m_removedFromStage) m_removedFromStage = std::make_unique<core::Signal<>>();
    return *m_removedFromStage;
}

core::Signal<double>& DisplayObject::enterFrame() {
    if (!m_enterFrame) {
        m_enterFrame = std::make_unique<core::Signal<double>>();
        // Covers a first use while on stage; for an object not yet on one, setStage() registers it
        // on arrival.
        if (m_stage) m_stage->registerFrameListener(this);
    }
    return *m_enterFrame;
}

void DisplayObject::setStage(Stage* stage) {
    if (stage == m_stage) return;
    if (m_stage) {
        // m_stage is still set while the hook and the signal run, so handlers can reach the stage
        // being left.
        onRemovedFromStage();
        if (m_removedFromStage) m_removedFromStage->emit();
        m_stage->objectLeaving(this);
        m_stage->setNeedsRender();
    }
    m_stage = stage;
    if (m_stage) {
        if (m_enterFrame) m_stage->registerFrameListener(this);
        m_stage->setNeedsRender();
        onAddedToStage();
        if (m_addedToStage) m_addedToStage->emit();
    }
}

// The state is taken by value and a new one is built, so siblings are not affected by this
// object's matrix or alpha.
void DisplayObject::render(RenderState parentState) const {
    if (!m_visible || m_alpha <= 0.f) return;
    RenderState state{parentState.renderer, parentState.matrix * transformationMatrix(),
                      parentState.alpha * m_alpha};
    if (m_filter && !m_filter->isIdentity()) {
        Rect area = transformRect(state.matrix, localBounds());
        if (m_filter->kind() == Filter::Kind::Blur) {
            // The radius is added after the transformation, so the object's scale does not change
            // it: radius 4 turns {20, 20, 100, 50} into {16, 16, 108, 58}.
            float r = static_cast<const BlurFilter&>(*m_filter).radius();
            area = {area.x - r, area.y - r, area.width + 2 * r, area.height + 2 * r};
        }
        // Returns before beginLayer(), which keeps begin and end paired.
        if (area.width <= 0 || area.height <= 0) return;
        state.renderer.beginLayer(area, *m_filter);
        draw(state);
        state.renderer.endLayer(*m_filter);
    } else {
        draw(state);
    }
}

void DisplayObject::drawRect(const RenderState& state, const Rect& r, const Texture* texture, const Rect& uv,
                             uint32_t rgb, float alphaFactor) const {
    Point corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}};
    drawCorners(state, corners, texture, uv, rgb, alphaFactor);
}

void DisplayObject::drawCorners(const RenderState& state, const Point corners[4], const Texture* texture,
                                const Rect& uv, uint32_t rgb, float alphaFactor) const {
    QuadCommand q;
    q.texture = texture;
    q.source = this;
    const Matrix& m = state.matrix;
    // Same corner order as the points: top-left, top-right, bottom-left, bottom-right. Changing
    // one order without the other would twist the texture.
    const float us[4] = {uv.x, uv.x + uv.width, uv.x, uv.x + uv.width};
    const float vs[4] = {uv.y, uv.y, uv.y + uv.height, uv.y + uv.height};
    for (int i = 0; i < 4; ++i) {
        Point p = m.apply(corners[i]);
        q.v[i] = {p.x, p.y, us[i], vs[i]};
    }
    // Each byte is scaled to 0..1: 0xFF8000 gives 1, about 0.502 and 0. Alpha stays separate and
    // is not multiplied into the colour here.
    q.r = ((rgb >> 16) & 0xFF) / 255.f;
    q.g = ((rgb >> 8) & 0xFF) / 255.f;
    q.b = (rgb & 0xFF) / 255.f;
    q.a = state.alpha * alphaFactor;
    state.renderer.drawQuad(q);
}

}  // namespace engine::display
