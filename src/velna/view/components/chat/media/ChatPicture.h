// A picture message in the chat list: the story's picture in a bubble, cut to a fixed frame, that
// comes in blurred behind a loading ring over the node's writing delay and then reports that it is
// ready. A tap opens the full-screen viewer (through the owner's hook) even while it is coming in.
//
// Made by the chat view from the node's entry and owned by the chat list. It holds a copy of the
// node's payload; the node itself belongs to the node model.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/Juggler.h"
#include "engine/core/Signal.h"
#include "velna/view/ChatFlow.h"
#include "velna/view/components/chat/ChatListEntry.h"

namespace engine::display {
class BlurFilter;
class NineSlice;
class Picture;
}  // namespace engine::display
namespace engine::ui {
class Button;
class Label;
}  // namespace engine::ui

namespace velna {

struct ChatPictureHooks {
    // The picture has come in ("pictureIsReady"); raised once.
    std::function<void()> ready;
    // A tap: picture data {filename, scale_type}, the entry's left edge and its top in the chat list, and the
    // frame's width and height (ChatController::showFullscreenPicture takes these).
    std::function<void(const nlohmann::json& pictureData, double x, double y, double width, double height)>
        open;
    // Plays an interface sound; the owner checks that sound is active.
    std::function<void(const std::string& name)> playSound;
};

class ChatPicture : public ChatListEntry {
  public:
    static constexpr const char* EVENT_PICTUREREADY = "pictureIsReady";
    static constexpr float PICTURE_ALPHA = 0.7f;
    static constexpr float kFrameWidth = 371;
    static constexpr float kFrameHeight = 471;

    // entry: the "ChatPicture" entry of the chat flow (node id, time, payload, sound = live picture).
    ChatPicture(AppContext& app, ViewServices& views, const ChatEntry& entry, ChatPictureHooks hooks = {});
    ~ChatPicture() override;

    void setHooks(ChatPictureHooks hooks) { m_hooks = std::move(hooks); }

    // pct 100 makes the entry tappable at once and lets the picture come in after delay seconds.
    void setPct(double pct, double delay = 0);

    // The texture the chat shows for a picture name: the English variant when the language is not
    // German and it exists, else the picture itself, else fallback.
    static std::shared_ptr<engine::display::Texture> pictureTexture(const AppContext& app,
                                                                    const ViewServices& views,
                                                                    const std::string& filename,
                                                                    const std::string& fallback);

    bool cameIn() const { return m_cameIn; }
    int currentBlur() const { return m_currentBlur; }
    float posX() const { return m_posX; }
    engine::display::Picture* picture() const { return m_picture; }
    engine::display::Container* frame() const { return m_frame; }

    void show() override;
    void dispose() override;
    std::string type() const override { return "picture"; }
    // The height of its bounds, kept until one of its parts moves or changes size or the loading ring
    // is shown or hidden: the list asks every entry's height each time a page is stacked.
    float entryHeight() const override;

  protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;
    void childGeometryChanged(engine::display::DisplayObject* child) override;

  private:
    void build();
    void comeIn();
    void startLoading();
    void stopLoading();
    NodeRecord* node() const;
    bool finishedNode() const;

    ChatEntry m_entry;
    ChatPictureHooks m_hooks;
    bool m_built = false;
    bool m_cameIn = false;
    bool m_readyRaised = false;
    int m_currentBlur = 10;
    float m_posX = 0;
    float m_frameW = 0, m_frameH = 0;
    mutable float m_height = 0;
    mutable bool m_heightKnown = false;
    std::shared_ptr<engine::display::BlurFilter> m_blur;
    engine::display::NineSlice* m_bubble = nullptr;
    engine::display::Container* m_frame = nullptr;
    engine::display::Picture* m_picture = nullptr;
    engine::ui::Label* m_time = nullptr;
    engine::display::Picture* m_loading = nullptr;
    engine::ui::Button* m_button = nullptr;
    engine::core::Connection m_tap;
    engine::anim::AnimHandle m_comeIn, m_blurFade, m_spin;
};

}  // namespace velna
