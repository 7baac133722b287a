// The root's busy screen: the backdrop "trans" across the stage at opacity 0.8, the bubble spinner, and
// a progress line ("text (50%)") below it. It is the loading sink of the database patcher and of
// requests that ask for a loader. It starts hidden; the progress line shows only after a
// setProgress and hides again with the screen.
//
// The root creates it on the first startLoading and puts it above its three layers; it builds its
// children when it joins the display and owns them. The backdrop takes every touch while it shows.
#pragma once

#include <string>

#include "engine/core/Clock.h"
#include "engine/display/Picture.h"
#include "engine/ui/Label.h"
#include "velna/AppContext.h"
#include "velna/view/MainView.h"
#include "velna/view/components/overlays/PreLoading.h"

namespace velna {

class LoadingView : public MainView, public LoadingSink {
  public:
    LoadingView(AppContext& app, ViewServices& views);

    // Shows the screen and starts the spinner, or hides it, its progress line and stops the spinner.
    void setLoading(bool show);
    // The text, followed by " (", pct x 100 rounded and "%)" when pct is above -1.
    void setProgress(const std::string& text, double pct = -1);

    // LoadingSink
    void startLoading() override { setLoading(true); }
    void setLoadingProgress(const std::string& text, double pct = -1) override { setProgress(text, pct); }
    void stopLoading() override { setLoading(false); }

    const std::string& progressText() const { return m_text; }
    bool progressVisible() const { return m_progressVisible; }
    PreLoading* spinner() const { return m_spinner; }

    static std::string progressLine(const std::string& text, double pct);

  protected:
    void onAddedToStage() override;

  private:
    void apply();

    engine::display::Picture* m_backdrop = nullptr;
    PreLoading* m_spinner = nullptr;
    engine::display::Container* m_progress = nullptr;
    engine::ui::Label* m_label = nullptr;
    std::string m_text;
    bool m_progressVisible = false;
};

}  // namespace velna
