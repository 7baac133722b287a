/*
 * Hands local notifications to the platform service and turns what the service reports back into
 * settings and game events. The constructor waits for the database, then setUp subscribes to the
 * service and describes the channel and the answer action to it. Sending, cancelling and asking
 * for permission do nothing where notifications aren't supported. The two callbacks
 * skipCurrentDelay and permissionGranted are set from outside and may be empty, so they are tested
 * before each call.
 */
#include "velna/model/NotificationsModel.h"

#include "velna/Config.h"
#include "velna/model/NodesModel.h"
#include "velna/model/SettingsModel.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

namespace notify = platform::notify;

NotificationsModel::NotificationsModel(AppContext& app, notify::NotificationService* service)
    : MainModel(app), m_service(service) {
    // The settings row is read only to start after the database has answered.
    std::weak_ptr<bool> alive = m_alive;
    // The answer may come after this model is destroyed; the weak pointer then no longer locks,
    // and the callback leaves before it touches a member. The rows are ignored, so a failed query
    // starts the model too.
    app.db->query("SELECT id FROM settings", [this, alive](std::optional<Rows>) {
        if (!alive.lock()) return;
        try {
            if (isSupported()) setUp();
        } catch (const std::exception&) {
            // The app runs without notifications then.
        }
        // Sent even without a service or after an exception in setUp, so that start-up code
        // waiting for this model can go on.
        dispatchEvent(MODEL_WAS_INITIATED);
    });
}

NotificationsModel::~NotificationsModel() { *m_alive = false; }

// Needs a service that isn't null, which the constructor makes sure of through isSupported. The
// listeners are connected before the service's own setup call, so a report sent during that call
// already finds them.
void NotificationsModel::setUp() {
    m_connections.push_back(
        m_service->authorisationChanged.connect([this](const std::string& state) { onAuthorisationChanged(state); }));
    m_connections.push_back(m_service->actionPerformed.connect(
        [this](const notify::LocalNotification& n, const std::string& action) { onAction(n, action); }));
    // Received and selected notifications are listened to but not acted on.
    m_connections.push_back(m_service->notificationReceived.connect([](const notify::LocalNotification&) {}));
    m_connections.push_back(m_service->notificationSelected.connect([](const notify::LocalNotification&) {}));
    notify::ServiceSetup setup;
    setup.channelId = kChannelId;
    setup.channelName = kChannelName;
    setup.showInForeground = false;
    setup.categories.push_back({kCategory, kActionTitle, kActionId, kIcon});
    m_service->setup(setup);
}

bool NotificationsModel::isSupported() const { return m_service && m_service->isSupported(); }

std::string NotificationsModel::authStatus() const { return isSupported() ? m_service->authStatus() : notify::kDenied; }

void NotificationsModel::checkAuth() {
    if (!isSupported()) return;
    auto state = m_service->authStatus();
    if (state == notify::kAuthorised) m_service->registerForNotifications();
    else if (state == notify::kNotDetermined) m_service->requestAuthorisation();
}

void NotificationsModel::sendNotification(int64_t id, std::string alert, const std::string& title,
                                          const std::string& body, const nlohmann::json& payload,
                                          const std::string& category, int64_t delaySeconds, bool repeat) {
    if (!isSupported()) return;
    if (alert.empty()) alert = "Velna";
    // A notification without title or body is dropped silently, whereas an empty alert gets a
    // default above.
    if (title.empty() || body.empty()) return;
    notify::LocalNotification n;
    // -1 means that the caller gives no id; the field then keeps its default.
    if (id != -1) n.id = id;
    n.alert = alert;
    n.title = title;
    n.body = body;
    n.smallIcon = kIcon;
    n.largeIcon = kIcon;
    if (!category.empty()) n.category = category;
    // The payload travels as JSON text, which onAction parses again when the player uses the
    // action.
    if (!payload.is_null()) n.payload = payload.dump();
    n.delaySeconds = delaySeconds;
    n.repeat = repeat;
    m_service->schedule(n);
}

void NotificationsModel::cancelNotifications() {
    if (isSupported()) m_service->cancelAll();
}

void NotificationsModel::cancelNotification(int64_t id) {
    if (isSupported()) m_service->cancel(id);
}

void NotificationsModel::softDispose() { m_connections.clear(); }

// Every state other than authorised, an undecided one included, is stored as "denied" and cancels
// what is scheduled.
void NotificationsModel::onAuthorisationChanged(const std::string& state) {
    if (!app.settingsModel) return;
    if (state == notify::kAuthorised) {
        app.settingsModel->setSetting("push_auth", "authorized");
        if (app.config && app.config->os() == "ios" && permissionGranted) permissionGranted();
    } else {
        app.settingsModel->setSetting("push_auth", "denied");
        cancelNotifications();
    }
}

void NotificationsModel::onAction(const notify::LocalNotification& notification, const std::string&) {
    if (!notification.payload) return;
    // With exceptions switched off, malformed text yields a discarded value, which isn't an object
    // and so ends at the next check.
    auto payload = nlohmann::json::parse(*notification.payload, nullptr, false);
    // The presence of the key decides; its value and the id of the action play no part.
    if (!payload.is_object() || !payload.contains("currencyshop")) return;
    if (!skipCurrentDelay) return;  // no chat controller
    skipCurrentDelay();
    // Read after the skip, so the event names the node that is current by then, or 0 if there is
    // none.
    int64_t nodeId = 0;
    if (app.nodesModel && !app.nodesModel->currentNodes().empty()) nodeId = app.nodesModel->currentNodes()[0]->id;
    if (app.settingsModel) app.settingsModel->saveEvent({{"kind", "skip_notification_clicked"}, {"node_id", nodeId}});
}

}  // namespace velna
