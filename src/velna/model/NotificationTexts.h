// The reminder texts of the app, in both languages. The "new" pool is for the first three reminders
// (she is back and writing); the "old" pool for the four later ones (she asks where the player is).
// The first entry of each pool holds no placeholder: it is the text used while the player's name is
// unknown. Other entries may hold "%username%".
#pragma once

#include <string>
#include <vector>

namespace velna {

struct ReminderText {
    std::string de;
    std::string en;
    // The text for a language code; empty for a language the pool has no text in.
    const std::string& forLanguage(const std::string& language) const;
};

const std::vector<ReminderText>& notificationTextsNew();
const std::vector<ReminderText>& notificationTextsOld();

class LanguageModel;

// The pool in the player's language as the story content gives it: the texts "reminder_new_1",
// "reminder_new_2", ... (or "reminder_old_..."), up to the first missing number. A database that
// holds none (one made by an older app version) gets the built-in pool above.
std::vector<std::string> reminderPool(bool old, const LanguageModel* lang, const std::string& language);

}  // namespace velna
