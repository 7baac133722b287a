// The drifting strip; see ParallaxImage.h.
#include "velna/view/components/chat/Backgrounds/ParallaxImage.h"

#include "engine/display/Picture.h"
#include "engine/display/Stage.h"

namespace velna {

ParallaxImage::ParallaxImage(std::shared_ptr<engine::display::Texture> image, float speed, bool moving)
    : m_image(std::move(image)), m_speed(speed), m_startMoving(moving) {
    setTouchable(false);
}

ParallaxImage::~ParallaxImage() = default;

float ParallaxImage::offset() const { return m_strip ? m_strip->x() : 0; }

void ParallaxImage::onAddedToStage() {
    // The strip is built once; coming back to the stage reuses the same two pictures.
    if (!m_built) {
        m_built = true;
        m_strip = addNew<engine::display::Container>();
        image1 = m_strip->addNew<engine::display::Picture>(m_image);
        image2 = m_strip->addNew<engine::display::Picture>(m_image);
        m_copyWidth = m_image ? m_image->width() : 0;
        image2->setX(m_copyWidth);
    }
    if (m_startMoving) startAnimations();
}

// This also clears m_startMoving, so a strip put back on the stage stays still until
// startAnimations is called.
void ParallaxImage::onRemovedFromStage() { stopAnimations(); }

void ParallaxImage::startAnimations() {
    m_startMoving = true;
    // Before the strip exists, the call only records the wish, which onAddedToStage carries out. A
    // width of 0 must not get through: the loop in step would add 0 for ever.
    if (!m_strip || m_copyWidth <= 0 || m_frame.connected()) return;
    m_frame = enterFrame().connect([this](double ms) { step(ms); });
    if (auto* s = stage()) s->requestFrame();
}

void ParallaxImage::stopAnimations() {
    m_startMoving = false;
    m_frame.disconnect();
}

void ParallaxImage::step(double ms) {
    // At speed 20 a 16 ms frame moves the strip 0.32 points left. With copies 500 wide, -499.9
    // becomes -500.22 and wraps to -0.22, keeping the remainder.
    float x = m_strip->x() - static_cast<float>(m_speed * ms / 1000.0);
    // Past one copy the strip jumps back by a copy's width: the second copy stands where the first was.
    while (x <= -m_copyWidth) x += m_copyWidth;
    m_strip->setX(x);
    if (auto* s = stage()) s->requestFrame();
}

}  // namespace velna
