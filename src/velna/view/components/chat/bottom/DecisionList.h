// The row of answer options in the chat list: one Decision per option node, laid out by how many there
// are, reacting while the options are open. A tap answers at once: the list reports the tapped node
// and ignores further taps; decisionFinished then hides it for good.
//
// Made and owned by the chat list like every entry; it holds the option nodes (owned by the node model)
// and owns its Decisions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Juggler.h"
#include "engine/core/Signal.h"
#include "velna/model/NodeRecord.h"
#include "velna/view/components/chat/bottom/OptionsEntry.h"

namespace velna {

class ChatBottom;
class Decision;

class DecisionList : public OptionsEntry {
public:
    // cb gets the tapped option's node id; sound false silences the list (history).
    DecisionList(AppContext& app, ViewServices& views, std::vector<NodeRecord*> options = {},
                 std::function<void(int64_t nodeId)> cb = {}, bool sound = true);
    ~DecisionList() override;

    // Plays an interface sound ("decision_appear", "decision_click"); the owner checks that sound is on.
    void setSoundHook(std::function<void(const std::string&)> play) { m_playSound = std::move(play); }

    // The bar that a tap switches to "none" before the callback runs; may stay unset.
    void setBottom(ChatBottom* bottom) { m_bottom = bottom; }

    // Appends an option; all are added before the list joins the display.
    void addDecision(NodeRecord& node);
    NodeRecord* getChosenDecision() const;
    NodeRecord* selectedNode() const { return m_selected; }
    // The choice is made: inactive, hidden, deaf to its options, never shown again.
    void decisionFinished();
    bool finished() const { return m_finished; }

    const std::vector<Decision*>& decisions() const { return m_decisions; }

    void show() override;
    void dispose() override;
    std::string type() const override { return "decision"; }

protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

private:
    void build();
    void optionTapped(NodeRecord& node);
    void play(const std::string& name) const {
        if (m_sound && m_playSound) m_playSound(name);
    }

    std::vector<NodeRecord*> m_options;
    std::function<void(int64_t)> m_cb;
    std::function<void(const std::string&)> m_playSound;
    bool m_sound;
    bool m_built = false;
    bool m_finished = false;
    NodeRecord* m_selected = nullptr;
    ChatBottom* m_bottom = nullptr;
    std::vector<Decision*> m_decisions;
    std::vector<engine::core::Connection> m_taps;
};

}  // namespace velna
