/*
 * Keeps the chat types in memory and switches the active one. The constructor's query fills the
 * list and then announces the model as ready, even when the query failed and the list is empty.
 * Lookups return pointers into that list, which does not grow after loading. A switch changes the
 * memory first and the database after it.
 */
#include "velna/model/ChatTypesModel.h"

#include "velna/model/StoryValue.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

uint32_t ChatType::color(const std::string& key, uint32_t fallback) const {
    if (!colors.is_object()) return fallback;
    auto n = story::payloadNumber(colors, key.c_str());
    if (!n || *n < 0) return fallback;
    // Goes through a 64-bit whole number because converting a too large floating-point value
    // straight to 32 bits is undefined. Only the low 32 bits are kept, so 4294967296 becomes 0.
    return static_cast<uint32_t>(static_cast<int64_t>(*n) & 0xFFFFFFFF);
}

ChatTypesModel::ChatTypesModel(AppContext& app) : MainModel(app) {
    std::weak_ptr<bool> alive = m_alive;
    app.db->query("SELECT * FROM chat_types ORDER BY rowid", [this, alive](std::optional<Rows> rows) {
        if (!alive.lock()) return;
        if (rows) {
            for (auto& row : *rows) {
                ChatType t;
                t.id = story::payloadInt(row, "id", 0);
                t.name = story::payloadText(row, "name");
                t.username_left = story::payloadText(row, "username_left");
                t.username_right = story::payloadText(row, "username_right");
                t.atlas = story::payloadText(row, "atlas");
                t.active = story::payloadInt(row, "active", 0);
                t.default_type = story::payloadInt(row, "default_type", 0);
                t.payload = story::payloadText(row, "payload");
                // Parses without exceptions: a broken payload gives a value that is no object, and
                // the type stays without colours from it.
                auto parsed = nlohmann::json::parse(t.payload, nullptr, false);
                if (parsed.is_object()) {
                    auto it = parsed.find("colors");
                    // Without an inner "colors" object the whole payload serves as the colour
                    // table.
                    t.colors = (it != parsed.end() && it->is_object()) ? *it : parsed;
                }
                m_types.push_back(std::move(t));
            }
        }
        m_loaded = true;
        dispatchEvent(MODEL_WAS_INITIATED);
    });
}

ChatTypesModel::~ChatTypesModel() { *m_alive = false; }

ChatType* ChatTypesModel::getActiveType() {
    for (auto& t : m_types)
        if (t.active == 1) return &t;
    return nullptr;
}

ChatType* ChatTypesModel::getTypeById(int64_t id) {
    for (auto& t : m_types)
        if (t.id == id) return &t;
    return nullptr;
}

int64_t ChatTypesModel::activeTypeId() {
    auto* t = getActiveType();
    return t ? t->id : -1;
}

void ChatTypesModel::setTypeActive(int64_t id, std::function<void()> callback) {
    if (!getTypeById(id)) {
        // Posted to the loop, so the callback does not run inside this call even when there is
        // nothing to switch.
        if (callback) app.loop->post(std::move(callback));
        return;
    }
    for (auto& t : m_types) t.active = t.id == id ? 1 : 0;
    // The new type is switched on before the others are switched off, so no step in between asks
    // for a table without an active type. The callback hangs on the second statement and runs
    // whatever its result.
    app.db->exec(Statement("UPDATE chat_types SET active = 1 WHERE id = ?", {id}));
    app.db->exec(Statement("UPDATE chat_types SET active = 0 WHERE id != ?", {id}),
                 [callback = std::move(callback)](std::optional<int64_t>) {
                     if (callback) callback();
                 });
}

}  // namespace velna
