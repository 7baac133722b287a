/*
 * Loads the rewards once and sorts them into earned and still open by comparing each with the
 * player's points. The total is read from the settings on every call, so new points count at once
 * without a reload. Until the query has answered, the list is empty and no reward is current or
 * earned.
 */
#include "velna/model/RewardsModel.h"

#include "velna/model/SettingsModel.h"
#include "velna/model/StoryValue.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

RewardsModel::RewardsModel(AppContext& app) : MainModel(app) {
    std::weak_ptr<bool> alive = m_alive;
    // getCurrentReward depends on this order, since it takes the first match; the id decides
    // between equal thresholds.
    app.db->query("SELECT * FROM rewards ORDER BY points_needed ASC, id ASC", [this, alive](std::optional<Rows> rows) {
        if (!alive.lock()) return;
        if (rows)
            for (const auto& row : *rows)
                m_rewards.push_back({story::payloadText(row, "kind"), story::payloadInt(row, "id"),
                                     story::payloadInt(row, "points_needed"), story::payloadText(row, "file_name"),
                                     story::payloadText(row, "file_ext"), story::payloadInt(row, "sort"),
                                     story::payloadText(row, "title_id"), story::payloadText(row, "desc_id")});
        m_loaded = true;
        dispatchEvent(MODEL_WAS_INITIATED);
    });
}

RewardsModel::~RewardsModel() { *m_alive = false; }

int64_t RewardsModel::points() const { return app.settingsModel ? app.settingsModel->getInt("velna_points") : 0; }

std::optional<Reward> RewardsModel::getCurrentReward() const {
    const int64_t total = points();
    // With thresholds 100, 200 and 200 and a total of 100, the first reward is already earned and
    // the 200 with the lower id is current.
    for (const auto& r : m_rewards)
        if (r.points_needed > total) return r;
    return std::nullopt;
}

std::vector<Reward> RewardsModel::getEarnedRewards() const {
    const int64_t total = points();
    std::vector<Reward> out;
    for (const auto& r : m_rewards)
        if (r.points_needed <= total) out.push_back(r);
    return out;
}

}  // namespace velna
