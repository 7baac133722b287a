/*
 * Puts the header together when it joins the stage and takes it apart when it leaves, so the part
 * pointers are null in between and the setters check them. Sizes and places are design points
 * times stageScaleY. The right side is a chain: the menu button fixes the balance's right edge,
 * and the balance fixes the phone-call button. After that two model signals drive it: a settings
 * answer shows the balance, and a changed call shows the phone-call button.
 */
#include "velna/view/components/header/Header.h"

#include "velna/Config.h"
#include "velna/model/ChatTypesModel.h"
#include "velna/model/PhonecallsModel.h"
#include "velna/model/SettingsModel.h"

namespace velna {

Header::Header(AppContext& app, ViewServices& views, Actions actions, double statusBarHeight)
    : MainView(app, views), m_actions(std::move(actions)), m_statusBarHeight(statusBarHeight) {
    setName("header");
}

Header::~Header() = default;

void Header::onAddedToStage() {
    // Comes before the checks, which do nothing while the parts are null.
    build();
    if (app.settingsModel)
        m_answers = app.settingsModel->answerTakenOver.connect([this] { checkCurrencyShow(); });
    if (app.phonecallsModel)
        m_calls = app.phonecallsModel->phonecallChanged.connect([this] { checkPhonecall(); });
    // Asks once directly, because a call that was already waiting may have been signalled before
    // the header listened.
    checkPhonecall();
}

void Header::onRemovedFromStage() {
    m_answers.disconnect();
    m_calls.disconnect();
    m_phonecallTap.disconnect();
    m_blink.cancel();
    // The pointers are cleared along with the parts they point to; a null m_background is also
    // what lets build() run again on the next arrival.
    m_avatar = nullptr, m_title = nullptr, m_busy = nullptr, m_battery = nullptr;
    m_currency = nullptr, m_phonecall = nullptr, m_menu = nullptr, m_background = nullptr, m_row = nullptr;
    removeChildren();
}

void Header::build() {
    if (m_background) return;
    const auto& c = *app.config;
    auto* type = app.chatTypesModel ? app.chatTypesModel->getActiveType() : nullptr;
    m_defaultType = type && type->default_type == 1;
    const float s = float(c.stageScaleY);
    // The row starts below the status bar and safe space, while the background reaches up behind
    // them. At scale 0.5 with a status bar of 20 and no safe space, top is 20 and the height 78.
    const float top = float(m_statusBarHeight + c.getSafeSpace());
    m_height = 116 * s + top;

    m_background = addNew<engine::display::Picture>(texture("header_bg"));
    m_background->setName("header_bg");
    m_background->setWidth(float(c.stageWidth));
    m_background->setHeight(m_height);
    m_background->setTouchable(false);

    m_row = addNew<engine::display::Container>();
    m_row->setName("header_row");
    m_row->setY(top);

    // Left empty for other chat types, which gives an avatar without a button.
    std::function<void(Avatar&)> avatarTap;
    if (m_defaultType) {
        avatarTap = [this](Avatar& a) {
            if (m_actions.showFullscreenPicture)
                m_actions.showFullscreenPicture({{"filename", "velnaprofil"}, {"scale_type", "vertical"}}, -1,
                                                -1, a.width(), a.height());
        };
    }
    m_avatar = m_row->addNew<Avatar>(app, views, s, std::move(avatarTap));
    m_avatar->setPosition(15 * s, 10 * s);

    // A title set before the build wins over the chat type's name, even an empty one, since
    // value_or only asks whether a title was set.
    m_title = m_row->addNew<engine::ui::Label>(
        m_titleText.value_or(type ? type->username_left : ""),
        engine::text::TextFormat{.font = "Lato-Regular", .size = 42 * s, .color = color("header_user")});
    m_title->setName("header_title");
    m_title->setPosition(125 * s, 14 * s);

    m_busy = m_row->addNew<VelnaBusy>(app, views, 28 * s);
    m_busy->setPosition(125 * s, 66 * s);

    m_battery = m_row->addNew<VelnaBattery>(app, views, s);

    m_menu = m_row->addChild(std::make_unique<MenuButton>(
        texture("btn_menu"), 60 * s, m_actions.toggleMainMenu, m_actions.soundActive, views.assets));
    m_menu->setPosition(float(c.stageWidth) - 15 * s - 60 * s, 23 * s);

    m_currency = m_row->addNew<Currency>(app, views, s, m_defaultType, m_actions.toggleCurrencyShop,
                                         [this] { layoutRight(); });
    m_currency->setY(23 * s);

    m_phonecall = m_row->addNew<engine::ui::Button>(texture("phonecall_btn"));
    m_phonecall->setName("phonecall_btn");
    m_phonecall->setSize(80 * s, 40 * s);
    m_phonecall->setY(33 * s);
    m_phonecall->setVisible(false);
    m_phonecallTap = m_phonecall->triggered().connect([this] {
        if (m_actions.showPhoneCall) m_actions.showPhoneCall();
    });

    // Needs the menu button in place already.
    m_currency->setRightEdge(m_menu->x() - 12 * s);
    // Called directly as well, because setRightEdge() reports back only if the balance really
    // moved.
    layoutRight();
    placeBattery();
}

void Header::layoutRight() {
    // The balance can report a move from inside its own constructor, when neither pointer is set
    // yet.
    if (!m_phonecall || !m_currency) return;
    const float s = float(app.config->stageScaleY);
    m_phonecall->setX(m_currency->x() - 10 * s - m_phonecall->width());
}

void Header::setTitle(const std::string& title) {
    // Kept apart from the label so that the title survives a rebuild.
    m_titleText = title;
    if (!m_title) return;
    m_title->setText(title);
    placeBattery();
}

// Must follow every change of the title's text, since it starts from the label's measured width.
// It centres the battery on the title: at scale 1 a label 50 high puts it 13 below the label's
// top.
void Header::placeBattery() {
    const float s = float(app.config->stageScaleY);
    m_battery->setPosition(m_title->x() + m_title->width() + 12 * s,
                           m_title->y() + (m_title->height() - 24 * s) / 2);
}

void Header::setOnline(bool online) {
    if (m_busy) m_busy->setText(transl(online ? "benutzer_online" : "user_offline"), !online);
}

void Header::checkCurrencyShow() {
    // show() still refuses when the chat type is not the default one.
    if (m_currency && !m_currency->visible()) m_currency->show();
}

void Header::checkPhonecall() {
    if (!m_phonecall || !app.phonecallsModel || !m_defaultType) return;
    auto call = app.phonecallsModel->getCurrentPhonecall();
    if (!call) return;
    m_phonecall->setVisible(true);
    // A blink that is cut short may have left the button partly faded.
    m_phonecall->setAlpha(1);
    m_blink.cancel();
    // Passes alternate between fading out and fading in, so an even number of them ends with the
    // button opaque.
    if (call->has_clicked != 1)
        m_blink = views.juggler->tween(*m_phonecall, kBlinkSeconds,
                                       {.alpha = 0.f, .repeatCount = kBlinkPasses, .reverse = true});
}

}  // namespace velna
