/*
 * Carries bounds, hit tests, drawing and stage changes through the subtree, and keeps the children
 * in the order they are drawn. Geometry passes through contentMatrix() and then each child's own
 * transform, forwards for measuring and drawing and inverted for hit testing. Drawing walks from
 * the first child to the last and hit testing from the last to the first, so what is seen on top
 * is touched first. Removal and setStage() run handlers that may alter the tree, so they check
 * lifetimes and look up the child's place or parent again afterwards.
 */
#include "engine/display/Container.h"

#include <stdexcept>

#include "engine/display/Stage.h"

namespace engine::display {

namespace {
// The children as they are now, with lifetimes, so handlers that change the tree cannot invalidate
// the walk.
std::vector<std::pair<DisplayObject*, std::weak_ptr<const void>>> snapshot(
    const std::vector<std::unique_ptr<DisplayObject>>& children) {
    std::vector<std::pair<DisplayObject*, std::weak_ptr<const void>>> s;
    s.reserve(children.size());
    // The weak_ptr does not keep a child alive. It only tells whether the raw pointer may still be
    // used, so it must be tested before the pointer is.
    for (auto& c : children) s.emplace_back(c.get(), c->lifetime());
    return s;
}
}  // namespace

Container::~Container() {
    // Children go first, newest last-in first-out, while this container is still whole.
    while (!m_children.empty()) {
        // The child leaves the list before it is destroyed at the end of the round, so its
        // destructor finds neither itself in m_children nor a parent.
        auto child = std::move(m_children.back());
        m_children.pop_back();
        child->setParent(nullptr);
    }
}

DisplayObject* Container::addChildAt(std::unique_ptr<DisplayObject> child, size_t index) {
    if (!child) throw std::invalid_argument("Container::addChildAt: null child");
    if (child->parent()) throw std::logic_error("Container::addChildAt: the object already has a parent");
    if (child.get() == this) throw std::logic_error("Container::addChildAt: a container cannot hold itself");
    DisplayObject* raw = child.get();
    // An index past the end appends: with 3 children, 10 becomes 3.
    index = std::min(index, m_children.size());
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    raw->setParent(this);
    childGeometryChanged(raw);
    markChanged();
    // Comes last, because handlers run from here must find the child in the list with its parent
    // set.
    if (stage()) raw->setStage(stage());
    return raw;
}

std::unique_ptr<DisplayObject> Container::removeChild(DisplayObject* child) {
    int i = childIndex(child);
    if (i < 0) return nullptr;
    return removeChildAt(static_cast<size_t>(i));
}

std::unique_ptr<DisplayObject> Container::removeChildAt(size_t index) {
    if (index >= m_children.size()) return nullptr;
    DisplayObject* raw = m_children[index].get();
    // Taken before any handler runs, since raw may be dangling afterwards.
    auto life = raw->lifetime();
    // Leaving-stage handlers run while the child is still in place; they may change the tree.
    raw->setStage(nullptr);
    if (life.expired()) return nullptr;
    // Handlers may have shifted the list: if the child at 2 is leaving and a handler removes the
    // one at 0, it now sits at 1.
    int now = childIndex(raw);
    if (now < 0) return nullptr;  // a handler took it out already
    auto owned = std::move(m_children[static_cast<size_t>(now)]);
    m_children.erase(m_children.begin() + now);
    owned->setParent(nullptr);
    childGeometryChanged(owned.get());
    markChanged();
    return owned;
}

// The size is read afresh each round, so children that handlers remove are accounted for. Each
// returned pointer is dropped, which destroys the child.
void Container::removeChildren() {
    while (!m_children.empty()) removeChildAt(m_children.size() - 1);
}

DisplayObject* Container::childAt(size_t index) const {
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

int Container::childIndex(const DisplayObject* child) const {
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child) return static_cast<int>(i);
    return -1;
}

// The index counts in the list without the moved child: moving A to 2 in A B C D gives B C A D.
// The child keeps its parent and stage, so no stage handlers run.
void Container::setChildIndex(DisplayObject* child, size_t index) {
    int from = childIndex(child);
    if (from < 0) return;
    auto owned = std::move(m_children[static_cast<size_t>(from)]);
    m_children.erase(m_children.begin() + from);
    index = std::min(index, m_children.size());
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
    markChanged();
}

// Climbs from the object, so the cost is its depth, not the size of the subtree. A container
// contains itself; null gives false.
bool Container::contains(const DisplayObject* object) const {
    for (const DisplayObject* o = object; o; o = o->parent())
        if (o == this) return true;
    return false;
}

// With duplicate names the first match wins, and the whole subtree of an earlier child is searched
// before a later sibling.
DisplayObject* Container::findByName(const std::string& n) {
    if (name() == n) return this;
    for (auto& c : m_children) {
        if (c->name() == n) return c.get();
        if (auto* sub = dynamic_cast<Container*>(c.get()))
            if (auto* found = sub->findByName(n)) return found;
    }
    return nullptr;
}

DisplayObject* Container::childByName(const std::string& n) const {
    for (auto& c : m_children)
        if (c->name() == n) return c.get();
    return nullptr;
}

void Container::setClipRect(std::optional<Rect> clip) {
    m_clip = clip;
    markChanged();
}

Rect Container::localBounds() const {
    // The clip alone decides the box, even when the children are smaller or absent.
    if (m_clip) return *m_clip;
    Matrix content = contentMatrix();
    Rect r{};
    for (auto& c : m_children) {
        if (!c->visible()) continue;
        r = rectUnion(r, transformRect(content * c->transformationMatrix(), c->localBounds()));
    }
    return r;
}

// A 10 by 10 child turned by -45 degrees inside a container turned by 45 measures 10 wide here;
// boxing it in local space first would give about 14.1, and then 20. This holds for one level
// only, as each child contributes its own localBounds().
Rect Container::boundsIn(const DisplayObject* targetSpace) const {
    if (m_clip || m_children.empty()) return DisplayObject::boundsIn(targetSpace);
    // Transform each child's box separately: a rotated container's box stays tight.
    Matrix toTarget = transformTo(targetSpace) * contentMatrix();
    Rect r{};
    for (auto& c : m_children) {
        if (!c->visible()) continue;
        r = rectUnion(r, transformRect(toTarget * c->transformationMatrix(), c->localBounds()));
    }
    // With nothing to measure, the result still tells where the container's origin lies, as an
    // empty box at that point.
    if (r.width == 0 && r.height == 0) {
        Point p = transformTo(targetSpace).apply({0, 0});
        return {p.x, p.y, 0, 0};
    }
    return r;
}

// Gives a hit found among the children and not the container itself, so a touch in a gap between
// children falls through to whatever lies beneath.
DisplayObject* Container::hitTest(Point local) {
    if (!visible() || !touchable()) return nullptr;
    if (m_clip && !rectContains(*m_clip, local)) return nullptr;
    Matrix toContent = contentMatrix().inverted();
    Point contentPt = toContent.apply(local);
    // The test comes before the decrement, so three children are visited as 2, 1, 0 and the
    // unsigned index never wraps inside the body.
    for (size_t i = m_children.size(); i-- > 0;) {
        DisplayObject* c = m_children[i].get();
        if (!c->visible() || !c->touchable()) continue;
        Point childPt = c->transformationMatrix().inverted().apply(contentPt);
        if (DisplayObject* hit = c->hitTest(childPt)) return hit;
    }
    return nullptr;
}

void Container::draw(const RenderState& state) const {
    if (m_children.empty()) return;
    // The renderer gets the axis-aligned box around the transformed clip, so under rotation more
    // is drawn than hitTest() accepts, which tests the clip in local space.
    if (m_clip) state.renderer.pushClip(transformRect(state.matrix, *m_clip));
    // state.alpha already includes this container's alpha; each child multiplies in its own in
    // render(), so 0.5 within 0.5 draws at 0.25.
    RenderState childState{state.renderer, state.matrix * contentMatrix(), state.alpha};
    for (auto& c : m_children) c->render(childState);
    if (m_clip) state.renderer.popClip();
}

// Entering goes from parent to children and leaving from children to parent, so a child's handlers
// find this container on the stage in both cases. A direct change between two stages takes the
// first branch.
void Container::setStage(Stage* s) {
    if (s == stage()) return;
    if (s) {
        DisplayObject::setStage(s);
        // Passes stage() rather than s, as handlers run by the call above may have moved this
        // container meanwhile. The parent test skips children that were moved elsewhere.
        for (auto& [child, life] : snapshot(m_children))
            if (!life.expired() && child->parent() == this) child->setStage(stage());
    } else {
        for (auto& [child, life] : snapshot(m_children))
            if (!life.expired() && child->parent() == this) child->setStage(nullptr);
        DisplayObject::setStage(nullptr);
    }
}

}  // namespace engine::display
