// A still chat background: one picture chosen by the story (the setting current_bg), or "background"
// in the other chat types. A brightness asked for before the picture is there waits and is applied
// once it is built; a picture that cannot be loaded shows nothing.
//
// Made and owned by the chat view. Loads its picture when added to the stage if it is not loaded yet
// and releases the texture when it leaves the stage.
#pragma once

#include <optional>
#include <string>

#include "velna/view/components/chat/Backgrounds/ChatBackground.h"

namespace velna {

class AlternativeBg : public ChatBackground {
public:
    // currentBg: the picture's asset name. A name that could leave the backgrounds folder ("/", "\",
    // "..") is refused: the background then shows nothing.
    AlternativeBg(AppContext& app, ViewServices& views, std::string currentBg);
    ~AlternativeBg() override;

    const std::string& current_bg() const { return m_currentBg; }
    // Before the picture is built the value waits; a value of 1 turns the picture white.
    void setBrightness(double value) override;
    std::optional<double> pendingBrightness() const { return m_pending; }
    bool failed() const { return m_failed; }

    static bool safeName(const std::string& name);

protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

private:
    void build();

    std::string m_currentBg;
    std::optional<double> m_pending;
    bool m_loading = false;
    bool m_failed = false;
};

}  // namespace velna
