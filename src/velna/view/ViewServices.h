// The presentation services every view of the windowed game reaches: the stage, the tween juggler,
// the asset store and the sound system. They live for the whole process; App's run context points at
// them (AppContext::views), the views receive them at construction.
#pragma once

namespace engine::display {
class Stage;
}
namespace engine::anim {
class Juggler;
}
namespace engine::assets {
class AssetManager;
}
namespace engine::sound {
class SoundSystem;
}

namespace velna {

struct ViewServices {
    engine::display::Stage* stage = nullptr;
    engine::anim::Juggler* juggler = nullptr;
    engine::assets::AssetManager* assets = nullptr;
    engine::sound::SoundSystem* sounds = nullptr;  // may be null: silent
};

}  // namespace velna
