/*
 * Adds the menu toggle and a click sound to the base button's tap handling, skipping whichever of
 * them was not supplied.
 */
#include "velna/view/components/header/MenuButton.h"

#include "engine/assets/AssetManager.h"

namespace velna {

MenuButton::MenuButton(std::shared_ptr<engine::display::Texture> skin, float size,
                       std::function<void()> toggleMenu, std::function<bool()> soundActive,
                       engine::assets::AssetManager* assets)
    : Button(std::move(skin)),
      m_toggleMenu(std::move(toggleMenu)),
      m_soundActive(std::move(soundActive)),
      m_assets(assets) {
    setName("btn_menu");
    setSize(size, size);
}

void MenuButton::onTriggered() {
    Button::onTriggered();
    if (m_toggleMenu) m_toggleMenu();
    // Asked at each tap instead of being stored, so a changed sound setting counts at once.
    if (m_assets && m_soundActive && m_soundActive()) m_assets->playSound("click");
}

}  // namespace velna
