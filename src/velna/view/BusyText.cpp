#include "velna/view/BusyText.h"

#include "velna/model/LanguageModel.h"

namespace velna {

// The words come from the language model, which owns the texts and the rounding rule.
std::string busyCountdownPhrase(int64_t msLeft, const LanguageModel& lang) { return lang.delayCountdownText(msLeft); }

std::string fillBusyText(const std::string& text, int64_t msLeft, const LanguageModel& lang) {
    return lang.fillDelayCountdown(text, msLeft);
}

}  // namespace velna
