// The busy spinner of the loading and preloading screens: the armature "loader" (a speech bubble with
// three dots rising in turn) of the skeleton "preloading_skeleton" and the atlas "preloading". It is
// built when it joins the display and starts hidden; startLoading shows and plays it, stopLoading
// stops and hides it.
//
// x is where the bubble's left edge goes and y its vertical middle, at the given scale (the skeleton
// is drawn around its own centre). Owns its armature display.
#pragma once

#include "velna/view/MainView.h"
#include "velna/view/components/overlays/ArmatureDisplay.h"

namespace velna {

class PreLoading : public MainView {
  public:
    static constexpr const char* kSkeleton = "preloading_skeleton";
    static constexpr const char* kAtlas = "preloading";
    static constexpr const char* kArmature = "loader";
    static constexpr const char* kAnimation = "start";

    PreLoading(AppContext& app, ViewServices& views, float x, float y, float scale);

    void startLoading();
    void stopLoading();
    bool started() const { return m_started; }
    // Null until built (or when the skeleton is not loaded).
    ArmatureDisplay* armature() const { return m_armature; }

  protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

  private:
    ArmatureDisplay* m_armature = nullptr;
    bool m_started = false;
};

}  // namespace velna
