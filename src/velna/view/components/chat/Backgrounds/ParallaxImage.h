// An endless horizontal scroller: two copies of one image side by side that drift left at a fixed
// speed and jump back by one copy's width, so the strip never shows a gap. The default background's
// fog is made of two of them.
//
// Owned by its background; the copies are public so the owner can tint them.
#pragma once

#include <memory>

#include "engine/core/Signal.h"
#include "engine/display/Container.h"

namespace engine::display {
class Picture;
class Texture;
}  // namespace engine::display

namespace velna {

class ParallaxImage : public engine::display::Container {
public:
    // speed in points per second; moving: whether it starts moving once on the stage.
    ParallaxImage(std::shared_ptr<engine::display::Texture> image, float speed, bool moving = true);
    ~ParallaxImage() override;

    void startAnimations();
    void stopAnimations();
    bool moving() const { return m_frame.connected(); }
    // The strip's offset, from 0 down to minus one copy's width.
    float offset() const;
    float copyWidth() const { return m_copyWidth; }

    engine::display::Picture* image1 = nullptr;
    engine::display::Picture* image2 = nullptr;

protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

private:
    void step(double ms);

    std::shared_ptr<engine::display::Texture> m_image;
    float m_speed;
    bool m_startMoving;
    bool m_built = false;
    float m_copyWidth = 0;
    engine::display::Container* m_strip = nullptr;
    engine::core::Connection m_frame;
};

}  // namespace velna
