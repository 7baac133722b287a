// Layers, fog cycle and release of the default background; see DefaultBg.h.
#include "velna/view/components/chat/Backgrounds/DefaultBg.h"

#include "engine/assets/AssetManager.h"
#include "engine/display/Filter.h"
#include "engine/display/Picture.h"
#include "velna/Config.h"
#include "velna/model/SettingsModel.h"
#include "velna/view/components/chat/Backgrounds/ParallaxImage.h"

namespace velna {

namespace {
// Builds a back picture, two fog layers and a foreground, then lets the fog change colour in a
// loop. waitForFog sets a random delay, switchFog cross-fades the two fog layers, and the end of
// that fade calls waitForFog again. Leaving the stage breaks the loop and releases the textures
// named here, so these names must match those build asks for. Coming back can start the loop
// again, unless stopAnimations has set m_still.
constexpr const char* kLayers[] = {"breit", "fog", "foreground_1"};
}

DefaultBg::DefaultBg(AppContext& app, ViewServices& views) : ChatBackground(app, views) { setName("default_bg"); }

DefaultBg::~DefaultBg() { *m_alive = false; }

void DefaultBg::onAddedToStage() {
    if (m_built) {
        // The layers outlive a stay off the stage but the fog wait does not, so it is started
        // again here; the check for a running cycle prevents a second loop beside the first.
        if (!m_still && app.settingsModel && app.settingsModel->getInt("batterysave") == 0 && !fogCycleRunning())
            waitForFog();
        return;
    }
    // The foreground's texture stands for the whole set: if it is loaded, the other layers are
    // taken to be loaded too.
    if (texture("foreground_1")) {
        build();
        return;
    }
    if (!views.assets || m_loading) return;
    m_loading = true;
    views.assets->enqueue((app.config->appDir / "assets" / "graphics" / "content" / "bgs" / "default").string() + "/");
    std::weak_ptr<bool> alive = m_alive;
    views.assets->loadQueue([this, alive](double progress) {
        if (progress < 1 || !alive.lock()) return;
        m_loading = false;
        // If the background left the stage during the load, nothing is built; m_loading is already
        // cleared, so the next time it is added it can try again.
        if (!m_built && stage()) build();
    });
}

void DefaultBg::onRemovedFromStage() {
    m_fogWait.cancel();
    m_fogFade1.cancel();
    m_fogFade2.cancel();
    // Only the backgrounds on screen hold their textures.
    if (views.assets)
        for (const char* name : kLayers) views.assets->removeTexture(name);
}

void DefaultBg::build() {
    m_built = true;
    const bool moving = !m_still && (!app.settingsModel || app.settingsModel->getInt("batterysave") == 0);

    auto* back = addNew<engine::display::Picture>(texture("breit"));
    back->setName("bg_breit");
    placeImage(*back);

    auto fog = texture("fog");
    m_fog1 = addNew<ParallaxImage>(fog, kFogSpeed, moving);
    m_fog1->setName("bg_fog1");
    m_fog2 = addNew<ParallaxImage>(fog, kFogSpeed, moving);
    m_fog2->setName("bg_fog2");
    for (auto* f : {m_fog1, m_fog2}) {
        f->setY(sy(kFogTop));
        f->setScale(imageScale());
    }
    m_fog2->image1->setTint(kRedFog);
    m_fog2->image2->setTint(kRedFog);
    // The red fog starts hidden above the plain one; switchFog reads this alpha to tell which of
    // them is showing.
    m_fog2->setAlpha(0);

    auto* front = addNew<engine::display::Picture>(texture("foreground_1"));
    front->setName("bg_foreground");
    placeImage(*front);

    if (moving) waitForFog();
    // The filter has to exist before the next call, or the stored brightness would be dropped.
    attachFilter();
    setBrightness(storedBrightness());
}

void DefaultBg::waitForFog() {
    if (!views.juggler) return;
    m_fogWait = views.juggler->delayedCall(static_cast<double>(randomRange(kFogWaitMin, kFogWaitMax)), [this] { switchFog(); });
}

void DefaultBg::switchFog() {
    // At first the red layer's alpha is 0, so the plain fog goes to 0 and the red to 1; the next
    // switch finds 1 and reverses both. One of the two fades carries onComplete, so a switch leads
    // to one new wait, not two.
    const bool redShown = m_fog2->alpha() >= 1.f;
    m_fogFade1 = views.juggler->tween(*m_fog1, kFogFadeSeconds,
                                      {.alpha = redShown ? 1.f : 0.f, .onComplete = [this] { waitForFog(); }});
    m_fogFade2 = views.juggler->tween(*m_fog2, kFogFadeSeconds, {.alpha = redShown ? 0.f : 1.f});
}

void DefaultBg::setBrightness(double value) {
    if (!m_built) return;  // the set-up applies the stored setting
    // A full 1 would turn this background white, so it is shown unchanged instead; other values,
    // such as 0.9 or -0.5, pass as they are.
    animateBrightness(value == 1 ? 0 : value);
}

void DefaultBg::stopAnimations() {
    m_still = true;  // also for layers built later
    m_fogWait.cancel();
    m_fogFade1.cancel();
    m_fogFade2.cancel();
    // The fog layers are null until build has run, and this may be called earlier.
    if (m_fog1) m_fog1->stopAnimations();
    if (m_fog2) m_fog2->stopAnimations();
}

}  // namespace velna
