/*
 * Loads one language's texts from the database and turns them into display strings. read() queues
 * the query, and its completion installs the finished map, sets m_loaded and dispatches
 * MODEL_WAS_INITIATED; until the first load completes, look-ups return the identifier itself. The
 * countdown functions take their wording through getLang, so they depend on the same map.
 */
#include "velna/model/LanguageModel.h"

#include <cmath>

#include "velna/model/SettingsModel.h"
#include "velna/model/StoryLoad.h"
#include "velna/model/StoryValue.h"
#include "velna/model/VariablesModel.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

LanguageModel::LanguageModel(AppContext& app) : MainModel(app) { read(); }

LanguageModel::~LanguageModel() { *m_alive = false; }

void LanguageModel::reloadEntries() { read(); }

void LanguageModel::read() {
    // The setting is read afresh on each call, so reloadEntries() also picks up a changed
    // language.
    std::string language = app.settingsModel ? app.settingsModel->getString("language") : std::string();
    // The rows are stepped straight into the map on the database thread; the main thread takes it.
    auto texts = std::make_shared<std::unordered_map<std::string, std::string>>();
    std::weak_ptr<bool> alive = m_alive;
    app.db->queue().withConnection(
        [texts, language](platform::sql::SqlConnection& con) {
            // Table order: of two rows with the same identifier the later one wins.
            con.forEachRow("SELECT identifier, text FROM texts WHERE language = ? ORDER BY rowid", {language},
                           [&](const platform::sql::Cursor& c) {
                               (*texts)[story::cellText(c, 0)] = story::cellText(c, 1);
                           });
        },
        [this, alive, texts] {
            // The weak pointer expires with the model, so a completion arriving after destruction
            // touches no member.
            if (!alive.lock()) return;
            // The whole map is replaced, so texts that left the table disappear on a reload.
            m_texts = std::move(*texts);
            m_loaded = true;
            dispatchEvent(MODEL_WAS_INITIATED);
        });
}

std::string LanguageModel::getLang(const std::string& identifier) const {
    auto it = m_texts.find(identifier);
    if (it == m_texts.end()) return identifier;
    const std::string& stored = it->second;
    // Most texts have neither a placeholder nor a written line break: they are returned as stored.
    const bool fill = app.variablesModel && stored.find('%') != std::string::npos;
    if (!fill && stored.find('\\') == std::string::npos) return stored;
    // Variables go in before line breaks are converted, so a written "\n" inside an inserted value
    // becomes a break too.
    std::string text = fill ? app.variablesModel->insertVars(stored) : stored;
    // A written "\n" becomes a line break.
    size_t at = text.find("\\n");
    if (at == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (; at != std::string::npos; at = text.find("\\n", from)) {
        out.append(text, from, at - from);
        out += '\n';
        // Skips the backslash and the "n": in "a\nb" the match is at 1 and copying resumes at 3.
        from = at + 2;
    }
    out.append(text, from, std::string::npos);
    return out;
}

std::string LanguageModel::replaceFirst(std::string text, const std::string& placeholder, const std::string& value) {
    if (auto pos = text.find(placeholder); pos != std::string::npos) text.replace(pos, placeholder.size(), value);
    return text;
}

std::string LanguageModel::delayCountdownText(int64_t msLeft) const {
    const double hours = static_cast<double>(msLeft) / 3'600'000.0;
    if (hours < 1) {
        // 90,000 ms is 1.5 minutes and gives 2; 3,570,000 ms is still under an hour and gives 60
        // minutes. Zero or negative waits take the singular text.
        const auto minutes = static_cast<int64_t>(std::ceil(hours * 60));
        if (minutes <= 1) return getLang("busy_minutes_singular");
        return replaceFirst(getLang("busy_minutes_plural"), "%s", std::to_string(minutes));
    }
    // Exactly 3,600,000 ms gives the singular hour, 5,400,000 ms gives 2.
    const auto whole = static_cast<int64_t>(std::ceil(hours));
    if (whole <= 1) return getLang("busy_hours_singular");
    return replaceFirst(getLang("busy_hours_plural"), "%s", std::to_string(whole));
}

std::string LanguageModel::fillDelayCountdown(const std::string& text, int64_t msLeft) const {
    const std::string placeholder = "%delay_countdown%";
    if (text.find(placeholder) == std::string::npos) return text;
    const std::string phrase = delayCountdownText(msLeft);
    std::string out;
    size_t from = 0;
    // The search runs over the original text and resumes behind each placeholder, so the inserted
    // phrase is never scanned again.
    for (size_t pos; (pos = text.find(placeholder, from)) != std::string::npos; from = pos + placeholder.size())
        out += text.substr(from, pos - from) + phrase;
    return out + text.substr(from);
}

std::string LanguageModel::getLang(const nlohmann::json& identifier) const { return getLang(story::toText(identifier)); }

}  // namespace velna
