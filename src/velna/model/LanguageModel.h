// The texts of the player's language: every row of `texts` whose language is the settings language,
// as one dictionary from identifier to text. A look-up fills the player's typed values into the text
// and turns escaped line breaks ("\" followed by "n") into real ones; an identifier without a text is
// given back unchanged, which is how callers recognise a missing text.
#pragma once

#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "velna/model/MainModel.h"

namespace velna {

class LanguageModel : public MainModel {
public:
    explicit LanguageModel(AppContext& app);
    ~LanguageModel() override;

    // Reads the texts again (after a content update) and announces "modelWasInitiated" again.
    void reloadEntries();
    bool loaded() const { return m_loaded; }
    size_t size() const { return m_texts.size(); }

    std::string getLang(const std::string& identifier) const;
    // Identifiers of the story may be numbers; a number stands for its decimal text.
    std::string getLang(const nlohmann::json& identifier) const;
    std::string getLang(const char* identifier) const { return getLang(std::string(identifier)); }
    // The remaining wait in words for "%delay_countdown%": under an hour the minutes rounded up
    // ("busy_minutes_singular" for one or less, else "busy_minutes_plural" with "%s"), otherwise the
    // hours rounded up ("busy_hours_singular" / "busy_hours_plural").
    std::string delayCountdownText(int64_t msLeft) const;
    // The text with every "%delay_countdown%" replaced by delayCountdownText(msLeft).
    std::string fillDelayCountdown(const std::string& text, int64_t msLeft) const;
    // Replaces the first occurrence only ("%s" of "is_writing", "%s" then "%s1" of the skip offer).
    static std::string replaceFirst(std::string text, const std::string& placeholder, const std::string& value);

    // True when the dictionary holds a text for the identifier.
    bool hasText(const std::string& identifier) const { return m_texts.count(identifier) != 0; }

private:
    void read();

    std::unordered_map<std::string, std::string> m_texts;
    bool m_loaded = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
