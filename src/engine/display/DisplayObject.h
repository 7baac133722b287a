// The base of everything on screen. A display object has a transform (position, scale, pivot,
// rotation), alpha, tint, visibility and touchability, and a name by which views and the automation
// driver find it. Its parent (a Container) owns it; the object knows the parent by a raw pointer and
// its Stage while it is on one. Every change marks the stage for redrawing, which is what lets the
// frame loop skip unchanged frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Signal.h"
#include "engine/display/Filter.h"
#include "engine/display/Geometry.h"
#include "engine/display/Input.h"
#include "engine/display/Renderer.h"

namespace engine::display {

class Container;
class Stage;

// State handed down while the tree renders: the transform to stage pixels and the accumulated alpha.
struct RenderState {
    Renderer& renderer;
    Matrix matrix;
    float alpha = 1;
};

class DisplayObject {
  public:
    DisplayObject();
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    float x() const { return m_x; }
    float y() const { return m_y; }
    void setX(float v) { setField(m_x, v); }
    void setY(float v) { setField(m_y, v); }
    void setPosition(float px, float py) { setX(px), setY(py); }
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    void setScaleX(float v) { setField(m_scaleX, v); }
    void setScaleY(float v) { setField(m_scaleY, v); }
    void setScale(float v) { setScaleX(v), setScaleY(v); }
    float pivotX() const { return m_pivotX; }
    float pivotY() const { return m_pivotY; }
    void setPivotX(float v) { setField(m_pivotX, v); }
    void setPivotY(float v) { setField(m_pivotY, v); }
    // Radians, clockwise on screen (y points down).
    float rotation() const { return m_rotation; }
    void setRotation(float v) { setField(m_rotation, v); }
    float alpha() const { return m_alpha; }
    void setAlpha(float v);
    // 0xRRGGBB multiplied into this object's own pixels (not inherited by children).
    uint32_t tint() const { return m_tint; }
    void setTint(uint32_t rgb);
    bool visible() const { return m_visible; }
    void setVisible(bool v);
    // An untouchable object (and its whole subtree) is ignored by hit testing.
    bool touchable() const { return m_touchable; }
    void setTouchable(bool v) { m_touchable = v; }
    const std::string& name() const { return m_name; }
    void setName(std::string n) { m_name = std::move(n); }

    // Size of the bounds in the parent's space. Setting it changes the scale (Quad and NineSlice
    // override this to change their own size instead).
    virtual float width() const;
    virtual float height() const;
    virtual void setWidth(float w);
    virtual void setHeight(float h);

    void setFilter(std::shared_ptr<Filter> filter);
    const std::shared_ptr<Filter>& filter() const { return m_filter; }

    Container* parent() const { return m_parent; }
    Stage* stage() const { return m_stage; }
    // The topmost ancestor (the stage when on one).
    DisplayObject* root();

    // Local space to the parent's space.
    Matrix transformationMatrix() const;
    // Local space to the space of targetSpace (an ancestor, a sibling, anything in the same tree);
    // nullptr means the root's space (stage pixels when on stage).
    Matrix transformTo(const DisplayObject* targetSpace) const;
    Point localToGlobal(Point local) const { return transformTo(nullptr).apply(local); }
    Point globalToLocal(Point global) const { return transformTo(nullptr).inverted().apply(global); }

    // The box around this object (and its children) in its own space, before its transformation.
    virtual Rect localBounds() const { return {}; }
    // The axis-aligned box in targetSpace (nullptr: the root's space).
    virtual Rect boundsIn(const DisplayObject* targetSpace) const;

    // The deepest visible, touchable object under a point given in this object's space, or null.
    virtual DisplayObject* hitTest(Point local);

    // Events. Touches bubble from the hit object up through its parents to the stage.
    // Signals are made on first use: most objects never get a listener.
    core::Signal<TouchEvent&>& touched();
    // Whether anything listens to this object's touches (a control, as opposed to a decoration).
    bool hasTouchListeners() const { return m_touched && !m_touched->empty(); }
    // Emitted once per frame while on stage, with the milliseconds since the previous frame.
    core::Signal<double>& enterFrame();
    core::Signal<>& addedToStage();
    core::Signal<>& removedFromStage();

    // Draws this object and its subtree (skipped when invisible or transparent).
    void render(RenderState parentState) const;

    // Becomes expired when the object is destroyed; lets deferred work (tweens, captured touches,
    // dispatch snapshots) skip objects that went away meanwhile.
    std::weak_ptr<const void> lifetime() const { return m_life; }

    // Tells the stage that the next frame has to be drawn.
    void markChanged() const;
    // Tells the stage that only the pixels within this object's bounds changed (its visibility,
    // alpha or tint), where that is certain: for objects that draw inside their bounds and under no
    // filter; otherwise the whole stage is drawn again.
    void markAreaChanged() const;
    // True for objects whose drawing never leaves their localBounds() (and have no children), so
    // that showing or hiding them changes no pixel outside their stage bounds.
    virtual bool drawsWithinBounds() const { return false; }

    // Text controls take keyboard input when the stage gives them the focus.
    virtual void handleText(const std::string& utf8) {}
    virtual void handleKey(Key key) {}
    virtual void focusChanged(bool focused) {}
    // The mouse wheel over this object moved by deltaY pixels (positive: content moves up, as when
    // scrolling down). Returns true when the object used it; otherwise it goes to the parent.
    virtual bool handleWheel(float deltaY) { return false; }

  protected:
    // Draws this object's own pixels (children are drawn by Container).
    virtual void draw(const RenderState& state) const {}
    // Called after the object (or an ancestor) was put on a stage, and before it leaves it.
    virtual void onAddedToStage() {}
    virtual void onRemovedFromStage() {}

    // Helper for subclasses: pushes one textured or solid quad of the given local rectangle.
    void drawRect(const RenderState& state, const Rect& local, const Texture* texture, const Rect& uv,
                  uint32_t rgb, float alphaFactor = 1.f) const;
    // The same for any four local corners (top-left, top-right, bottom-left, bottom-right).
    void drawCorners(const RenderState& state, const Point corners[4], const Texture* texture, const Rect& uv,
                     uint32_t rgb, float alphaFactor = 1.f) const;

    template <typename T>
    void setField(T& field, T value) {
        if (field == value) return;
        field = value;
        geometryChanged();
    }
    void geometryChanged();

  private:
    friend class Container;
    friend class Stage;
    void emitTouch(TouchEvent& event) {
        if (m_touched) m_touched->emit(event);
    }
    void setParent(Container* parent) { m_parent = parent; }
    virtual void setStage(Stage* stage);

    float m_x = 0, m_y = 0, m_scaleX = 1, m_scaleY = 1, m_pivotX = 0, m_pivotY = 0, m_rotation = 0;
    float m_alpha = 1;
    uint32_t m_tint = 0xFFFFFF;
    bool m_visible = true;
    bool m_touchable = true;
    std::string m_name;
    std::shared_ptr<Filter> m_filter;
    Container* m_parent = nullptr;
    Stage* m_stage = nullptr;
    std::shared_ptr<const char> m_life;
    std::unique_ptr<core::Signal<TouchEvent&>> m_touched;
    std::unique_ptr<core::Signal<double>> m_enterFrame;
    std::unique_ptr<core::Signal<>> m_addedToStage;
    std::unique_ptr<core::Signal<>> m_removedFromStage;
};

}  // namespace engine::display
