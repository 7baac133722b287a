/*
 * Keeps the settings row in memory, writes changes back to the database, and exchanges device data
 * and events with the server. Getters read the memory copy only. Until the first read has
 * delivered a row they find nothing, and setSetting drops what it is given. A change is visible in
 * memory at once, while MODEL_WAS_UPDATED follows when the database is done. Server answers reach
 * takeOver through the app context, because the model that sent the request may have been replaced
 * by then.
 */
#include "velna/model/SettingsModel.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>

#include "velna/Config.h"
#include "velna/utils/connection/external/RequestSender.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

namespace {

// Accepts a text only if the whole of it is a decimal integer: "42" passes, "42px" and "4.5"
// don't. On failure out is left untouched, so a caller's preset value survives.
bool isNumberText(const std::string& s, int64_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != '\0') return false;
    out = v;
    return true;
}

// SQL writes a quote inside a quoted name as two, so a"b becomes "a""b".
std::string quoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

SettingsModel::SettingsModel(AppContext& app) : MainModel(app) { read(true); }

SettingsModel::~SettingsModel() { *m_alive = false; }

void SettingsModel::read(bool announce) {
    std::weak_ptr<bool> alive = m_alive;
    app.db->query("SELECT * FROM settings", [this, alive, announce](std::optional<Rows> rows) {
        if (!alive.lock()) return;
        // A failed or empty answer leaves the earlier row and columns in use.
        if (rows && !rows->empty()) {
            m_row = std::move((*rows)[0]);
            // The column list is kept apart from the row because setSetting can add names to the
            // row that the table doesn't have.
            m_columns.clear();
            for (auto it = m_row.begin(); it != m_row.end(); ++it) m_columns.push_back(it.key());
            m_loaded = true;
        }
        if (announce) dispatchEvent(MODEL_WAS_INITIATED);
    });
}

void SettingsModel::reloadSettings() { read(true); }

nlohmann::json SettingsModel::getSetting(const std::string& name) const {
    if (!m_loaded) return nullptr;
    auto it = m_row.find(name);
    if (it == m_row.end()) return nullptr;
    return *it;
}

// Fractions are cut off, so 3.9 gives 3. A text counts if it is a whole number; null, a boolean or
// any other text gives the fallback.
int64_t SettingsModel::getInt(const std::string& name, int64_t fallback) const {
    auto v = getSetting(name);
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) return static_cast<int64_t>(v.get<double>());
    int64_t n;
    if (v.is_string() && isNumberText(v.get<std::string>(), n)) return n;
    return fallback;
}

std::string SettingsModel::getString(const std::string& name) const {
    auto v = getSetting(name);
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump();
}

// A name that isn't a column of the table lives in memory only, until the next read replaces the
// row.
void SettingsModel::setSetting(const std::string& name, nlohmann::json value) {
    if (!m_loaded) return;
    m_row[name] = std::move(value);
    // One update of the changed column and of those whose last write failed, without a condition: the
    // table holds exactly one row. Column names come from the table itself; values are bound. id and
    // version_original are never written.
    std::vector<std::string> columns;
    auto writable = [&](const std::string& col) {
        return col != "id" && col != "version_original" &&
               std::find(m_columns.begin(), m_columns.end(), col) != m_columns.end();
    };
    if (writable(name)) columns.push_back(name);
    // The changed column is already in the list, and naming it twice would assign it twice in one
    // UPDATE. If app_id failed earlier and push_id changes now, the statement sets "push_id" and
    // then "app_id".
    for (const auto& col : m_unwritten)
        if (col != name && writable(col)) columns.push_back(col);
    std::weak_ptr<bool> alive = m_alive;
    if (columns.empty()) {
        // There is nothing to write, but listeners still get their event, by way of the database
        // queue.
        app.db->queue().afterQueued([this, alive] {
            if (alive.lock()) dispatchEvent(MODEL_WAS_UPDATED);
        });
        return;
    }
    std::string sql = "UPDATE settings SET ";
    Params params;
    params.reserve(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += quoteIdentifier(columns[i]) + " = ?";
        // Taken from the row in memory, so a column that failed earlier is written with its latest
        // value, not the one that failed.
        params.push_back(m_row[columns[i]]);
    }
    app.db->exec(Statement(std::move(sql), std::move(params)),
                 [this, alive, columns = std::move(columns)](std::optional<int64_t> written) {
                     if (!alive.lock()) return;
                     // Completions come in call order, so each column ends marked by its latest write.
                     for (const auto& col : columns) {
                         if (written)
                             m_unwritten.erase(col);
                         else
                             m_unwritten.insert(col);
                     }
                     dispatchEvent(MODEL_WAS_UPDATED);
                 });
}

// Null, an empty text, "0" and the number 0 all count as not chosen. Call this after the row is
// loaded: before that the language looks unset, but setSetting can't store one.
void SettingsModel::checkLanguage() {
    auto lang = getSetting("language");
    bool unset = lang.is_null() || (lang.is_string() && (lang.get<std::string>().empty() ||
                                                         lang.get<std::string>() == "0")) ||
                 (lang.is_number() && lang.get<double>() == 0);
    if (!unset) return;
    // Android gets German whatever the device language is. Elsewhere the device language decides:
    // "de-AT" gives "de", "en-US" gives "en".
    bool german = app.config->os() == "android" || app.config->device_lang().find("de") != std::string::npos;
    setSetting("language", german ? "de" : "en");
}

