#include "velna/view/Chat.h"

#include "engine/display/Picture.h"
#include "engine/display/Stage.h"
#include "velna/Config.h"
#include "velna/control/ChatController.h"
#include "velna/model/NodesModel.h"
#include "velna/model/SettingsModel.h"
#include "velna/view/components/chat/Backgrounds/AlternativeBg.h"
#include "velna/view/components/chat/Backgrounds/DefaultBg.h"
#include "velna/view/components/chat/ButtonTop.h"
#include "velna/view/components/chat/ChatList.h"
#include "velna/view/components/chat/MessageEntryFactory.h"
#include "velna/view/components/chat/bottom/ChatBottom.h"
#include "velna/view/components/chat/bottom/DecisionList.h"
#include "velna/view/components/chat/media/ChatPicture.h"
#include "velna/view/components/chat/media/Social.h"

namespace velna {

Chat::Chat(AppContext& app, ViewServices& views, float headerHeight, ChatHooks hooks)
    : MainView(app, views), m_headerHeight(headerHeight), m_hooks(std::move(hooks)) {
    setName("chat");
}

Chat::~Chat() = default;

void Chat::attach(ChatFlow& flow, ChatController& controller) {
    m_flow = &flow;
    m_controller = &controller;
    if (m_built) {
        ChatBottomHooks bottomHooks;
        bottomHooks.input = [this](const std::string& text) {
            if (m_flow) m_flow->inputSent(text);
        };
        bottomHooks.skip = [this] {
            if (m_controller) m_controller->skipCurrentDelay();
        };
        bottomHooks.showCurrency = m_hooks.showCurrency;
        bottomHooks.busyCountdown = m_hooks.busyCountdown;
        bottomHooks.infoPopup = m_hooks.infoPopup;
        bottomHooks.playSound = m_hooks.playSound;
        m_bottom->setHooks(bottomHooks);
        // The backgrounds come in above the base picture once the logic can say which one.
        if (!m_background) m_flow->setCurrentBg();
    }
}

void Chat::onAddedToStage() {
    if (!m_built) build();
}

void Chat::build() {
    m_built = true;
    const auto& config = *app.config;
    // A transparent full-screen picture at the bottom keeps taps on empty space inside the chat.
    if (auto bg = texture("bg")) {
        auto* base = addNew<engine::display::Picture>(bg);
        base->setWidth(static_cast<float>(config.stageWidth));
        base->setHeight(static_cast<float>(config.stageHeight));
        base->setAlpha(0);
        base->setTouchable(false);
    }
    auto bottom = std::make_unique<ChatBottom>(app, views);
    m_bottom = bottom.get();
    float listHeight = ChatList::listHeight(config, m_headerHeight, m_bottom->barHeight());
    auto list = std::make_unique<ChatList>(app, views, listHeight);
    m_list = list.get();
    m_list->setY(m_headerHeight - sy(12));
    // The history is laid out hidden; the list fades in when the chat is ready.
    m_list->setAlpha(0);
    addChild(std::move(list));
    m_bottom->setY(static_cast<float>(config.stageHeight) - m_bottom->barHeight());
    addChild(std::move(bottom));
    auto top = std::make_unique<ButtonTop>(app, views);
    m_top = top.get();
    m_top->setY(sy(900));
    addChild(std::move(top));
    m_top->setX(static_cast<float>(config.stageWidth) - m_top->width());
    m_top->setVisible(false);  // shown when the list asks for it
    m_connections.push_back(m_list->events.addEventListener(ChatList::SHOW_TOPBUTTON, [this](const nlohmann::json&) {
        if (m_top) m_top->show(true);
    }));
    m_connections.push_back(m_list->events.addEventListener(ChatList::HIDE_TOPBUTTON, [this](const nlohmann::json&) {
        if (m_top) m_top->show(false);
    }));
    m_connections.push_back(m_top->events.addEventListener(ButtonTop::SCROLL_BOTTOM, [this](const nlohmann::json&) {
        if (m_list) m_list->scrollToEnd(true, 0.4);
    }));
    if (m_flow && m_controller) attach(*m_flow, *m_controller);
}




void Chat::addEntry(const ChatEntry& entry) {
    if (m_disposed || !m_list) return;
    auto item = makeEntry(entry);
    if (!item) return;
    if (entry.kind == "DecisionList") m_decisions = static_cast<DecisionList*>(item.get());
    m_list->addItem(std::move(item));
}

void Chat::setOlderHistory(std::shared_ptr<const OlderHistory> older) {
    if (m_disposed || !m_list || !older) return;
    // The list asks for older entries only when it has paged in all it holds; each call walks
    // further back through the rows.
    auto end = std::make_shared<size_t>(older->rows());
    m_list->setOlderHistory([this, older = std::move(older), end](size_t atLeast) {
        std::vector<std::unique_ptr<ChatListEntry>> items;
        if (m_disposed) return items;
        for (const auto& entry : older->takeBefore(*end, atLeast))
            if (auto item = makeEntry(entry)) items.push_back(std::move(item));
        return items;
    });
}

std::unique_ptr<ChatListEntry> Chat::makeEntry(const ChatEntry& entry) {
    if (auto message = makeMessageEntry(app, views, entry)) return message;
    if (entry.kind == "DecisionList") {
        std::vector<NodeRecord*> options;
        for (int64_t id : entry.options)
            if (auto* node = app.nodesModel->getNodeById(id)) options.push_back(node);
        auto list = std::make_unique<DecisionList>(
            app, views, options,
            [this](int64_t nodeId) {
                if (m_flow) m_flow->decisionSelected(nodeId);
            },
            entry.sound);
        list->setSoundHook(m_hooks.playSound);
        list->setBottom(m_bottom);
        list->setGap(static_cast<float>(entry.gap));
        return list;
    }
    if (entry.kind == "ChatPicture") {
        ChatPictureHooks hooks;
        int64_t id = entry.nodeId;
        hooks.ready = [this, id] {
            if (m_flow) m_flow->pictureIsReady(id);
        };
        hooks.open = [this](const nlohmann::json& data, double x, double y, double w, double h) {
            if (m_controller) m_controller->showFullscreenPicture(data, x, y, w, h);
        };
        hooks.playSound = m_hooks.playSound;
        auto picture = std::make_unique<ChatPicture>(app, views, entry, hooks);
        picture->setGap(static_cast<float>(entry.gap));
        return picture;
    }
    if (entry.kind == "Social") {
        SocialHooks hooks;
        int64_t id = entry.nodeId;
        auto self = std::make_shared<Social*>(nullptr);
        hooks.goOn = [this, id, self] {
            // The offer leaves the chat: hidden and deaf at once, out of the list on the next frame
            // (its own tap is still running), and the story goes on.
            if (Social* social = *self) {
                social->setVisible(false);
                social->setTouchable(false);
                auto life = social->lifetime();
                if (views.juggler)
                    m_removals.push_back(views.juggler->delayedCall(0, [this, social, life] {
                        if (life.expired() || !m_list) return;
                        if (auto owned = m_list->removeItem(social)) owned->dispose();
                    }));
            }
            if (m_flow) m_flow->socialFinished(id);
        };
        hooks.openStore = m_hooks.openStore;
        hooks.share = m_hooks.share;
        hooks.playSound = m_hooks.playSound;
        auto social = std::make_unique<Social>(app, views, entry.sound, hooks);
        social->setGap(static_cast<float>(entry.gap));
        *self = social.get();
        return social;
    }
    return nullptr;
}

void Chat::chatReady() {
    if (!m_list || m_listIn) return;
    // The player has waited for this since the start: it is drawn as soon as the loop comes round,
    // not at the frame slot after the loading screen's last frame.
    if (views.stage) views.stage->requestFrameNow();
    auto listIn = [this] {
        m_listIn = true;
        // The fog drifts only while the chat loads: from now on nothing moves behind the list.
        if (m_background) m_background->stopAnimations();
        if (m_nextBackground) m_nextBackground->stopAnimations();
        for (auto* bg : m_fadingOut) bg->stopAnimations();
        if (m_list) m_list->refreshList();
    };
    if (!views.juggler || m_list->alpha() >= 1) {
        m_list->setAlpha(1);
        listIn();
        return;
    }
    m_listFade = views.juggler->tween(*m_list, LIST_FADE_SECONDS, {.alpha = 1.f, .onComplete = listIn});
}

void Chat::finishDecisionList(int64_t) {
    if (m_decisions) m_decisions->decisionFinished();
    m_decisions = nullptr;
}

void Chat::holdHistory(bool hold) {
    if (m_list) m_list->holdHistory(hold);
}

void Chat::scrollToEnd(double delaySeconds, bool force) {
    if (m_list) m_list->scrollToEnd(force, delaySeconds);
}

void Chat::setBottomMode(const std::string& kind, const nlohmann::json& payload) {
    if (m_bottom) m_bottom->setMode(kind, payload);
}

ChatBackground* Chat::placeBackground(std::unique_ptr<ChatBackground> bg) {
    // Index 1: right above the transparent base picture, below the list and the bar.
    auto* placed = bg.get();
    addChildAt(std::move(bg), std::min<size_t>(1, numChildren()));
    if (m_listIn) placed->stopAnimations();
    if (m_bottom) placed->setY(m_bottom->y() - sy(Config::defaultHeight));
    return placed;
}

void Chat::crossFadeTo(std::unique_ptr<ChatBackground> next, bool isDefault, const std::string& name) {
    // A change while a cross-fade runs overtakes it: the background that was fading in fades out with
    // the shown one, and only the newest one becomes current.
    auto* overtaken = m_nextBackground;
    if (overtaken) m_fadingOut.push_back(overtaken);
    auto* fresh = placeBackground(std::move(next));
    fresh->setAlpha(0);
    if (m_background) m_background->setBrightness(0);
    for (auto* bg : m_fadingOut) bg->setBrightness(0);
    fresh->setBrightness(0);
    if (app.settingsModel) app.settingsModel->setSetting("bg_brightness", 0);
    m_nextBackground = fresh;
    m_nextIsDefault = isDefault;
    m_nextName = name;
    // An overtaken background's fade-in is replaced by its fade-out, so its completion never runs; the
    // shown one is already on its way out then.
    if (overtaken)
        overtaken->fadeTo(0, TRANSITION_BG_OUT);
    else if (m_background)
        m_background->fadeTo(0, TRANSITION_BG_OUT);
    fresh->fadeTo(1, TRANSITION_BG_IN, [this, fresh] {
        if (fresh != m_nextBackground) return;
        if (m_background) removeChild(m_background);
        for (auto* bg : m_fadingOut) removeChild(bg);
        m_fadingOut.clear();
        m_background = fresh;
        m_backgroundIsDefault = m_nextIsDefault;
        m_backgroundName = m_nextName;
        m_nextBackground = nullptr;
    });
}

void Chat::setCurrentBg(const std::string& wanted, bool heroineChat) {
    if (!m_built) return;
    if (!heroineChat) {
        if (!m_background) {
            m_background = placeBackground(std::make_unique<AlternativeBg>(app, views, "background"));
            m_backgroundName = "background";
        }
        return;
    }
    const bool wantDefault = wanted == "default" || wanted.empty();
    // During a cross-fade the change is compared with the background fading in.
    const bool shown = m_nextBackground || m_background;
    const bool shownIsDefault = m_nextBackground ? m_nextIsDefault : m_backgroundIsDefault;
    const std::string& shownName = m_nextBackground ? m_nextName : m_backgroundName;
    if (shown && (shownIsDefault ? wantDefault : shownName == wanted)) return;
    if (wantDefault) {
        if (m_background)
            crossFadeTo(std::make_unique<DefaultBg>(app, views), true, "default");
        else {
            m_background = placeBackground(std::make_unique<DefaultBg>(app, views));
            m_backgroundIsDefault = true;
            m_backgroundName = "default";
        }
        return;
    }
    if (m_background) {
        crossFadeTo(std::make_unique<AlternativeBg>(app, views, wanted), false, wanted);
    } else {
        m_background = placeBackground(std::make_unique<AlternativeBg>(app, views, wanted));
        m_backgroundIsDefault = false;
        m_backgroundName = wanted;
    }
}

void Chat::setBgBrightness(const nlohmann::json& value) {
    if (m_background) m_background->setBrightness(ChatBackground::brightnessValue(value));
}

void Chat::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    if (m_background) m_background->stopAnimations();
    m_connections.clear();
    m_decisions = nullptr;
    if (m_list) m_list->dispose();
}

}  // namespace velna
