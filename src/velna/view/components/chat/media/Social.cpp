// Layout and choices of the social offer; see Social.h.
#include "velna/view/components/chat/media/Social.h"

#include <algorithm>

#include "velna/Config.h"
#include "velna/model/SettingsModel.h"
#include "velna/view/components/chat/media/SocialItem.h"

namespace velna {

Social::Social(AppContext& app, ViewServices& views, bool sound, SocialHooks hooks)
    : OptionsEntry(app, views), m_sound(sound), m_hooks(std::move(hooks)) {}

Social::~Social() = default;

void Social::onAddedToStage() {
    if (!m_built) build();
}

void Social::onRemovedFromStage() { m_fade.cancel(); }

void Social::build() {
    m_built = true;
    play("decision_appear");
    m_group = addNew<engine::display::Container>();
    m_group->setName("social_group");
    const float width = static_cast<float>(app.config->stageWidth) / 3 - 9;
    struct Kind {
        const char* type;
        const char* background;
    };
    const Kind kinds[] = {{"bewertung", "decision_long_1"}, {"facebook", "decision_long_2"}, {"weiter", "decision_long_2"}};
    float x = 7;
    for (const auto& k : kinds) {
        auto* item = m_group->addNew<SocialItem>(app, views, k.type, width, k.background);
        item->setName(std::string("social_") + k.type);
        item->setX(x);
        x += width + 5;
        m_taps.push_back(item->selected().connect([this](const nlohmann::json& data) {
            play("decision_click");
            choose(data.value("type", std::string()));
        }));
        m_items.push_back(item);
    }
    float height = sy(SocialItem::kBaseHeight);
    for (auto* i : m_items) height = std::max(height, i->bubbleHeight());
    for (auto* i : m_items) i->setBubbleHeight(height);
    // The list may have shown the entry before it reached the stage (a reload replays the chat before
    // it is on stage): that request holds, with the row fading in; otherwise it waits hidden.
    if (m_status == STATUS_SHOWN)
        show();
    else
        hide();
}

void Social::choose(const std::string& type) {
    if (m_done) return;
    m_choice = type;
    if (type == "bewertung" || type == "facebook") {
        // Either earns the shorter waits from now on; the entry stays so both can be done.
        if (app.settingsModel) {
            app.settingsModel->saveEvent({{"kind", type == "bewertung" ? "vote_clicked" : "share_clicked"}});
            app.settingsModel->setSetting("delay_bonus", 1);
        }
        auto& open = type == "bewertung" ? m_hooks.openStore : m_hooks.share;
        if (open) open();
    } else if (type == "weiter") {
        m_done = true;
        m_taps.clear();
        auto goOn = m_hooks.goOn;
        if (goOn) goOn();  // may remove and destroy this entry
    }
}

void Social::dispose() {
    m_fade.cancel();
    m_taps.clear();
    m_hooks = {};
}

}  // namespace velna
