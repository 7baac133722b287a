// The busy text of the bottom bar: the wait's remaining time in words, filled into
// "%delay_countdown%". Shared by the drawn bar and the headless one.
#pragma once

#include <cstdint>
#include <string>

namespace velna {

class LanguageModel;

// The phrase for msLeft: minutes (rounded up) under an hour, else hours (rounded up), from the texts
// "busy_minutes_singular", "busy_minutes_plural", "busy_hours_singular" and "busy_hours_plural".
std::string busyCountdownPhrase(int64_t msLeft, const LanguageModel& lang);

// text with every "%delay_countdown%" replaced by the phrase.
std::string fillBusyText(const std::string& text, int64_t msLeft, const LanguageModel& lang);

}  // namespace velna
