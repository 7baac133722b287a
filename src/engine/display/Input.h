// Input as the display list sees it: touches in stage coordinates (the mouse is touch 0) and keys for
// the focused text control. Events are values, created by the Stage for each dispatch.
#pragma once

#include <cstdint>

#include "engine/display/Geometry.h"

namespace engine::display {

class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

enum class Key { Backspace, Enter, Delete, Left, Right, Home, End, Escape, Tab };

struct TouchEvent {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    Point stagePos;
    int64_t timeMs = 0;                      // Stage clock time of the input
    DisplayObject* target = nullptr;         // the object that was hit at "began" (the captor)
    DisplayObject* currentTarget = nullptr;  // the object whose listeners run now (bubbling)
    DisplayObject* cancelledBy = nullptr;    // for Cancelled: the object that took the touch over
    bool propagationStopped = false;

    void stopPropagation() { propagationStopped = true; }
    // The touch position in the space of the given object.
    Point locationIn(const DisplayObject& space) const;
};

}  // namespace engine::display
