/*
 * Brings the game's database from its stored version up to Config::VERSION, one version at a time.
 * The constructor starts the chain: next() hands the statements of one version to the database as
 * a transaction, and the completion stores the new version number and calls next() again. At the
 * top version, finish() reloads the settings and then calls the owner's callback. Completions may
 * arrive after the patcher is gone, so they hold a weak pointer to its flag and return at once
 * when that has expired.
 */
#include "velna/DBPatcher.h"

#include <ctime>

#include "velna/Config.h"
#include "velna/model/SettingsModel.h"

namespace velna {

namespace {

using nlohmann::json;

// Colour sets of the seven chat skins: the heroine's own dark chat and the alternative look.
json chatTypeColors(int id) {
    // A braced list whose elements are all pairs starting with a text becomes a JSON object; one
    // entry of another shape would make the whole list an array.
    json velna = {
        {"busy_label", "0xA9B4C7"},        {"chatbottom_input", "0xEDF1F7"},
        {"chatbottom_input_prompt", "0x6F7A8C"}, {"decision", "0xEDF1F7"},
        {"decision_label", "0x8FA0B8"},    {"header_busy", "0xC9A46A"},
        {"header_on", "0x7FD1A8"},         {"header_user", "0xF4F6FA"},
        {"menu_button_active", "0xF4F6FA"}, {"menu_button_inactive", "0x7D8799"},
        {"menu_text", "0xD5DBE5"},         {"message_day", "0x8793A6"},
        {"message_left", "0xEDF1F7"},      {"message_right", "0x0F1520"},
        {"message_time", "0x8793A6"},      {"texttospeech", "0xB8C2D3"},
    };
    if (id == 1) return {{"colors", velna}};
    // Ids other than 1 share this copy with three colours changed, so a key added to the base set
    // reaches them as well.
    json alt = velna;
    alt["header_on"] = "0x9CC3F0";
    alt["message_right"] = "0xF4F6FA";
    alt["decision_label"] = "0x9AA6BA";
    return {{"colors", alt}};
}

struct TextRow {
    int id;
    const char* identifier;
    const char* language;
    const char* text;
};

}  // namespace

// Gives UTC, so the text does not depend on the player's time zone. Milliseconds are cut off: 1999
// becomes second 1. The result has 19 characters for four-digit years, well within the buffer.
std::string formatTimestamp(int64_t epochMs) {
    std::time_t t = static_cast<std::time_t>(epochMs / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Only builds the list that lifts a database from version - 1 to version; nothing is run here. The
// order of the list matters, since later statements use columns, tables and rows that earlier ones
// make.
std::vector<Statement> DBPatcher::patchStatements(int version, const std::string& modifiedNow) {
    std::vector<Statement> s;
    auto insertText = [&](const TextRow& t, bool withModified) {
        if (withModified)
            s.emplace_back("INSERT INTO texts (id, identifier, language, text, modified) VALUES (?, ?, ?, ?, ?)",
                           Params{t.id, t.identifier, t.language, t.text, modifiedNow});
        else
            s.emplace_back("INSERT INTO texts (id, identifier, language, text) VALUES (?, ?, ?, ?)",
                           Params{t.id, t.identifier, t.language, t.text});
    };
    // An id that matches no row changes nothing and is no SQL error.
    auto replaceText = [&](int id, const char* text) {
        s.emplace_back("UPDATE texts SET text = ? WHERE id = ?", Params{text, id});
    };
    switch (version) {
        case 3: {
            // Column names are joined into the SQL because placeholders can stand only for values;
            // the names come from this fixed list.
            for (const char* col : {"premium_currency", "premium_currency_init", "skipcosts_multiplier", "skipcosts_max"})
                s.emplace_back(std::string("ALTER TABLE settings ADD COLUMN ") + col + " INTEGER DEFAULT 0");
            // Has to follow the four ALTERs, which create these columns. Without it the multiplier
            // and the maximum would stay at their default of 0.
            s.emplace_back(
                "UPDATE settings SET premium_currency = 0, premium_currency_init = 0, skipcosts_multiplier = 10,"
                " skipcosts_max = 75");
            // German and English rows share an identifier and differ in language. The ids are
            // fixed because later statements address rows by them: patch 4 rewrites 11925 and
            // 11926.
            const TextRow rows[] = {
                {11915, "waiting_skip_title", "de", "Warten überspringen?"},
                {11916, "waiting_skip_title", "en", "Skip the wait?"},
                {11917, "waiting_skip_desc", "de", "Velna ist noch %s beschäftigt. Für %s1 Duviduzos schreibt sie sofort weiter."},
                {11918, "waiting_skip_desc", "en", "Velna is busy for another %s. For %s1 Duviduzos she writes on right away."},
                {11919, "currency_owned", "de", "Du hast %s Duviduzos"},
                {11920, "currency_owned", "en", "You have %s Duviduzos"},
                {11921, "waiting_skip_notenough", "de", "Du hast nicht genug Duviduzos, um das Warten zu überspringen."},
                {11922, "waiting_skip_notenough", "en", "You don't have enough Duviduzos to skip the wait."},
                {11923, "mainmenu_title", "de", "Menü"},
                {11924, "mainmenu_title", "en", "Menu"},
                {11925, "currencyshop_desc", "de", "Mit Duviduzos überspringst du Wartezeiten."},
                {11926, "currencyshop_desc", "en", "Duviduzos let you skip waiting times."},
            };
            for (const auto& r : rows) insertText(r, true);
            replaceText(229, "Velna ist gerade beschäftigt.");
            replaceText(10705, "Velna meldet sich in %delay_countdown% wieder.");
            replaceText(10706, "Velna will be back in %delay_countdown%.");
            replaceText(11845, "Velna is busy right now.");
            for (int id = 1; id <= 7; ++id)
                s.emplace_back("UPDATE chat_types SET payload = ? WHERE id = ?", Params{chatTypeColors(id).dump(), id});
            // Replaces the node's whole payload, so a key not listed here is gone afterwards. The
            // numbers are kept as texts except in children, where the inner braces make a
            // one-element array, [3498].
            json wait = {{"type", "delay"}, {"delay_busy", "1800"}, {"text_busy_id", "velna_busy_countdown"},
                         {"is_stop", "0"}, {"show_push", "1"}, {"bg_brightness", ""}, {"children", {3498}}};
            s.emplace_back("UPDATE nodes SET payload = ? WHERE id = 3497", Params{wait.dump()});
            break;
        }
        case 4: {
            s.emplace_back(
                "CREATE TABLE IF NOT EXISTS ads (id INTEGER PRIMARY KEY AUTOINCREMENT, title_de TEXT, title_en TEXT,"
                " description_de TEXT, description_en TEXT, image_path TEXT, image_name TEXT, image_width TEXT,"
                " image_height TEXT, banner_path TEXT, banner_name TEXT, link_ios TEXT, link_android TEXT,"
                " db_id INTEGER DEFAULT 0)");
            s.emplace_back("ALTER TABLE settings ADD COLUMN fbshare_rewarded INTEGER DEFAULT 0");
            s.emplace_back("ALTER TABLE settings ADD COLUMN storelink_rewarded INTEGER DEFAULT 0");
            // Existing rows take the default of an added column too, so reward_fbshare reads 60 at
            // once without an UPDATE.
            s.emplace_back("ALTER TABLE settings ADD COLUMN reward_fbshare INTEGER DEFAULT 60");
            s.emplace_back("ALTER TABLE settings ADD COLUMN reward_storelink INTEGER DEFAULT 0");
            s.emplace_back("ALTER TABLE settings ADD COLUMN version_original INTEGER DEFAULT 3");
            // The 13 placeholders are filled by position, so the values below must keep this
            // column order. The id column is left out and SQLite numbers the rows; db_id carries
            // the explicit 1 and 2.
            const char* insertAd =
                "INSERT INTO ads (title_de, title_en, description_de, description_en, image_path, image_name,"
                " image_width, image_height, banner_path, banner_name, link_ios, link_android, db_id)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
            s.emplace_back(insertAd, Params{"Leuchtturm", "Lighthouse", "Ein Rätsel an der Küste.",
                                            "A mystery on the coast.", "", "ad_lighthouse", "0", "0", "",
                                            "ad_lighthouse_banner", "", "", 1});
            s.emplace_back(insertAd, Params{"Nachtzug", "Night Train", "Eine Reise ohne Halt.",
                                            "A journey without stops.", "", "ad_nighttrain", "0", "0", "",
                                            "ad_nighttrain_banner", "", "", 2});
            // Rewrites two rows that patch 3 inserted. A database at version 2 passes through both
            // patches and ends with these texts.
            replaceText(11925, "Mit Duviduzos überspringst du Wartezeiten. Teile das Spiel oder bewerte es, um welche zu verdienen.");
            replaceText(11926, "Duviduzos let you skip waiting times. Share or rate the game to earn some.");
            const TextRow rows[] = {
                {11944, "fb_share_title", "de", "Teilen"},
                {11943, "fb_share_title", "en", "Share"},
                {11946, "currencyshop_vote_desc", "de", "Bewerte das Spiel"},
                {11945, "currencyshop_vote_desc", "en", "Rate the game"},
                {11948, "also_interesting", "de", "Auch interessant"},
                {11947, "also_interesting", "en", "Also interesting"},
                {11960, "fb_share_desc", "de", "Teile das Spiel und erhalte %s Duviduzos"},
                {11959, "fb_share_desc", "en", "Share the game and get %s Duviduzos"},
                {11966, "Duviduzos!", "de", "Duviduzos!"},
                {11965, "Duviduzos!", "en", "Duviduzos!"},
                {11963, "Du hast zurzeit noch", "de", "Du hast zurzeit noch"},
                {11964, "Du hast zurzeit noch", "en", "You currently have"},
            };
            for (const auto& r : rows) insertText(r, false);
            break;
        }
        case 5:
            for (const char* col : {"annecy_active", "speedmode", "ads_interval"})
                s.emplace_back(std::string("ALTER TABLE settings ADD COLUMN ") + col + " INTEGER DEFAULT 0");
            break;
        case 6:
            s.emplace_back("ALTER TABLE settings ADD COLUMN ads_start INTEGER DEFAULT 0");
            // No id is given, unlike in patches 3 and 4, so these two rows have to be found by
            // identifier and language, not by a number.
            s.emplace_back("INSERT INTO texts (identifier, language, text, modified) VALUES (?, ?, ?, ?)",
                           Params{"Unsere Apps (Ads)", "de", "Unsere Apps", modifiedNow});
            s.emplace_back("INSERT INTO texts (identifier, language, text, modified) VALUES (?, ?, ?, ?)",
                           Params{"Unsere Apps (Ads)", "en", "Our apps", modifiedNow});
            break;
        // A version without a case, such as 2, gives an empty list, and next() then moves the
        // version on without a transaction.
        default:
            break;
    }
    return s;
}

// The total of 6 is written into both texts, so raising Config::VERSION means changing it here as
// well. Version 4 in English gives "Applying patch (4/6)...".
std::string DBPatcher::message(int version, bool german) {
    std::string n = std::to_string(version);
    return german ? "Update wird ausgeführt (" + n + "/6)..." : "Applying patch (" + n + "/6)...";
}

// Needs a settings model that already holds the stored settings. When the version is current, the
// callback runs inside this constructor, before the caller has the finished object, so it must not
// rely on a pointer to it.
DBPatcher::DBPatcher(AppContext& app, std::function<void()> callback)
    : m_app(app), m_callback(std::move(callback)) {
    auto v = app.settingsModel->getSetting("version");
    // A missing version counts as 0, which next() ends without patching.
    m_version = v.is_null() ? 0 : static_cast<int>(app.settingsModel->getInt("version", 0));
    if (m_version >= Config::VERSION) {
        auto cb = std::move(m_callback);
        m_callback = nullptr;
        if (cb) cb();
        return;
    }
    next();
}

// The completions test whether the flag still exists, so nothing else may hold on to a shared copy
// of it beyond the patcher's life.
DBPatcher::~DBPatcher() { *m_alive = false; }

// A stored language decides by itself: "de" is German and another choice is not. Only an empty
// text or "0" falls back to the device, where "de-AT" counts as German too.
bool DBPatcher::german() const {
    auto lang = m_app.settingsModel->getString("language");
    if (lang == "de") return true;
    if (lang.empty() || lang == "0") return m_app.config->device_lang().find("de") != std::string::npos;
    return false;
}

void DBPatcher::next() {
    if (m_version >= Config::VERSION) {
        finish();
        return;
    }
    // From version 3 the targets are 4, 5 and 6, each started only after the one before has been
    // stored.
    int target = m_version + 1;
    if (m_app.loading) {
        m_app.loading->startLoading();
        m_app.loading->setLoadingProgress(message(target, german()));
    }
    if (target < 2) {
        // A database below version 1 is nothing this app ever made; leave it as it is.
        if (m_app.loading) m_app.loading->stopLoading();
        // Moved into a local first, so the member is already empty and the callback cannot run
        // twice. It is called here too, since whoever waits for the patcher has to go on even when
        // nothing was patched.
        auto cb = std::move(m_callback);
        m_callback = nullptr;
        if (cb) cb();
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // Runs once the statements of target are in. The version must not be raised earlier, or a
    // patch that failed would count as done and be skipped on the next start.
    auto committed = [this, alive, target] {
        if (!alive.lock()) return;
        m_version = target;
        m_app.settingsModel->setLocal("version", target);
        // The next patch starts from this completion, so two patches never overlap.
        m_app.db->exec(Statement("UPDATE settings SET version = ?", Params{target}),
                       [this, alive](std::optional<int64_t> id) {
                           if (!alive.lock()) return;
                           if (!id) return;  // the version could not be stored: stay, as after a failure
                           next();
                       });
    };
    // Formatted once per patch, so the rows it stamps carry the same time.
    auto statements = patchStatements(target, formatTimestamp(m_app.now()));
    if (statements.empty())
        committed();
    else
        m_app.db->transaction(std::move(statements), committed);
}

// The settings model was filled before the patches ran, so it is reloaded to pick up the new
// columns and values before the callback lets the game go on.
void DBPatcher::finish() {
    std::weak_ptr<bool> alive = m_alive;
    // Connected before the reload is requested; the event could otherwise pass before anyone
    // listens.
    m_reloaded = m_app.settingsModel->addEventListener(MainModel::MODEL_WAS_INITIATED, [this, alive](const nlohmann::json&) {
        if (!alive.lock()) return;
        // One reload is enough: without this, a later reload of the settings would stop the
        // loading view again.
        m_reloaded.disconnect();
        if (m_app.loading) m_app.loading->stopLoading();
        auto cb = std::move(m_callback);
        m_callback = nullptr;
        if (cb) cb();
    });
    m_app.settingsModel->reloadSettings();
}

}  // namespace velna
