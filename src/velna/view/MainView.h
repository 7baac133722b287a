// Base of every view of the windowed game: a display container that knows the run's context and the
// presentation services. Views build their display children when they join the stage
// (onAddedToStage), stop their animations and drop their listeners when they leave it, and release
// their resources in dispose(). Sizes are design points of the 640 x 1136 layout times the scale
// factors of Config.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/display/Container.h"
#include "engine/display/Texture.h"
#include "velna/AppContext.h"
#include "velna/view/ViewServices.h"

namespace velna {

class MainView : public engine::display::Container {
public:
    MainView(AppContext& app, ViewServices& views) : app(app), views(views) {}
    ~MainView() override = default;

    // A whole number drawn evenly from min to max, both included.
    int64_t randomRange(int64_t min, int64_t max);

    virtual void dispose() {}

protected:
    // Design points to screen pixels.
    float sx(double designX) const;
    float sy(double designY) const;
    // A texture by asset name; null when the asset store lacks it.
    std::shared_ptr<engine::display::Texture> texture(const std::string& name) const;
    // A colour of the active chat type ("0xRRGGBB" keys), or fallback.
    uint32_t color(const std::string& key, uint32_t fallback = 0xFFFFFF) const;
    // The text of a key in the player's language; the key itself when it has no text.
    std::string transl(const std::string& key) const;

    AppContext& app;
    ViewServices& views;
};

}  // namespace velna
