// The header's menu button ("btn_menu", 60 x 60 design points at the right edge): a tap toggles the
// main menu and then clicks when sound is active. Owned by the header; the main menu places itself
// under it.
#pragma once

#include <functional>
#include <memory>

#include "engine/ui/Button.h"

namespace engine::assets {
class AssetManager;
}

namespace velna {

class MenuButton : public engine::ui::Button {
  public:
    MenuButton(std::shared_ptr<engine::display::Texture> skin, float size, std::function<void()> toggleMenu,
               std::function<bool()> soundActive, engine::assets::AssetManager* assets);

  protected:
    void onTriggered() override;

  private:
    std::function<void()> m_toggleMenu;
    std::function<bool()> m_soundActive;
    engine::assets::AssetManager* m_assets;
};

}  // namespace velna
