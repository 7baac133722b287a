/*
 * Gives views short ways to scale design points and look up textures, colours and texts. The three
 * lookups fall back instead of failing: to null without an asset store, to the caller's colour
 * without an active chat type, to the key itself without a language model. Scaling reads
 * app.config unchecked, so the config must exist before a view uses it.
 */
#include "velna/view/MainView.h"

#include "engine/assets/AssetManager.h"
#include "velna/Config.h"
#include "velna/model/ChatTypesModel.h"
#include "velna/model/LanguageModel.h"
#include "velna/model/MainModel.h"

namespace velna {

int64_t MainView::randomRange(int64_t min, int64_t max) { return app.randomRange(min, max); }

float MainView::sx(double designX) const { return static_cast<float>(designX * app.config->stageScaleX); }

float MainView::sy(double designY) const { return static_cast<float>(designY * app.config->stageScaleY); }

std::shared_ptr<engine::display::Texture> MainView::texture(const std::string& name) const {
    return views.assets ? views.assets->getTexture(name) : nullptr;
}

uint32_t MainView::color(const std::string& key, uint32_t fallback) const {
    auto* type = app.chatTypesModel ? app.chatTypesModel->getActiveType() : nullptr;
    return type ? type->color(key, fallback) : fallback;
}

std::string MainView::transl(const std::string& key) const { return app.langModel ? app.langModel->getLang(key) : key; }

}  // namespace velna
