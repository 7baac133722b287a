// Lets the asset store release the uploads of pictures nothing holds any more, once per frame: added
// to the frame loop as a ticker that never asks for frames of its own.
#pragma once

#include "engine/assets/AssetManager.h"
#include "engine/display/FrameLoop.h"

namespace engine::assets {

class TextureReleaser final : public display::Ticker {
  public:
    explicit TextureReleaser(AssetManager& assets) : m_assets(assets) {}
    void advanceTo(int64_t nowMs) override { m_assets.releaseUnused(nowMs); }
    int64_t msUntilNextChange(int64_t) const override { return -1; }
    void skipTo(int64_t nowMs) override { m_assets.releaseUnused(nowMs); }

  private:
    AssetManager& m_assets;
};

}  // namespace engine::assets
