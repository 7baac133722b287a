/*
 * Loads the achievements into memory once and serves them from there. The constructor's query
 * fills the list and then announces the model as ready; an answer that comes after the model is
 * gone is dropped. Unlocking changes the record in memory, writes it to the database, adds its
 * points to the player's total and announces it, in that order.
 */
#include "velna/model/AchievementsModel.h"

#include "velna/model/SettingsModel.h"
#include "velna/model/StoryValue.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

AchievementsModel::AchievementsModel(AppContext& app) : MainModel(app) {
    std::weak_ptr<bool> alive = m_alive;
    app.db->query("SELECT * FROM achievements ORDER BY chapter_id ASC, id ASC", [this, alive](std::optional<Rows> rows) {
        if (!alive.lock()) return;
        if (rows)
            for (const auto& row : *rows)
                m_achievements.push_back({story::payloadInt(row, "id"), story::payloadText(row, "title_id"),
                                          story::payloadInt(row, "velna_points"), story::payloadInt(row, "chapter_id"),
                                          story::payloadInt(row, "unlocked")});
        // A failed query leaves the list empty but still counts as loaded, so whoever waits for
        // the event gets it.
        m_loaded = true;
        dispatchEvent(MODEL_WAS_INITIATED);
    });
}

AchievementsModel::~AchievementsModel() { *m_alive = false; }

void AchievementsModel::unlockAchievement(int64_t id) {
    for (auto& a : m_achievements) {
        if (a.id != id) continue;
        a.unlocked = 1;
        saveAchievement(a);
        // Added before the event goes out, so its listeners find the new total: 40 and 10 points
        // give 50.
        if (app.settingsModel)
            app.settingsModel->setSetting("velna_points", app.settingsModel->getInt("velna_points") + a.velna_points);
        dispatchEvent(ACHIEVEMENT_UNLOCKED, {{"id", a.id},
                                             {"title_id", a.title_id},
                                             {"velna_points", a.velna_points},
                                             {"chapter_id", a.chapter_id},
                                             {"unlocked", a.unlocked}});
        return;
    }
}

std::vector<Achievement> AchievementsModel::getUnlockedAchievements() const {
    std::vector<Achievement> out;
    for (const auto& a : m_achievements)
        if (a.unlocked == 1) out.push_back(a);
    return out;
}

void AchievementsModel::saveAchievement(const Achievement& a, std::function<void()> callback) {
    app.db->exec(Statement("UPDATE achievements SET unlocked = ? WHERE id = ?", {a.unlocked, a.id}),
                 [callback = std::move(callback)](std::optional<int64_t>) {
                     // Runs after a failed update too, as the result is not looked at.
                     if (callback) callback();
                 });
}

}  // namespace velna
