// Set-up, coming in and tap of the picture message; see ChatPicture.h.
#include "velna/view/components/chat/media/ChatPicture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/assets/AssetManager.h"
#include "engine/display/Filter.h"
#include "engine/display/NineSlice.h"
#include "engine/display/Picture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "velna/Config.h"
#include "velna/model/NodesModel.h"
#include "velna/model/SettingsModel.h"
#include "velna/model/StoryValue.h"
#include "velna/utils/date/DateUtil.h"

namespace velna {

using engine::display::Picture;

namespace {

// The white ring of the "loading" spinner sheet, cut from its texture by the sheet's region list.
std::shared_ptr<engine::display::Texture> loadingRing(const ViewServices& views) {
    // A missing asset manager, sheet, region list or ring entry yields null, and startLoading()
    // then leaves the spinner hidden.
    if (!views.assets) return nullptr;
    auto sheet = views.assets->getTexture("loading");
    auto regions = views.assets->getObject("loading");
    if (!sheet || !regions || !regions->contains("SubTexture")) return nullptr;
    for (const auto& r : (*regions)["SubTexture"]) {
        if (r.value("name", "") != "mc/loading_white_mc") continue;
        engine::display::Rect rect{r.value("x", 0.f), r.value("y", 0.f), r.value("width", 0.f),
                                   r.value("height", 0.f)};
        // The ring is a region over the sheet's own source, so no pixels are loaded separately for
        // it.
        return std::make_shared<engine::display::Texture>(sheet->source(), rect, "mc/loading_white_mc");
    }
    return nullptr;
}

}  // namespace

ChatPicture::ChatPicture(AppContext& app, ViewServices& views, const ChatEntry& entry, ChatPictureHooks hooks)
    : ChatListEntry(app, views), m_entry(entry), m_hooks(std::move(hooks)) {
    setGap(static_cast<float>(entry.gap));
}

ChatPicture::~ChatPicture() = default;

NodeRecord* ChatPicture::node() const {
    // The node is looked up by id on each call instead of being kept, so callers must handle null.
    return app.nodesModel ? app.nodesModel->getNodeById(m_entry.nodeId) : nullptr;
}

bool ChatPicture::finishedNode() const {
    auto* n = node();
    // Without a node the entry itself decides: a live one, with sound set, counts as unfinished,
    // and one from the history as finished.
    return n ? n->status == status::kFinished : !m_entry.sound;
}

std::shared_ptr<engine::display::Texture> ChatPicture::pictureTexture(const AppContext& app,
                                                                      const ViewServices& views,
                                                                      const std::string& filename,
                                                                      const std::string& fallback) {
    if (!views.assets) return nullptr;
    // Without a settings model the language counts as "de". With "en" and the name "beach" the
    // lookup tries "beach_en", then "beach", then the fallback; an empty name goes straight to the
    // fallback.
    std::string language = app.settingsModel ? app.settingsModel->getString("language") : "de";
    if (!filename.empty()) {
        if (language != "de")
            if (auto en = views.assets->getTexture(filename + "_en")) return en;
        if (auto t = views.assets->getTexture(filename)) return t;
    }
    return views.assets->getTexture(fallback);
}

void ChatPicture::onAddedToStage() {
    if (!m_built) build();
}

void ChatPicture::onRemovedFromStage() {
    // A blur still fading ends at once; the coming-in keeps its time so the story still moves on.
    if (m_blurFade.active()) {
        m_blurFade.cancel();
        m_currentBlur = 0;
        // Sets the same end state for the picture as the fade's onComplete, so it does not stay
        // half blurred.
        if (m_picture) m_picture->setFilter(nullptr);
    }
}

void ChatPicture::build() {
    m_built = true;
    const auto& p = m_entry.payload;
    const std::string side = story::payloadText(p, "side");
    // A payload without a side is treated as a left-hand picture.
    const bool left = side.empty() || side == "left";

    auto bubbleTexture = texture(left ? "message_bg" : "message_right_bg");
    engine::display::Rect grid =
        left ? engine::display::Rect{25, 25, 25, 25} : engine::display::Rect{15, 15, 15, 15};
    m_bubble = addNew<engine::display::NineSlice>(bubbleTexture, grid);
    m_bubble->setName("picture_bubble");

    m_frameW = sx(kFrameWidth);
    m_frameH = sy(kFrameHeight);
    m_frame = addNew<engine::display::Container>();
    m_frame->setName("picture_frame");
    m_frame->setPosition(10, 10);
    // The clip does the actual cutting: the picture may be larger than the frame and is moved
    // behind it.
    m_frame->setClipRect(engine::display::Rect{0, 0, m_frameW, m_frameH});

    m_picture = m_frame->addNew<Picture>(pictureTexture(app, views, story::payloadText(p, "filename"), "bg"));
    m_picture->setName("picture");
    m_picture->setAlpha(PICTURE_ALPHA);

    // The visible cut: the picture covers the frame, shifted by the fractions x and y. A picture
    // larger than it needs is scaled down until it just covers the frame and its shift, so that the
    // frame shows the whole picture's cut rather than its top left corner; a smaller one is widened.
    float pw = m_picture->texture() ? m_picture->texture()->width() : 0;
    float ph = m_picture->texture() ? m_picture->texture()->height() : 0;
    // A missing texture gives size 0, which skips the fitting and so avoids dividing by zero.
    if (pw > 0 && ph > 0) {
        const float fx = static_cast<float>(story::payloadNumber(p, "x").value_or(0));
        const float fy = static_cast<float>(story::payloadNumber(p, "y").value_or(0));
        const float r = pw / ph;
        float w = pw, h = ph, pX, pY;
        // The scale at which the picture just covers the frame plus its shift. For a 371 by 471
        // frame, a 1000 by 1000 picture, x = 0.1 and y = 0, it is max(0.408, 0.471) = 0.471: the
        // picture becomes 471 square and moves left by 37.1.
        const float cover = std::max(m_frameW * (1 + fx) / pw, m_frameH * (1 + fy) / ph);
        if (cover < 1) {
            w = pw * cover;
            h = ph * cover;
            pX = m_frameW * fx;
            pY = m_frameH * fy;
        } else {
            // Too narrow for the frame: the width grows to frame plus shift and the height follows
            // the aspect ratio. A 300 by 600 picture with x = 0.1 becomes 408.1 by 816.2 for a 371
            // wide frame.
            if (m_frameW > w) {
                pX = m_frameW * fx;
                w = m_frameW + pX;
                h = w / r;
            } else {
                pX = w * fx;
            }
            // Tests the height as it stands after any widening above, so a picture that has
            // already grown tall enough is not enlarged again.
            if (m_frameH > h) {
                pY = m_frameH * fy;
                h = m_frameH + pY;
                w = h * r;
            } else {
                pY = h * fy;
            }
        }
        m_picture->setScaleX(w / pw);
        m_picture->setScaleY(h / ph);
        // The negative offset pushes the skipped left and top parts out of the clip rectangle.
        m_picture->setPosition(-pX, -pY);
    }

    if (!finishedNode()) {
        // The strength must equal the initial m_currentBlur, 10, because comeIn() starts its fade
        // from that value.
        m_blur = std::make_shared<engine::display::BlurFilter>(10.f);
        m_picture->setFilter(m_blur);
    }

    // With the frame at 10, 10 this leaves a border of 10 at the left, top and right, and 15 at
    // the bottom.
    const float bubbleW = m_frameW + 20, bubbleH = m_frameH + 25;
    m_bubble->setSize(bubbleW, bubbleH);

    std::string time;
    if (app.dateUtil) {
        auto* n = node();
        // The node's own start date wins over the entry's time; if neither is above zero the label
        // stays empty.
        int64_t start = n && n->date_start > 0 ? n->date_start : m_entry.time;
        if (start > 0) time = app.dateUtil->getTime(start);
    }
    m_time = addNew<engine::ui::Label>(
        time, engine::text::TextFormat{.font = "Lato-Light", .size = sy(14), .color = color("message_time")});
    m_time->setName("picture_time");
    // Right-aligned over the picture: in a bubble 391 by 496, a time 40 wide sits at 331, 456.
    m_time->setPosition(bubbleW - 20 - m_time->textWidth(), bubbleH - 40);

    m_loading = addNew<Picture>(loadingRing(views));
    m_loading->setName("picture_loading");
    m_loading->setTouchable(false);
    m_loading->setVisible(false);
    if (auto t = m_loading->texture()) {
        const float s = static_cast<float>(app.config->stageScaleY / 2);
        // The pivot in the middle makes the ring turn on the spot and lets it be placed by its
        // centre.
        m_loading->setPivotX(t->width() / 2);
        m_loading->setPivotY(t->height() / 2);
        m_loading->setScale(s);
    }
    m_loading->setPosition(bubbleW / 2, bubbleH / 2);

    // Added last so that it lies above the other parts and covers the whole bubble. It takes no
    // taps until setPct() reaches 100.
    m_button = addNew<engine::ui::Button>();
    m_button->setName("picture_button");
    m_button->setSize(bubbleW, bubbleH);
    m_button->setTouchable(false);
    m_tap = m_button->triggered().connect([this] {
        if (!m_hooks.open) return;
        nlohmann::json data = {{"filename", story::payloadText(m_entry.payload, "filename")},
                               {"scale_type", story::payloadText(m_entry.payload, "scale_type")}};
        // The left edge is the one fixed at build time, while y() is read at the tap because the
        // list decides the entry's height position later.
        m_hooks.open(data, m_posX, y(), m_frameW, m_frameH);
    });

    const bool speed = app.settingsModel && app.settingsModel->getInt("speedmode") == 1;
    const double delay = story::payloadNumber(p, "delay_writing").value_or(0);
    // Finished pictures, speed mode and nodes without a writing delay skip the ring and come in at
    // once. This must follow the creation of the picture, ring and button, since comeIn() and
    // setPct() work on them.
    if (finishedNode() || speed || delay <= 0) {
        setPct(100);
    } else {
        startLoading();
        setPct(100, delay);
    }

    const float stageW = static_cast<float>(app.config->stageWidth);
    // With sx(24) equal to 24, a left picture starts at 31; on a stage 750 wide, a right one 391
    // wide starts at 750 - 55 - 391 = 304.
    setX(left ? sx(24) + 7 : stageW - (2 * sx(24) + 7) - bubbleW);
    m_posX = x();
    m_heightKnown = false;
    // Hiding does not stop a delayed coming-in, so the picture may become ready before it is
    // shown.
    hide();
}

float ChatPicture::entryHeight() const {
    if (!m_heightKnown) {
        // Measured only when asked for after a change; the cache is mutable so that this const
        // getter can fill it.
        m_height = height();
        m_heightKnown = true;
    }
    return m_height;
}

void ChatPicture::childGeometryChanged(engine::display::DisplayObject* child) {
    ChatListEntry::childGeometryChanged(child);
    m_heightKnown = false;
}

void ChatPicture::setPct(double pct, double delay) {
    // Values below 100 are ignored; there is no partial progress.
    if (pct < 100) return;
    if (m_button) m_button->setTouchable(true);
    if (delay > 0 && views.juggler) {
        // The handle is kept so that dispose() can cancel the call, which captures this. Without a
        // juggler the delay is dropped and the picture comes in directly.
        m_comeIn = views.juggler->delayedCall(delay, [this] { comeIn(); });
    } else {
        comeIn();
    }
}

void ChatPicture::comeIn() {
    // Further calls do nothing, so the sound and the ready report cannot repeat.
    if (m_cameIn) return;
    m_cameIn = true;
    if (m_blur && views.juggler) {
        // The blur falls from 10 to 0 in whole steps over 0.3 s, then goes.
        auto t = std::make_unique<engine::anim::Tween>(nullptr, 0.3);
        // The exact level lives outside m_currentBlur, which holds only the rounded value. Both
        // tween functions share it, so the rounding does not disturb the fade.
        auto level = std::make_shared<float>(static_cast<float>(m_currentBlur));
        t->animate([level] { return *level; },
                   [this, level](float v) {
                       *level = v;
                       // Rounding up keeps some blur until the very end: 9.2 gives 10 and 0.4
                       // still gives 1.
                       m_currentBlur = static_cast<int>(std::ceil(v));
                       m_blur->setStrength(static_cast<float>(m_currentBlur));
                   },
                   0.f);
        t->onComplete([this] {
            m_currentBlur = 0;
            m_picture->setFilter(nullptr);
            m_blur.reset();
        });
        m_blurFade = views.juggler->add(std::move(t));
    } else {
        // Reached for a picture that never had a blur or when there is no juggler: the end state
        // is set without a fade.
        m_currentBlur = 0;
        if (m_picture) m_picture->setFilter(nullptr);
        m_blur.reset();
    }
    stopLoading();
    if (m_entry.sound && m_hooks.playSound) m_hooks.playSound("image_received");
    // Reported after the ring has stopped and the sound has been asked for, but without waiting
    // for the blur fade. The flag is set even if no ready hook is present.
    if (!m_readyRaised) {
        m_readyRaised = true;
        if (m_hooks.ready) m_hooks.ready();
    }
}

void ChatPicture::startLoading() {
    // Without a ring texture or juggler there is simply no spinner; setPct() handles the coming-in
    // independently of it.
    if (!m_loading || !m_loading->texture() || !views.juggler) return;
    m_loading->setVisible(true);
    m_heightKnown = false;
    m_spin = views.juggler->tween(*m_loading, 0.9,
                                  {.rotation = static_cast<float>(2 * std::numbers::pi), .repeatCount = 0});
}

void ChatPicture::stopLoading() {
    // Also called for pictures that came in without a spinner, where there is no spin to stop.
    m_spin.cancel();
    if (m_loading) m_loading->setVisible(false);
    m_heightKnown = false;
}

void ChatPicture::show() {
    ChatListEntry::show();
    auto* n = node();
    // Only an unread node is passed on, so showing the entry again does not mark it a second time.
    if (n && n->read == 0 && app.nodesModel) app.nodesModel->setMessageRead(*n);
}

void ChatPicture::dispose() {
    // Stops the pending callbacks and the tap before the hooks are emptied, so the owner is no
    // longer called. The parts stay in place and m_built stays true, so a later adding does not
    // build them again.
    m_comeIn.cancel();
    m_blurFade.cancel();
    m_spin.cancel();
    m_tap.disconnect();
    m_hooks = {};
}

}  // namespace velna
