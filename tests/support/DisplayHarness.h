// A headless display for view tests: manual clock, run loop, stage, juggler, recording renderer and
// frame loop wired as the app wires them, plus the gestures a player makes. Header-only; include it
// as "support/DisplayHarness.h" and link engine_ui.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/anim/Juggler.h"
#include "engine/core/RunLoop.h"
#include "engine/display/FrameLoop.h"
#include "engine/display/NullRenderer.h"
#include "engine/display/Stage.h"

namespace test_support {

struct DisplayHarness {
    explicit DisplayHarness(int width = 640, int height = 1136)
        : loop(clock), stage(width, height, &clock), juggler(clock), frames(loop, stage) {
        frames.setRenderer(&renderer);
        frames.addTicker(&juggler);
    }

    // Moves time: timers, tweens and frames run as they would.
    void advance(int64_t ms) { frames.advance(clock, ms); }

    engine::display::DisplayObject& find(const std::string& name) {
        auto* o = stage.findByName(name);
        if (!o) throw std::runtime_error("no display object named \"" + name + "\"");
        return *o;
    }
    // Taps the centre of the named object (where the player would put a finger).
    void tap(const std::string& name) {
        auto b = find(name).boundsIn(nullptr);
        tapAt(b.x + b.width / 2, b.y + b.height / 2);
    }
    void tapAt(float x, float y) {
        stage.handleTouch(0, engine::display::TouchPhase::Began, x, y);
        advance(50);
        stage.handleTouch(0, engine::display::TouchPhase::Ended, x, y);
        advance(16);
    }
    // A drag in steps of 10 px every 16 ms (a throw when fast enough).
    void drag(float x, float y0, float y1) {
        using engine::display::TouchPhase;
        stage.handleTouch(0, TouchPhase::Began, x, y0);
        float dir = y1 > y0 ? 1.f : -1.f;
        for (float y = y0 + dir * 10; dir * (y1 - y) >= 0; y += dir * 10) {
            advance(16);
            stage.handleTouch(0, TouchPhase::Moved, x, y);
        }
        stage.handleTouch(0, TouchPhase::Ended, x, y1);
    }
    void type(const std::string& utf8) { stage.handleText(utf8); }
    void press(engine::display::Key key) { stage.handleKey(key); }

    engine::core::ManualClock clock;
    engine::core::RunLoop loop;
    engine::display::Stage stage;
    engine::anim::Juggler juggler;
    engine::display::NullRenderer renderer;
    engine::display::FrameLoop frames;
};

}  // namespace test_support
