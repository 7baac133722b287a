// The sound tests' rig: the headless display (its clock drives the juggler's fades and the silent
// sound system's end notices) and an asset store holding the game's generated sounds.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/assets/AssetManager.h"
#include "engine/sound/SoundSystem.h"
#include "support/DisplayHarness.h"

struct SoundRig {
    SoundRig() {
        store.enqueue(std::string(std::getenv("VELNA_APP_DIR")) + "/assets/sounds/");
        bool done = false;
        store.loadQueue([&](double p) { done = p >= 1; });
        h.loop.drain();
        if (!done || !store.getSound("loop")) ADD_FAILURE() << "the generated sounds did not load";
    }
    // Runs frames for ms milliseconds (fades step with the frames, sounds end on the same clock).
    void advance(int64_t ms) { h.advance(ms); }
    int64_t lengthMs(const std::string& name) { return store.getSound(name)->lengthMs(); }

    test_support::DisplayHarness h;
    engine::sound::SoundSystem sounds{h.loop, false};
    engine::assets::AssetManager store{h.loop, h.renderer, &sounds};
};
