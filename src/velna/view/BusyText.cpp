#include "velna/view/BusyText.h"

#include <cmath>

#include "velna/model/LanguageModel.h"

namespace velna {

std::string busyCountdownPhrase(int64_t msLeft, const LanguageModel& lang) {
    double hours = static_cast<double>(msLeft) / 3'600'000.0;
    std::string key, n;
    if (hours < 1) {
        auto minutes = static_cast<int64_t>(std::ceil(hours * 60));
        key = minutes <= 1 ? "busy_minutes_singular" : "busy_minutes_plural";
        n = std::to_string(minutes);
    } else {
        auto whole = static_cast<int64_t>(std::ceil(hours));
        key = whole <= 1 ? "busy_hours_singular" : "busy_hours_plural";
        n = std::to_string(whole);
    }
    std::string phrase = lang.getLang(key);
    if (auto at = phrase.find("%s"); at != std::string::npos) phrase.replace(at, 2, n);
    return phrase;
}

std::string fillBusyText(const std::string& text, int64_t msLeft, const LanguageModel& lang) {
    static const std::string kPlaceholder = "%delay_countdown%";
    if (text.find(kPlaceholder) == std::string::npos) return text;
    std::string phrase = busyCountdownPhrase(msLeft, lang);
    std::string out = text;
    for (auto at = out.find(kPlaceholder); at != std::string::npos; at = out.find(kPlaceholder, at + phrase.size()))
        out.replace(at, kPlaceholder.size(), phrase);
    return out;
}

}  // namespace velna
