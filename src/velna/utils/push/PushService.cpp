/*
 * The constructor sets the platform up and m_ready records whether that worked; the other public
 * calls depend on it. checkAuth either registers the device or asks the player, and the answer
 * comes back through the private listener methods. A permission change runs checkAuth again, so a
 * granted permission leads on to registration, and reported tokens end in saveToken.
 */
#include "velna/utils/push/PushService.h"

#include "velna/Config.h"
#include "velna/model/SettingsModel.h"

namespace velna {

PushService::PushService(AppContext& app, RemotePush* platform, std::function<void()> checkNotificationAuth)
    : m_app(app), m_platform(platform), m_checkNotificationAuth(std::move(checkNotificationAuth)) {
    if (!m_platform || !m_platform->isSupported()) return;
    try {
        PushSetup setup;
        if (m_app.config) setup.senderId = m_app.config->setting("push_sender_id");
        m_platform->setup(setup, this);
        m_ready = true;
        // Asked for only while no token is stored; later ones arrive as reports.
        if (m_app.settingsModel && m_app.settingsModel->getString("push_id").empty()) {
            std::string token = m_platform->deviceToken();
            if (!token.empty()) saveToken(token);
        }
    } catch (...) {
        // A push service that cannot be set up leaves the app running without remote push.
        m_ready = false;
        // Set-up may have taken the listener before it threw, and the destructor skips this call
        // when m_ready is false.
        m_platform->stopListening();
    }
}

PushService::~PushService() {
    if (m_ready) m_platform->stopListening();
}

bool PushService::isSupported() const {
    return m_ready;
}

PushAuth PushService::authStatus() const {
    return m_ready ? m_platform->authStatus() : PushAuth::Denied;
}

const char* PushService::authName(PushAuth auth) {
    switch (auth) {
        case PushAuth::Authorised:
            return "authorized";
        case PushAuth::NotDetermined:
            return "not_determined";
        case PushAuth::Denied:
            return "denied";
    }
    // Reached only by a value outside the enumeration.
    return "denied";
}

void PushService::checkAuth() {
    if (!m_ready) return;
    switch (m_platform->authStatus()) {
        case PushAuth::Authorised:
            m_platform->registerDevice();
            break;
        case PushAuth::NotDetermined:
            m_platform->requestPermission();
            break;
        case PushAuth::Denied:
            break;
    }
}

void PushService::permissionChanged() {
    checkAuth();
}

void PushService::tokenChanged(const std::string& token) {
    saveToken(token);
}

void PushService::registrationSucceeded(const std::string& token) {
    saveToken(token);
    if (m_checkNotificationAuth) m_checkNotificationAuth();
}

void PushService::unregistered() {
    // Written directly because saveToken ignores empty tokens. The emptied push_id also makes the
    // next construction ask the platform for its token.
    if (m_app.settingsModel) m_app.settingsModel->setSetting("push_id", "");
}

void PushService::saveToken(const std::string& token) {
    // An empty token must not overwrite a stored one, and the context may hold no settings model
    // at this moment.
    if (!token.empty() && m_app.settingsModel) m_app.settingsModel->savePushId(token);
}

}  // namespace velna
