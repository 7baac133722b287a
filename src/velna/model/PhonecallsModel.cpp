/*
 * Mirrors the phonecalls table in memory, so that the current call can be asked for without a
 * query. A new call goes to the table first and reaches memory through a fresh read, while
 * setClicked changes both directly. Reads finish in a callback, so until the first one is done
 * there is no current call.
 */
#include "velna/model/PhonecallsModel.h"

#include "velna/model/StoryValue.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

PhonecallsModel::PhonecallsModel(AppContext& app) : MainModel(app) { read(true); }

PhonecallsModel::~PhonecallsModel() { *m_alive = false; }

void PhonecallsModel::read(bool announce) {
    std::weak_ptr<bool> alive = m_alive;
    app.db->query("SELECT * FROM phonecalls ORDER BY rowid", [this, alive, announce](std::optional<Rows> rows) {
        if (!alive.lock()) return;
        // Emptied even when the query failed, so no outdated call remains.
        m_calls.clear();
        if (rows)
            for (const auto& row : *rows)
                m_calls.push_back({story::payloadText(row, "filename"), story::payloadText(row, "text_id"),
                                   story::payloadInt(row, "id"), story::payloadInt(row, "has_clicked")});
        m_loaded = true;
        // The constructor's read announces the model itself; later reads announce a changed call.
        if (announce) dispatchEvent(MODEL_WAS_INITIATED);
        else phonecallChanged.emit();
    });
}

void PhonecallsModel::setCurrentPhonecall(const nlohmann::json& payload) {
    std::weak_ptr<bool> alive = m_alive;
    // Both statements share one transaction, so a failed insert doesn't cost the old call.
    app.db->transaction({Statement("DELETE FROM phonecalls"),
                         Statement("INSERT INTO phonecalls (filename, text_id, has_clicked) VALUES (?, ?, 0)",
                                   {story::payloadText(payload, "filename"), story::payloadText(payload, "text_id")})},
                        [this, alive] {
                            if (alive.lock()) read(false);
                        });
}

std::optional<Phonecall> PhonecallsModel::getCurrentPhonecall() const {
    if (m_calls.empty()) return std::nullopt;
    return m_calls.front();
}

void PhonecallsModel::setClicked() {
    if (m_calls.empty()) return;
    m_calls.front().has_clicked = 1;
    // No condition is needed, as setCurrentPhonecall leaves a single row.
    app.db->exec("UPDATE phonecalls SET has_clicked = 1");
}

}  // namespace velna
