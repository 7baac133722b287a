#include "velna/model/LanguageModel.h"

#include "velna/model/SettingsModel.h"
#include "velna/model/StoryValue.h"
#include "velna/model/VariablesModel.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

LanguageModel::LanguageModel(AppContext& app) : MainModel(app) { read(); }

LanguageModel::~LanguageModel() { *m_alive = false; }

void LanguageModel::reloadEntries() { read(); }

void LanguageModel::read() {
    std::string language = app.settingsModel ? app.settingsModel->getString("language") : std::string();
    std::weak_ptr<bool> alive = m_alive;
    app.db->query(Statement("SELECT identifier, text FROM texts WHERE language = ? ORDER BY rowid", {language}),
                  [this, alive](std::optional<Rows> rows) {
                      if (!alive.lock()) return;
                      m_texts.clear();
                      if (rows) {
                          m_texts.reserve(rows->size());
                          // Table order: of two rows with the same identifier the later one wins.
                          for (auto& row : *rows)
                              m_texts[story::toText(row["identifier"])] = story::toText(row["text"]);
                      }
                      m_loaded = true;
                      dispatchEvent(MODEL_WAS_INITIATED);
                  });
}

std::string LanguageModel::getLang(const std::string& identifier) const {
    auto it = m_texts.find(identifier);
    if (it == m_texts.end()) return identifier;
    std::string text = it->second;
    if (text.find('%') != std::string::npos && app.variablesModel) text = app.variablesModel->insertVars(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string LanguageModel::getLang(const nlohmann::json& identifier) const { return getLang(story::toText(identifier)); }

}  // namespace velna
