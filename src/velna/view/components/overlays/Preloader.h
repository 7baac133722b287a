// The screen over everything while the second loading stage runs: the backdrop "trans2" across the
// stage, the bubble spinner playing, and the progress in whole percent below it. The root adds it as
// an overlay when the stage begins and removes it when the app starts.
//
// Builds its children when it joins the display and owns them.
#pragma once

#include <string>

#include "engine/display/Picture.h"
#include "engine/ui/Label.h"
#include "velna/view/MainView.h"
#include "velna/view/components/overlays/PreLoading.h"

namespace velna {

class Preloader : public MainView {
  public:
    Preloader(AppContext& app, ViewServices& views);

    // pct 0..1, shown as a whole number followed by " %".
    void setPct(double pct);
    // The label's text ("" before the first setPct).
    const std::string& text() const { return m_text; }
    PreLoading* spinner() const { return m_spinner; }

    static std::string pctText(double pct);

  protected:
    void onAddedToStage() override;

  private:
    engine::display::Picture* m_backdrop = nullptr;
    PreLoading* m_spinner = nullptr;
    engine::ui::Label* m_label = nullptr;
    std::string m_text;
};

}  // namespace velna
