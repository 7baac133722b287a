// The shared body of the three message bubbles (the heroine's, the player's and the right-hand one):
// a group of tail, nine-slice bubble, wrapped text and time, sized by the width rule — a bubble as
// wide as its text on one line plus a side margin, or the full bubble width with the text wrapped
// inside. Each subclass gives its side, pictures, colours and margins as a Style and may add to the
// time (the player's delivery marks) and to the first appearance.
//
// The entry owns its display children and its animations; it keeps a copy of the entry data the chat
// view gave it and only the node's id, never the record.
#pragma once

#include "engine/anim/Juggler.h"
#include "engine/display/NineSlice.h"
#include "engine/display/Picture.h"
#include "engine/ui/Label.h"
#include "velna/view/ChatFlow.h"
#include "velna/view/components/chat/ChatListEntry.h"

namespace velna {

class ChatMessageBubble : public ChatListEntry {
public:
    static constexpr float kSlideDistance = 22;
    static constexpr double kSlideSeconds = 0.2;

    ChatMessageBubble(AppContext& app, ViewServices& views, const ChatEntry& entry);
    ~ChatMessageBubble() override;

    void show() override;
    void hide() override;
    void dispose() override;
    float entryHeight() const override { return m_height; }

    // Sets the text and applies the width rule again.
    void setBubbleText(const std::string& text);

    bool live() const { return m_entry.sound; }
    bool showArrow() const { return m_entry.tail; }
    int64_t nodeId() const { return m_entry.nodeId; }
    bool shownOnce() const { return m_shownOnce; }

    engine::display::Container* bubbleGroup() const { return m_group; }
    engine::display::NineSlice* bubble() const { return m_bubble; }
    engine::display::Picture* tail() const { return m_tail; }
    engine::ui::Label* textLabel() const { return m_text; }
    engine::ui::Label* timeLabel() const { return m_time; }

protected:
    struct Style {
        bool rightSide = false;
        std::string tailTexture, bubbleTexture;
        engine::display::Rect centre;
        std::string textColorKey = "message_left";
        float lineSpacing = 0;
        float textTop = 0;       // text top below the bubble top
        float sideMargin = 0;    // P of the width rule
        float textInset = 0;     // text left from the bubble's left edge
        float timeGapRight = 0;  // time's right end left of the bubble's right edge
        float timeGapBelow = 0;  // time's top below the text's bottom
        float bottomMargin = 0;  // bubble bottom below the time
        std::string sound;
        bool marksRead = false;
    };
    virtual Style style() const = 0;
    // The look of the bubbles on the right (the player's messages and the right-hand party's).
    static Style rightSideStyle();
    // Builds what sits beside the time in the time group (the player's delivery marks).
    virtual void buildTimeExtras(engine::display::Container& timeGroup) {}
    // Width of the time group by the width rule (all marks count, visible or not).
    virtual float timeGroupWidth() const;
    // Runs on the first show: by default the bubble slides in when live and without its tail.
    virtual void firstAppearance();

    void slideIn();
    void onAddedToStage() override;
    void onRemovedFromStage() override;

    ChatEntry m_entry;
    Style m_style;
    engine::display::Container* m_group = nullptr;
    engine::display::Picture* m_tail = nullptr;
    engine::display::NineSlice* m_bubble = nullptr;
    engine::ui::Label* m_text = nullptr;
    engine::display::Container* m_timeGroup = nullptr;
    engine::ui::Label* m_time = nullptr;
    float m_height = 0;
    bool m_shownOnce = false;
    engine::anim::AnimHandle m_slide;

private:
    void layoutBubble();
};

}  // namespace velna
