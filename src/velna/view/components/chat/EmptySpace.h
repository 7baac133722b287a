// A spacer in the chat list: an invisible, untouchable block of a given size. The list keeps one as
// its last child (its top is where the next entry goes, its height the margin below the last entry);
// the status line uses one as its bottom margin. It owns its one picture.
#pragma once

#include "engine/display/Picture.h"
#include "velna/view/components/chat/ChatListEntry.h"

namespace velna {

class EmptySpace : public ChatListEntry {
public:
    EmptySpace(AppContext& app, ViewServices& views, float width = 1, float height = 80);

    std::string type() const override { return "emptyspace"; }
    // Never drawn: showing only records the status.
    void show() override;
    void hide() override;
    float entryHeight() const override { return m_height; }

    void setSpaceHeight(float height);
    float spaceHeight() const { return m_height; }

    engine::display::Rect localBounds() const override { return {0, 0, m_width, m_height}; }

protected:
    void onAddedToStage() override;

private:
    float m_width, m_height;
    engine::display::Picture* m_picture = nullptr;
};

}  // namespace velna
