/*
 * Wraps one armature and remembers whether it should be running, apart from whether it exists or
 * is on the stage. A start before the build only sets that flag and the visibility, and joining
 * the stage then plays it.
 */
#include "velna/view/components/overlays/PreLoading.h"

#include "engine/assets/AssetManager.h"

namespace velna {

PreLoading::PreLoading(AppContext& app, ViewServices& views, float x, float y, float scale)
    : MainView(app, views) {
    setName("preloading");
    setPosition(x, y);
    setScale(scale);
    setVisible(false);
}

void PreLoading::onAddedToStage() {
    if (!m_armature && views.assets) {
        auto data = ArmatureDisplay::loadSkeleton(*views.assets, kSkeleton);
        auto atlas = views.assets->getObject(kAtlas);
        if (data && atlas) {
            m_armature = addNew<ArmatureDisplay>(
                data, kArmature, ArmatureDisplay::cutAtlas(*atlas, views.assets->getTexture(kAtlas)));
            // Measured before any play, in the setup pose: bounds starting at -50 move the
            // armature to 50, so its left edge lands on 0.
            m_armature->setX(-m_armature->localBounds().x);
        }
    }
    // Coming back to the display while started plays on from the start of the animation.
    if (m_started && m_armature) m_armature->play(kAnimation);
}

void PreLoading::onRemovedFromStage() {
    // The started flag is left alone so that a return to the stage resumes.
    if (m_armature) m_armature->stop();
}

void PreLoading::startLoading() {
    m_started = true;
    setVisible(true);
    if (m_armature) m_armature->play(kAnimation);
}

void PreLoading::stopLoading() {
    m_started = false;
    if (m_armature) m_armature->stop();
    setVisible(false);
}

}  // namespace velna
