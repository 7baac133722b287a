/*
 * Keeps three spinners built from one skeleton and one set of regions, and shows the one picked by
 * the remembered colour. The colour is the state that outlives a stay off the stage: starting
 * stores it, joining the stage plays it, and only stopLoading clears it.
 */
#include "velna/view/components/overlays/Loading.h"

#include "engine/assets/AssetManager.h"

namespace velna {

Loading::Loading(AppContext& app, ViewServices& views, float x, float y, float scale) : MainView(app, views) {
    setName("loading");
    setPosition(x, y);
    setScale(scale);
}

std::string Loading::armatureName(const std::string& color) {
    if (color == "white" || color == "black") return "tween/loading_" + color;
    return "tween/loading_blue";
}

ArmatureDisplay* Loading::armature(const std::string& color) const {
    if (color == "white") return m_white;
    if (color == "black") return m_black;
    return m_blue;
}

void Loading::onAddedToStage() {
    // The three are made together, so m_black stands for all of them. If the assets were not
    // there, the next joining tries again.
    if (!m_black && views.assets) {
        auto data = ArmatureDisplay::loadSkeleton(*views.assets, kSkeleton);
        auto atlas = views.assets->getObject(kAtlas);
        if (data && atlas) {
            auto regions = ArmatureDisplay::cutAtlas(*atlas, views.assets->getTexture(kAtlas));
            for (auto [slot, color] :
                 {std::pair{&m_blue, "blue"}, {&m_black, "black"}, {&m_white, "white"}}) {
                *slot = addNew<ArmatureDisplay>(data, armatureName(color), regions);
                (*slot)->setVisible(false);
            }
        }
    }
    // Plays a colour that was asked for before the build or before the view left the stage.
    playCurrent();
}

void Loading::onRemovedFromStage() {
    for (auto* a : {m_black, m_blue, m_white})
        if (a) a->stop();
}

void Loading::startLoading(const std::string& color) {
    // Has to come before the colour is stored, since it clears it; it also hides the previous
    // ring.
    stopLoading();
    m_color = color;
    playCurrent();
}

void Loading::playCurrent() {
    if (m_color.empty() || !m_black) return;
    m_current = armature(m_color);
    m_current->setVisible(true);
    m_current->play(kAnimation);
}

void Loading::stopLoading() {
    m_color.clear();
    m_current = nullptr;
    for (auto* a : {m_black, m_blue, m_white}) {
        if (!a) continue;
        a->stop();
        a->setVisible(false);
    }
}

}  // namespace velna
