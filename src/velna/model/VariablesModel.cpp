/*
 * Loads the variables table with one query and keeps its rows in a vector that lookups scan from
 * the front. The constructor only queues the read, so the list stays empty until the answer
 * arrives and the model announces itself. Callers change a record through the pointer a lookup
 * returns and then save it, which writes the value as text. Filling placeholders in a text works
 * on the values in memory.
 */
#include "velna/model/VariablesModel.h"

#include <cmath>

#include "velna/model/StoryValue.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

namespace {
int64_t rowInt(const nlohmann::json& row, const char* key, int64_t fallback) {
    auto n = story::payloadNumber(row, key);
    return n ? static_cast<int64_t>(*n) : fallback;
}
}  // namespace

VariablesModel::VariablesModel(AppContext& app) : MainModel(app) {
    // The answer may come after the model is gone. The weak pointer can no longer be locked then,
    // and the callback leaves before it touches this.
    std::weak_ptr<bool> alive = m_alive;
    app.db->query("SELECT * FROM variables ORDER BY rowid", [this, alive](std::optional<Rows> rows) {
        if (!alive.lock()) return;
        if (rows) {
            m_variables.reserve(rows->size());
            for (auto& row : *rows) {
                StoryVariable v;
                v.id = rowInt(row, "id", 0);
                v.type = story::payloadText(row, "type");
                v.name = story::payloadText(row, "name");
                v.value = row.contains("value") ? row["value"] : nlohmann::json();
                m_variables.push_back(std::move(v));
            }
        }
        // Reached after a failed query as well: the model is then empty but still announces
        // itself, so those who wait for it are not held up.
        m_loaded = true;
        dispatchEvent(MODEL_WAS_INITIATED);
    });
}

VariablesModel::~VariablesModel() { *m_alive = false; }

StoryVariable* VariablesModel::getVariableById(int64_t id) {
    // If an id occurs twice, the first row in table order is found.
    for (auto& v : m_variables)
        if (v.id == id) return &v;
    return nullptr;
}

StoryVariable* VariablesModel::getVariableById(const nlohmann::json& id) {
    if (id.is_null()) return nullptr;
    if (id.is_string() && id.get_ref<const std::string&>().empty()) return nullptr;
    // Wrapped in a small object so that the id is read by the same rules as a payload member. "12"
    // finds variable 12, while 12.5 and texts without a number find none.
    auto n = story::payloadNumber(nlohmann::json{{"id", id}}, "id");
    if (!n || !std::isfinite(*n) || *n != std::trunc(*n)) return nullptr;
    return getVariableById(static_cast<int64_t>(*n));
}

StoryVariable* VariablesModel::getVariableByName(const std::string& name) {
    for (auto& v : m_variables)
        if (v.name == name) return &v;
    return nullptr;
}

Statement VariablesModel::saveStatement(const StoryVariable& variable) {
    return Statement("UPDATE variables SET value = ? WHERE id = ?",
                     {story::toText(variable.value), variable.id});
}

// The result of the write is not handed on, so the callback cannot tell whether it succeeded.
void VariablesModel::saveVariable(const StoryVariable& variable, std::function<void()> callback) {
    app.db->exec(saveStatement(variable), [callback = std::move(callback)](std::optional<int64_t>) {
        if (callback) callback();
    });
}

std::string VariablesModel::insertVars(const std::string& text) const {
    std::string out = text;
    if (out.find('%') == std::string::npos) return out;
    std::string placeholder;
    for (const auto& v : m_variables) {
        if (v.type != "input" || v.name.empty()) continue;
        // The string is reused from one variable to the next, which spares an allocation when its
        // capacity is enough.
        placeholder.assign(1, '%').append(v.name).append(1, '%');
        size_t pos = out.find(placeholder);
        if (pos == std::string::npos) continue;
        const std::string value = story::toText(v.value);
        for (; pos != std::string::npos; pos = out.find(placeholder, pos)) {
            out.replace(pos, placeholder.size(), value);
            // Goes on behind the inserted value, so a value that contains its own placeholder
            // cannot loop forever. With username "Ann", "Hi %username%" is replaced at 3 and the
            // search resumes at 6. A placeholder of a later variable inside the value is still
            // filled when that variable's turn comes.
            pos += value.size();
        }
    }
    return out;
}

}  // namespace velna
