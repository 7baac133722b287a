// The small ring spinner of the chat view and the picture entries, in three colours: the armatures
// "tween/loading_black", "tween/loading_blue" and "tween/loading_white" of the skeleton
// "loading_skeleton" and the atlas "loading", centred on x, y at the given scale. Built when it joins
// the display; all three start hidden and startLoading shows and plays one of them.
//
// Owns its three armature displays.
#pragma once

#include <string>

#include "velna/view/MainView.h"
#include "velna/view/components/overlays/ArmatureDisplay.h"

namespace velna {

class Loading : public MainView {
  public:
    static constexpr const char* kSkeleton = "loading_skeleton";
    static constexpr const char* kAtlas = "loading";
    static constexpr const char* kAnimation = "start";

    Loading(AppContext& app, ViewServices& views, float x, float y, float scale);

    // "white" plays the white ring, "black" the black one, any other colour the blue one.
    void startLoading(const std::string& color = "black");
    void stopLoading();
    // The armature that plays now, or null.
    ArmatureDisplay* current() const { return m_current; }
    ArmatureDisplay* armature(const std::string& color) const;

  protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

  private:
    static std::string armatureName(const std::string& color);
    void playCurrent();

    ArmatureDisplay* m_black = nullptr;
    ArmatureDisplay* m_blue = nullptr;
    ArmatureDisplay* m_white = nullptr;
    ArmatureDisplay* m_current = nullptr;
    std::string m_color;  // empty while stopped
};

}  // namespace velna
