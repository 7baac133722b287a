// The root of the display tree: the window's drawing area in pixels (one unit is one screen pixel).
// The stage turns raw input into touch events (hit test at "began", capture until "ended", bubbling up
// the parents), routes keyboard input to the focused control, broadcasts the per-frame event, and
// remembers whether anything changed since the last drawn frame. The app owns the stage; the stage
// owns the tree.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Signal.h"
#include "engine/display/Container.h"

namespace engine::display {

class Stage : public Container {
  public:
    // The clock stamps touch events (scrollers measure throw speed with it); may be null in tests
    // that need no timing.
    Stage(int width, int height, const core::Clock* clock = nullptr);
    ~Stage() override;

    int stageWidth() const { return m_width; }
    int stageHeight() const { return m_height; }
    // The window changed size: emits resized so the app can recompute its screen metrics.
    void setSize(int width, int height);
    core::Signal<int, int>& resized() { return m_resized; }
    float width() const override { return static_cast<float>(m_width); }
    float height() const override { return static_cast<float>(m_height); }
    void setWidth(float) override {}
    void setHeight(float) override {}

    uint32_t backgroundColor() const { return m_background; }
    void setBackgroundColor(uint32_t rgb);
    // Screen density, for distances that the UI kit measures in inches.
    float pixelsPerInch() const { return m_ppi; }
    void setPixelsPerInch(float ppi) { m_ppi = ppi > 0 ? ppi : 160.f; }

    // True when something changed since the last rendered frame.
    bool needsRender() const { return m_needsRender || m_hasChangedArea; }
    // Something changed that may affect any pixel: the next frame draws the whole stage.
    void setNeedsRender() { m_needsRender = true; }
    // Only pixels inside this stage rectangle changed (a caret blinking): unless something else
    // changes too, the next frame redraws just that area where the renderer can.
    void setAreaChanged(const Rect& stageRect);
    // Whether the next frame must draw the whole stage, and the area of the changes otherwise.
    bool needsFullRender() const { return m_needsRender; }
    const Rect& changedArea() const { return m_changedArea; }
    // A frame was handled without drawing (no renderer attached).
    void clearNeedsRender() { m_needsRender = false, m_hasChangedArea = false; }
    // Asks for one more frame even if nothing changes (enter-frame driven animation calls this each
    // frame it wants a next one).
    void requestFrame() { m_frameRequested = true; }
    bool frameRequested() const { return m_frameRequested; }
    // Asks for the next frame as soon as the loop comes round, without waiting for its frame slot:
    // for a one-off change the player is waiting on (the chat shown after loading), not for
    // animation, which keeps to the frame rate. Cleared at every frame.
    void requestFrameNow() { m_frameRequested = m_frameNow = true; }
    bool frameWantedNow() const { return m_frameNow; }
    // Asks for one frame at a clock time (a caret's next blink): the loop may sleep until then.
    // Requests are cleared at every frame; listeners ask again as they need.
    void requestFrameAt(int64_t clockMs) {
        if (m_wakeAt < 0 || clockMs < m_wakeAt) m_wakeAt = clockMs;
    }
    int64_t frameRequestedAt() const { return m_wakeAt; }

    // Input in stage pixels. id 0 is the mouse.
    void handleTouch(int id, TouchPhase phase, float x, float y);
    // Hands a running touch over to newOwner: the current target's chain gets "cancelled" (with
    // cancelledBy = newOwner) and later moves and the end go to newOwner.
    void captureTouch(int id, DisplayObject* newOwner);
    bool isTouchActive(int id) const { return m_captures.count(id) != 0; }
    // Cancels every running touch (the window lost focus).
    void cancelAllTouches();

    void setFocus(DisplayObject* object);
    DisplayObject* focus() const;
    core::Signal<DisplayObject*>& focusChanged() { return m_focusChanged; }
    // The mouse wheel at a stage point: offered to the object under it and then to its parents.
    void handleWheel(float x, float y, float deltaY);
    void handleText(const std::string& utf8) override;
    void handleKey(Key key) override;

    // Runs the enter-frame event of every object on stage that listens to it.
    void advanceFrame(double elapsedMs);
    // Draws the whole tree and clears the changed mark and the frame request.
    void render(Renderer& renderer);

    DisplayObject* hitTest(Point local) override;
    int64_t now() const { return m_clock ? m_clock->nowMs() : 0; }

  private:
    friend class DisplayObject;
    void registerFrameListener(DisplayObject* object);
    void unregisterFrameListener(DisplayObject* object);
    void objectLeaving(DisplayObject* object);
    void dispatchTouch(DisplayObject* target, TouchEvent& event);

    struct Capture {
        DisplayObject* object;
        std::weak_ptr<const void> life;
    };

    int m_width, m_height;
    const core::Clock* m_clock;
    uint32_t m_background = 0x000000;
    float m_ppi = 160.f;
    bool m_needsRender = true;
    bool m_hasChangedArea = false;
    Rect m_changedArea;
    bool m_frameRequested = false;
    bool m_frameNow = false;
    int64_t m_wakeAt = -1;
    core::Signal<int, int> m_resized;
    core::Signal<DisplayObject*> m_focusChanged;
    std::map<int, Capture> m_captures;
    Capture m_focus{nullptr, {}};
    std::vector<DisplayObject*> m_frameListeners;
};

}  // namespace engine::display
