// Offerwall reward checks and the offerwall's browser address.
#include "velna/net/AnnecyModel.h"

#include <cmath>

#include "engine/net/FormEncoding.h"
#include "velna/Config.h"
#include "velna/model/SettingsModel.h"
#include "velna/utils/connection/external/RequestSender.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

namespace {

// reward_sum read as an integer: numbers and texts holding numbers; nothing when unusable.
std::optional<int64_t> integer(const nlohmann::json& v) {
    // A text must be a number to its end: "12" and "12.9" both give 12, "12 coins" gives nothing.
    double d;
    if (v.is_number()) {
        d = v.get<double>();
    } else if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        char* end = nullptr;
        d = std::strtod(s.c_str(), &end);
        if (s.empty() || *end != '\0') return std::nullopt;
    } else {
        return std::nullopt;
    }
    // strtod also accepts texts such as "inf" and "nan". These and values beyond 1e15 are refused
    // before the cast, which is undefined for a double that does not fit the integer type.
    if (!std::isfinite(d) || std::fabs(d) > 1e15) return std::nullopt;
    return static_cast<int64_t>(std::trunc(d));
}

}  // namespace

AnnecyModel::AnnecyModel(AppContext& app, UrlOpener openUrl, InfoPopup showInfo)
    : MainModel(app), m_openUrl(std::move(openUrl)), m_showInfo(std::move(showInfo)) {
    std::weak_ptr<bool> alive = m_alive;
    // The result is not looked at, so a failed query starts the chain of checks as well.
    app.db->query("SELECT id FROM ads LIMIT 1", [this, alive](std::optional<Rows>) {
        if (!alive.lock()) return;
        dispatchEvent(MODEL_WAS_INITIATED);
        schedule();
    });
}

AnnecyModel::~AnnecyModel() { *m_alive = false; }

void AnnecyModel::schedule() {
    std::weak_ptr<bool> alive = m_alive;
    m_timer = app.loop->setTimeout(kCheckIntervalMs, [this, alive] {
        if (alive.lock()) checkRewards();
    });
}

void AnnecyModel::checkRewards() {
    m_timer.cancel();
    // No request means no answer to schedule the next check, so the wait starts again here.
    if (!app.con) return schedule();
    std::weak_ptr<bool> alive = m_alive;
    // With showError false, Network hands a con_error object to the callback, so onAnswer runs and
    // schedules the next check after a failed transfer too.
    app.con->sendRequest(
        "annecy/checkForRewards", nlohmann::json::object(),
        [this, alive](const nlohmann::json& answer) {
            if (alive.lock()) onAnswer(answer);
        },
        false, false);
}

void AnnecyModel::onAnswer(const nlohmann::json& answer) {
    // success must be the JSON value true; 1 or "true" does not count.
    bool successful = answer.is_object() && !answer.contains("con_error") && answer.contains("success") &&
                      answer["success"] == true && answer.contains("reward_sum");
    // An unusable sum becomes 0 and is then passed over like a zero or negative one. A sum of 0.9
    // is cut to 0 as well.
    int64_t amount = successful ? integer(answer["reward_sum"]).value_or(0) : 0;
    if (amount > 0 && app.settingsModel) {
        // A negative stored balance counts as 0: with -1 stored and 50 credited the new balance is
        // 50, not 49.
        int64_t balance = std::max<int64_t>(0, app.settingsModel->getInt("premium_currency")) + amount;
        app.settingsModel->setSetting("premium_currency", balance);
        app.settingsModel->saveEvent({{"kind", "annecy_rewarded"}, {"amount", amount}});
        if (m_showInfo) m_showInfo(amount);
        app.currencyWasUpdated();
    }
    // Reached on each path through this method, credited or not, since the next check depends on
    // it.
    schedule();
}

std::string AnnecyModel::redirectAddress() const {
    std::string appId = app.settingsModel ? app.settingsModel->getString("app_id") : "";
    // The id is encoded so that characters such as & or # in it cannot split the query.
    return app.config->url() + "/annecy/redirectTo?app_id=" + engine::net::FormEncoding::percentEncode(appId);
}

void AnnecyModel::redirectToAnnecy() {
    if (app.settingsModel) app.settingsModel->saveEvent({{"kind", "annecy_clicked"}});
    if (m_openUrl) m_openUrl(redirectAddress());
}

}  // namespace velna