double SettingsModel::getDelayBonus() const { return getInt("delay_bonus") == 1 ? 0.9 : 1.0; }

// Joins both numbers as decimal text, packs the digits in pairs into bytes, and keeps the first 10
// of the 32 hex digits of their MD5 hash. Neither number may be negative, as a minus sign would
// end up among the digits.
std::string SettingsModel::makeAppId(int64_t nowMs, int64_t random) {
    std::string digits = std::to_string(nowMs) + std::to_string(random);
    // Pairs need an even length: 1234 and 5 give "12345", padded to "012345", which becomes the
    // bytes 01 23 45 in hex.
    if (digits.size() % 2) digits.insert(digits.begin(), '0');
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr);
    std::string hex;
    // Room for two hex digits and the terminating zero.
    char buf[3];
    for (unsigned int i = 0; i < len; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", md[i]);
        hex += buf;
    }
    return hex.substr(0, 10);
}

// An id stored as a number is judged by its text, so 7 is replaced for being one character long
// and 12 is kept. The word "null" counts as missing too.
bool SettingsModel::appIdNeedsReplacing(const nlohmann::json& appId) {
    if (appId.is_null()) return true;
    std::string s = appId.is_string() ? appId.get<std::string>() : appId.dump();
    return s == "null" || s.size() <= 1;
}

// Needs the loaded row. A new app_id is set before the data is built, and since setSetting changes
// memory at once, the request already carries it. The language sent is that of the device, not the
// player's setting.
void SettingsModel::deviceSaveStart() {
    app.latestAppStart = app.now();
    if (appIdNeedsReplacing(getSetting("app_id"))) setSetting("app_id", makeAppId(app.now(), randomRange(0, 100000)));
    nlohmann::json data = {
        {"app_id", getString("app_id")},
        {"os", app.config->os()},
        {"language", app.config->device_lang()},
        {"device_string", app.config->device_string()},
        {"push_id", getString("push_id")},
    };
    AppContext* ctx = &app;
    startUpdate(
        [ctx](const nlohmann::json& answer) {
            // A connection error starts the whole registration again after the delay, with freshly
            // read data and no limit on the number of tries.
            if (answer.is_object() && answer.contains("con_error")) {
                // Retries belong to the process, not to this run: they go to the settings model that
                // exists when they fire.
                ctx->loop
                    ->setTimeout(kRegistrationRetryMs,
                                 [ctx] {
                                     if (ctx->settingsModel) ctx->settingsModel->deviceSaveStart();
                                 })
                    .detach();
                return;
            }
            // A refusal by the server ends the attempt: nothing is taken over and no retry is
            // planned.
            if (answer.is_object() && answer.contains("success") && answer["success"] == false) return;
            if (ctx->settingsModel) ctx->settingsModel->takeOver(answer);
        },
        data, "devices/saveInfo", false, false);
}

void SettingsModel::savePushId(const std::string& id) {
    // Stored first, because the registration reads push_id back from the settings.
    setSetting("push_id", id);
    deviceSaveStart();
}

// Unlike the registration, an event isn't sent again after a connection error.
void SettingsModel::saveEvent(const nlohmann::json& event) {
    AppContext* ctx = &app;
    startUpdate(
        [ctx](const nlohmann::json& answer) {
            if (ctx->settingsModel) ctx->settingsModel->takeOver(answer);
        },
        event, "devices/saveEvent", false, false);
}

void SettingsModel::startUpdate(std::function<void(const nlohmann::json&)> callback, const nlohmann::json& data,
                                const std::string& path, bool showLoader, bool showError) {
    // Without a connection object the callback is never called.
    if (!app.con) return;
    app.con->sendRequest(path, data, std::move(callback), showLoader, showError);
}

void SettingsModel::takeOver(const nlohmann::json& answer) {
    if (!answer.is_object()) return;
    // Only members that the answer contains are copied; the other settings keep their values.
    for (const char* member :
         {"skipcosts_multiplier", "skipcosts_max", "reward_fbshare", "reward_storelink", "annecy_active", "ads_interval"}) {
        if (answer.contains(member)) setSetting(member, answer[member]);
    }
    // The starting amount is granted once, and premium_currency_init records that. An amount of 0
    // or an unreadable text leaves the mark unset, so a later answer can still grant it.
    if (answer.contains("premium_currency_start") && getInt("premium_currency_init") == 0) {
        const auto& v = answer["premium_currency_start"];
        int64_t amount = 0;
        if (v.is_number()) amount = static_cast<int64_t>(v.get<double>());
        else if (v.is_string()) isNumberText(v.get<std::string>(), amount);
        if (amount > 0) {
            setSetting("premium_currency_init", 1);
            // Replaces the balance instead of adding to it. Both settings are in memory before the
            // currency update is announced, so listeners read the new amount.
            setSetting("premium_currency", amount);
            app.currencyWasUpdated();
        }
    }
    // Fires for every answer that is an object, even if it changed no setting.
    answerTakenOver.emit();
}

}  // namespace velna
