/*
 * Turns raw input into events on display objects and decides how much of the screen the next frame
 * redraws. A touch is hit-tested once when it begins; its target is then kept by touch id and
 * receives the moves and the end, whatever lies under the finger. Captures, focus and event paths
 * pair a raw pointer with a weak lifetime, since handlers may destroy objects at any time. Change
 * marks gather between frames until render consumes them.
 */
#include "engine/display/Stage.h"

#include <algorithm>

namespace engine::display {

Stage::Stage(int width, int height, const core::Clock* clock)
    : m_width(std::max(1, width)), m_height(std::max(1, height)), m_clock(clock) {
    Container::setStage(this);
}

Stage::~Stage() {
    m_captures.clear();
    // Cleared before the children go, so that objectLeaving finds no focused object and emits no
    // focus change during destruction.
    m_focus = {nullptr, {}};
    removeChildren();
    m_frameListeners.clear();
    // The base destructor must not call back into this half-destroyed stage.
    DisplayObject::m_stage = nullptr;
}

void Stage::setSize(int width, int height) {
    // A size of 0 by 600 becomes 1 by 600, so the stage is never empty.
    width = std::max(1, width), height = std::max(1, height);
    if (width == m_width && height == m_height) return;
    m_width = width, m_height = height;
    setNeedsRender();
    m_resized.emit(width, height);
}

void Stage::setBackgroundColor(uint32_t rgb) {
    m_background = rgb & 0xFFFFFF;
    setNeedsRender();
}

DisplayObject* Stage::hitTest(Point local) {
    DisplayObject* hit = Container::hitTest(local);
    // An empty spot hits the stage itself, so the result is never null and handleTouch can use it
    // unchecked.
    return hit ? hit : this;
}

void Stage::dispatchTouch(DisplayObject* target, TouchEvent& event) {
    std::vector<std::pair<DisplayObject*, std::weak_ptr<const void>>> chain;
    // The path is fixed before any handler runs: reparenting or destroying an object on the way
    // does not change who comes next, and dead ones are skipped.
    for (DisplayObject* o = target; o; o = o->parent()) chain.emplace_back(o, o->lifetime());
    event.target = target;
    for (auto& [object, life] : chain) {
        if (life.expired()) continue;
        event.currentTarget = object;
        object->emitTouch(event);
        if (event.propagationStopped) break;
    }
}

void Stage::handleTouch(int id, TouchPhase phase, float x, float y) {
    TouchEvent event;
    event.id = id;
    event.phase = phase;
    event.stagePos = {x, y};
    event.timeMs = now();
    if (phase == TouchPhase::Began) {
        // A second "began" for a running touch (a lost "ended") ends the old one first.
        if (m_captures.count(id)) handleTouch(id, TouchPhase::Cancelled, x, y);
        DisplayObject* target = hitTest({x, y});
        m_captures[id] = {target, target->lifetime()};
        dispatchTouch(target, event);
        return;
    }
    auto it = m_captures.find(id);
    if (it == m_captures.end()) return;  // hovering mouse, or a touch whose target went away
    // A copy, because the entry may be erased below, or by a handler during the dispatch.
    Capture capture = it->second;
    // Erased before the dispatch, so isTouchActive is already false when the target hears of the
    // end.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) m_captures.erase(it);
    if (capture.life.expired()) {
        m_captures.erase(id);
        return;
    }
    dispatchTouch(capture.object, event);
}

void Stage::captureTouch(int id, DisplayObject* newOwner) {
    auto it = m_captures.find(id);
    if (it == m_captures.end() || !newOwner) return;
    Capture old = it->second;
    // The new owner is stored before the old one is told, so a handler of the cancel already finds
    // the touch handed over.
    it->second = {newOwner, newOwner->lifetime()};
    if (old.object == newOwner || old.life.expired()) return;
    TouchEvent event;
    event.id = id;
    event.phase = TouchPhase::Cancelled;
    event.timeMs = now();
    event.cancelledBy = newOwner;
    dispatchTouch(old.object, event);
}

void Stage::cancelAllTouches() {
    // Moving the map out first lets handlers change m_captures without disturbing this loop; a
    // touch begun by one of them stays.
    auto captures = std::move(m_captures);
    m_captures.clear();
    for (auto& [id, capture] : captures) {
        if (capture.life.expired()) continue;
        TouchEvent event;
        event.id = id;
        event.phase = TouchPhase::Cancelled;
        event.timeMs = now();
        dispatchTouch(capture.object, event);
    }
}

void Stage::setFocus(DisplayObject* object) {
    // A destroyed holder reads as null here and gets no focus-lost call.
    DisplayObject* old = focus();
    if (old == object) return;
    m_focus = object ? Capture{object, object->lifetime()} : Capture{nullptr, {}};
    if (old) old->focusChanged(false);
    if (object) object->focusChanged(true);
    m_focusChanged.emit(object);
}

DisplayObject* Stage::focus() const {
    return m_focus.life.expired() ? nullptr : m_focus.object;
}

void Stage::handleWheel(float x, float y, float deltaY) {
    for (DisplayObject* o = hitTest({x, y}); o; o = o->parent())
        if (o->handleWheel(deltaY)) return;
}

void Stage::handleText(const std::string& utf8) {
    if (DisplayObject* f = focus()) f->handleText(utf8);
}

void Stage::handleKey(Key key) {
    if (DisplayObject* f = focus()) f->handleKey(key);
}

void Stage::registerFrameListener(DisplayObject* object) {
    if (std::find(m_frameListeners.begin(), m_frameListeners.end(), object) == m_frameListeners.end())
        m_frameListeners.push_back(object);
}

void Stage::unregisterFrameListener(DisplayObject* object) {
    std::erase(m_frameListeners, object);
}

void Stage::objectLeaving(DisplayObject* object) {
    unregisterFrameListener(object);
    if (m_focus.object == object) setFocus(nullptr);
    // The touch is dropped without a cancelled event; its later moves find no entry and are
    // ignored.
    std::erase_if(m_captures, [object](const auto& kv) { return kv.second.object == object; });
}

void Stage::advanceFrame(double elapsedMs) {
    // Requests are reset before the listeners run, so one made inside an enter-frame handler
    // counts for the next frame.
    m_frameRequested = false;
    m_frameNow = false;
    m_wakeAt = -1;
    std::vector<std::pair<DisplayObject*, std::weak_ptr<const void>>> listeners;
    listeners.reserve(m_frameListeners.size());
    // Handlers may register or unregister while this runs, hence the copy; a listener added now
    // waits for the next frame.
    for (auto* o : m_frameListeners) listeners.emplace_back(o, o->lifetime());
    for (auto& [object, life] : listeners) {
        if (life.expired() || object->stage() != this) continue;
        object->enterFrame().emit(elapsedMs);
    }
}

void Stage::setAreaChanged(const Rect& stageRect) {
    Rect r = rectIntersection(stageRect, Rect{0, 0, static_cast<float>(m_width), static_cast<float>(m_height)});
    if (r.width <= 0 || r.height <= 0) return;  // off the stage: nothing to draw again
    // Changes merge into one box, so two small ones in opposite corners redraw nearly the whole
    // stage.
    m_changedArea = m_hasChangedArea ? rectUnion(m_changedArea, r) : r;
    m_hasChangedArea = true;
}

void Stage::render(Renderer& renderer) {
    // A frame that only redraws the changed area walks the same tree; the renderer keeps the rest.
    bool partial = !m_needsRender && m_hasChangedArea &&
                   renderer.beginPartialFrame(m_width, m_height, m_background, m_changedArea);
    if (!partial) renderer.beginFrame(m_width, m_height, m_background);
    DisplayObject::render(RenderState{renderer, {}, 1.f});
    renderer.endFrame();
    // Cleared after the walk, so a change marked while drawing is dropped as well.
    clearNeedsRender();
}

}  // namespace engine::display
