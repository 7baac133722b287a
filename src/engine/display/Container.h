// A display object with children. The container owns its children (unique_ptr) and draws them in
// order, the last on top. Adding and removing is safe at any time, also from a touch or frame handler
// of the very child being removed: dispatch works on snapshots guarded by lifetimes. A container may
// clip its children to a rectangle of its own space.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/display/DisplayObject.h"

namespace engine::display {

class Container : public DisplayObject {
  public:
    Container() = default;
    ~Container() override;

    // Takes ownership and returns the child for further set-up. A child that has a parent must be
    // removed from it first (removeChild hands it back).
    template <typename T>
    T* addChild(std::unique_ptr<T> child) {
        T* raw = child.get();
        addChildAt(std::unique_ptr<DisplayObject>(std::move(child)), m_children.size());
        return raw;
    }
    DisplayObject* addChildAt(std::unique_ptr<DisplayObject> child, size_t index);
    // Creates a child in place: addNew<Image>(texture).
    template <typename T, typename... Args>
    T* addNew(Args&&... args) {
        return addChild(std::make_unique<T>(std::forward<Args>(args)...));
    }

    // Gives the child back to the caller (null when it is not a child). Dropping the result destroys it.
    std::unique_ptr<DisplayObject> removeChild(DisplayObject* child);
    std::unique_ptr<DisplayObject> removeChildAt(size_t index);
    void removeChildren();

    size_t numChildren() const { return m_children.size(); }
    DisplayObject* childAt(size_t index) const;
    // -1 when not a child.
    int childIndex(const DisplayObject* child) const;
    void setChildIndex(DisplayObject* child, size_t index);
    bool contains(const DisplayObject* object) const;
    // Depth-first search of the subtree for an object of that name (this container included).
    DisplayObject* findByName(const std::string& name);
    DisplayObject* childByName(const std::string& name) const;

    void setClipRect(std::optional<Rect> clip);
    const std::optional<Rect>& clipRect() const { return m_clip; }

    Rect localBounds() const override;
    Rect boundsIn(const DisplayObject* targetSpace) const override;
    DisplayObject* hitTest(Point local) override;

    // The transformation between this container's space and its children's: identity, except for a
    // scroller, which shifts its content by the scroll position.
    virtual Matrix contentMatrix() const { return {}; }

  protected:
    void draw(const RenderState& state) const override;
    // A child's own position, scale or size changed (a scroller re-measures its content).
    virtual void childGeometryChanged(DisplayObject* child) {}
    void setStage(Stage* stage) override;

  private:
    friend class DisplayObject;

    std::vector<std::unique_ptr<DisplayObject>> m_children;
    std::optional<Rect> m_clip;
};

}  // namespace engine::display
